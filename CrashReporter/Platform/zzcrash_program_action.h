#pragma once
#include <signal.h>
#include <ucontext.h>

// The action a program had installed for a fault signal before the bridge
// took the signal over (zzcrash_fault_bridge.h), and the way a signal the
// bridge does not keep goes on to it.
//
// The kernel runs a signal's handler on the stack the action chooses, with
// the action's mask and flags; a handler that mends faults relies on that
// (it may use more stack than an alternate stack of the reporter's holds,
// keep other signals out while it runs, take a fault of its own inside it).
// So the program's handler is not called from the bridge's handler: the
// bridge queues a second delivery to the faulting thread, with the siginfo
// the kernel gave, held back until its handler returns; the kernel makes it
// as that handler returns, before the thread runs on, with the faulting
// registers as its context, and it runs the program's handler:
//
// - For an action that asks for the alternate stack, the signal itself
//   again: the bridge's action, installed with the program's mask and its
//   SA_NODEFER and SA_RESTART, has the kernel deliver it exactly as it
//   would deliver the program's own.
// - For one that does not, a real-time signal the program has no handler
//   for, reserved when the first such handler is taken over, whose action
//   does not ask for the alternate stack: the kernel delivers it where it
//   would deliver the program's (on the thread's own stack, or below the
//   interrupted code when that runs on the alternate stack), and the
//   program's mask is added as the kernel adds it. A thread whose
//   interrupted code holds that signal back, and every thread when none was
//   free or once the program has put a handler of its own there, has the
//   signal itself come again instead, on the alternate stack; so does a
//   thread whose stack is exhausted (its overflow was the fault), where the
//   kernel cannot make the delivery and would end the process unreported.
//
// The bridge's own action stays installed for the signal all along, for
// every thread. Putting the program's action back for one thread's fault
// instead would hand any other thread's fault to it meanwhile, unreported:
// a stack overflow on a thread whose program's handler does not ask for the
// alternate stack would end the process on the spot. SA_RESETHAND is kept
// the same way: the second delivery first takes the program's handler away,
// as the kernel would, leaving the bridge to report the next fault as one
// without a handler; the handler itself, if it asks, finds the bridge's
// action installed rather than the default.
//
// A handler gives a fault up by putting the default action back (or
// ignoring the signal), or by being a handler of one delivery, and returning
// or raising the signal again. Once it returns, the bridge's action goes
// back in place: a fault that comes again at the same instruction is the
// bridge's, and so is a raised one (taken while the handler's mask still
// holds it back), which the kernel would have ended the process with; an
// ignored one is dropped, as the kernel drops it. Only a raise that is
// delivered at once escapes: one the handler's mask lets through
// (SA_NODEFER), or one sent to the process that a thread of the program's
// not blocking the signal takes. The kernel then ends the process before any
// code of the reporter's runs, unreported. So does a fault of another thread
// while the handler runs with the default action it put back.
//
// A handler that installs itself again from inside itself (the same function,
// called the same way), as handlers of one delivery and older programs do, is
// taken over again once it returns, kept with the mask and flags it came back
// with: otherwise every later fault would go to it past the bridge, and one
// it gives up would go unreported. A handler that installs another handler
// in its place leaves the signal to that one.

// The bridge's handler, which every delivery of a taken-over signal runs.
using zzcrash_signal_function = void (*)(int signal, siginfo_t* info, void* context);

// Installs `handler` for `signal` in place of the program's action, which is
// kept. False (errno set) when it cannot be installed. Not for the crash path.
[[nodiscard]] bool zzcrash_program_action_take_over(int signal, zzcrash_signal_function handler);

// Whether a signal the bridge does not keep goes on to a handler of the
// program's (which may mend a fault) rather than to the default action.
// Async-signal-safe.
bool zzcrash_program_action_has_handler(int signal);

// Sends on a signal the bridge does not keep, as the program's action would
// have it: to its handler by a second delivery (which comes as `context`
// returns), to the default action, or nowhere for a signal sent to a program
// that ignores it (a fault raised by the kernel is never ignored: it ends
// the process by the default action). Async-signal-safe.
void zzcrash_program_action_pass_on(int signal, siginfo_t* info, ucontext_t* context);

// For a delivery of `signal` to the bridge's handler: when it is the second
// delivery that pass_on arranged for the calling thread, runs the program's
// handler and answers true, unless that handler gave a fault up and raised
// it again. False for every other delivery, and for that raised one: each is
// the bridge's to take as a signal that has just come. Async-signal-safe.
bool zzcrash_program_action_ran(int signal, siginfo_t* info, ucontext_t* context);
