#include "CrashReporter/Platform/zzcrash_program_action.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "CrashReporter/Platform/zzcrash_default_action.h"
#include "CrashReporter/Platform/zzcrash_kept_action.h"
#include "CrashReporter/Platform/zzcrash_reserved_signal.h"
#include "CrashReporter/Platform/zzcrash_second_delivery.h"
#include "CrashReporter/Platform/zzcrash_thread_list.h"

namespace {

// What the program made of its action since the take-over: a handler of its
// gave a fault up, putting the default action back (or having it put back,
// as a handler of one delivery) or ignoring the signal.
enum Disposition : int { asTakenOver, givenUpToDefault, givenUpToIgnore };

std::atomic<int> dispositions[NSIG];
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<zzcrash_signal_function> bridgeHandler{nullptr};
static_assert(std::atomic<zzcrash_signal_function>::is_always_lock_free);

// The real-time signal whose action runs the program's handler where the
// kernel runs one that does not ask for the alternate stack; 0 while none is
// reserved (then such a handler runs on the alternate stack too).
std::atomic<int> ownStackSignal{0};

bool isHandler(const struct sigaction& action) { return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN; }

bool isTheBridges(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == bridgeHandler.load();
}

// The bridge's action: on the alternate stack, and, while the program's
// handler is to get the signal, with that handler's mask and the flags that
// shape its delivery.
struct sigaction bridgeAction(int signal) {
    struct sigaction action {};
    action.sa_sigaction = bridgeHandler.load();
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    if (zzcrash_program_action_has_handler(signal)) {
        const struct sigaction program = zzcrash_kept_action(signal);
        action.sa_mask = program.sa_mask;
        action.sa_flags |= program.sa_flags & (SA_NODEFER | SA_RESTART);
    }
    return action;
}

// The bridge's action takes the signal's place again: with the mask and
// flags of the program's handler while it has one, without them once the
// handler is gone.
void putTheBridgeBack(int signal, Disposition disposition) {
    dispositions[signal].store(disposition);
    const struct sigaction action = bridgeAction(signal);
    sigaction(signal, &action, nullptr);
}

bool ignores(int signal) {
    const int disposition = dispositions[signal].load();
    return disposition == givenUpToIgnore ||
           (disposition == asTakenOver && zzcrash_kept_action(signal).sa_handler == SIG_IGN);
}

// Queues `signal` to the calling thread, held back until the bridge's
// handler returns (its context's mask then lets it in): a handler of
// SA_NODEFER, or a signal other than the one being handled, would have it
// here at once. Below SIGRTMIN a signal queued to the thread itself is always
// taken: with its siginfo, or merged into the same signal already pending
// (which is then the second delivery), or, the kernel short of memory,
// without its siginfo.
int queue(int signal, zzcrash_thread_t self, const siginfo_t* info) {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, nullptr);
    return static_cast<int>(syscall(SYS_rt_tgsigqueueinfo, getpid(), self, signal, info));
}

void onOwnStack(int, siginfo_t* info, void* context);

// Whether the program's handler goes by the real-time signal of the thread's
// own stack: its action does not ask for the alternate stack (the bridge's
// does, and the signal itself would come there again), that signal is still
// the reporter's (the program may have taken it since), the interrupted code
// lets it in, and the siginfo leaves `si_errno` free to carry the signal it
// stands for, which the kernel's faults and kill do.
bool onItsOwnStack(int signal, const siginfo_t* info, const ucontext_t* context) {
    const int own = ownStackSignal.load();
    return !(zzcrash_kept_action(signal).sa_flags & SA_ONSTACK) && info->si_errno == 0 &&
           zzcrash_signal_runs(own, onOwnStack) && !sigismember(&context->uc_sigmask, own);
}

// By the real-time signal, with the siginfo standing in for the signal's.
bool handOverOnItsOwnStack(int signal, const siginfo_t* info, zzcrash_thread_t self) {
    zzcrash_second_delivery_arrange(signal, zzcrash_delivery_path::own_stack, info);
    siginfo_t standIn = *info;
    standIn.si_errno = signal;
    if (queue(ownStackSignal.load(), self, &standIn) == 0) return true;
    zzcrash_second_delivery_take(signal, zzcrash_delivery_path::own_stack);
    return false;
}

// By the signal itself again.
void handOverAgain(int signal, const siginfo_t* info, zzcrash_thread_t self) {
    zzcrash_second_delivery_arrange(signal, zzcrash_delivery_path::again, info);
    queue(signal, self, info);
}

void handOver(int signal, siginfo_t* info, ucontext_t* context) {
    const zzcrash_thread_t self = gettid();
    if (onItsOwnStack(signal, info, context) && handOverOnItsOwnStack(signal, info, self)) return;
    handOverAgain(signal, info, self);
}

// A delivery on the thread's own stack that the kernel could not make there,
// the stack being exhausted (the fault was its overflow), comes back as a
// SIGSEGV of the kernel's, and only then: the real-time signal's handler
// takes its delivery off the record before any other handler runs. Handed
// over the same way, that SIGSEGV would come back for ever; the delivery
// goes by the signal itself again instead, on the alternate stack, where
// the program's handler runs after all (without the reporter the kernel
// would have ended the process, unreported).
bool handedOverAfterAnExhaustedStack(int signal) {
    int original = 0;
    siginfo_t info;
    if (signal != SIGSEGV || !zzcrash_second_delivery_take_any(zzcrash_delivery_path::own_stack, &original, &info))
        return false;
    handOverAgain(original, &info, gettid());
    return true;
}

// Takes the signal should the program's handler have raised it again (or
// sent it to the process) while its mask held it back.
bool takeRaised(int signal) {
    sigset_t raised;
    sigemptyset(&raised);
    sigaddset(&raised, signal);
    siginfo_t taken;
    const timespec now{0, 0};
    return syscall(SYS_rt_sigtimedwait, &raised, &taken, &now, _NSIG / 8) == signal;
}

// Whether `current` is the program's handler installed again: the same
// function, called the same way.
bool isTheProgramsAgain(int signal, const struct sigaction& current) {
    const struct sigaction kept = zzcrash_kept_action(signal);
    return current.sa_handler == kept.sa_handler && (current.sa_flags & SA_SIGINFO) == (kept.sa_flags & SA_SIGINFO);
}

// Takes the signal back from what the program's handler installed in the
// bridge's place: the default action (or ignoring) it gave the fault up to,
// or the handler itself again, kept from now on with the mask and flags it
// came back with (a handler that installs itself again from inside itself,
// as handlers of one delivery and older programs do, would otherwise take
// every later fault past the reporter). False for another handler: the
// signal is left to it.
bool takeBack(int signal, const struct sigaction& current) {
    if (!isHandler(current)) {
        putTheBridgeBack(signal, current.sa_handler == SIG_IGN ? givenUpToIgnore : givenUpToDefault);
        return true;
    }
    if (!isTheProgramsAgain(signal, current)) return false;
    zzcrash_kept_action_store(signal, current);
    putTheBridgeBack(signal, asTakenOver);
    return true;
}

// After the program's handler returned: whether it gave the fault up and
// raised it again, to end the process with it.
bool raisedToEnd(int signal) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0) return false;
    if (!isTheBridges(current) && !takeBack(signal, current)) return false;
    const int disposition = dispositions[signal].load();
    return disposition != asTakenOver && takeRaised(signal) && disposition == givenUpToDefault;
}

// Whether the program's handler still has the signal for this delivery. The
// kernel would take a handler of one delivery away as it delivers the
// signal: the first delivery to claim it does so; one that finds it gone
// (taken away, or given up on another thread meanwhile) is the bridge's.
bool stillTheHandlers(int signal, const struct sigaction& program) {
    if (!(program.sa_flags & SA_RESETHAND)) return dispositions[signal].load() == asTakenOver;
    int expected = asTakenOver;
    if (!dispositions[signal].compare_exchange_strong(expected, givenUpToDefault)) return false;
    putTheBridgeBack(signal, givenUpToDefault);
    return true;
}

void callTheHandler(const struct sigaction& program, int signal, siginfo_t* info, ucontext_t* context) {
    if (program.sa_flags & SA_SIGINFO)
        program.sa_sigaction(signal, info, context);
    else
        program.sa_handler(signal);
}

// Runs the program's handler, `program`, on its delivery; false when the
// signal is the bridge's after all: the handler was gone, or gave the fault
// up and raised it again.
bool runTheHandler(int signal, const struct sigaction& program, siginfo_t* info, ucontext_t* context) {
    if (!stillTheHandlers(signal, program)) return false;
    callTheHandler(program, signal, info, context);
    const int left = errno;
    const bool raised = raisedToEnd(signal);
    errno = left;
    return !raised;
}

// The delivery of a program's handler on the thread's own stack, by the
// reserved real-time signal: its siginfo is the one the kernel gave, but for
// the signal number, which the kernel puts in and `si_errno` carries. The
// action holds nothing back, so the program's mask is added here as the
// kernel adds it, and a fault inside the handler is handed over the same way.
void onOwnStack(int, siginfo_t* info, void* context) {
    const int signal = info->si_errno;
    if (signal <= 0 || signal >= NSIG || !zzcrash_second_delivery_take(signal, zzcrash_delivery_path::own_stack))
        return;
    info->si_signo = signal;
    info->si_errno = 0;
    const struct sigaction program = zzcrash_kept_action(signal);
    sigset_t mask = program.sa_mask;
    if (!(program.sa_flags & SA_NODEFER)) sigaddset(&mask, signal);
    pthread_sigmask(SIG_BLOCK, &mask, nullptr);
    if (!runTheHandler(signal, program, info, static_cast<ucontext_t*>(context)))
        bridgeHandler.load()(signal, info, context);
}

// Once, when a program's handler first needs it.
void reserveOwnStackSignal() {
    if (ownStackSignal.load() != 0) return;
    struct sigaction action {};
    action.sa_sigaction = onOwnStack;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    ownStackSignal.store(zzcrash_reserve_signal(action));
}

}  // namespace

// The program's action is read, and the real-time signal its handler may
// need reserved, before the bridge's action is installed, whole: a thread of
// the program's that faults the moment it is installed (one that mends faults
// all along) finds the handler the fault goes on to, its mask and flags
// already in place, never a default action that would end the process.
bool zzcrash_program_action_take_over(int signal, zzcrash_signal_function handler) {
    bridgeHandler.store(handler);
    struct sigaction program {};
    if (sigaction(signal, nullptr, &program) != 0) return false;
    zzcrash_kept_action_store(signal, program);
    if (zzcrash_program_action_has_handler(signal)) reserveOwnStackSignal();
    const struct sigaction action = bridgeAction(signal);
    return sigaction(signal, &action, nullptr) == 0;
}

bool zzcrash_program_action_has_handler(int signal) {
    return signal > 0 && signal < NSIG && dispositions[signal].load() == asTakenOver &&
           isHandler(zzcrash_kept_action(signal));
}

void zzcrash_program_action_pass_on(int signal, siginfo_t* info, ucontext_t* context) {
    if (zzcrash_program_action_has_handler(signal)) return handOver(signal, info, context);
    if (info->si_code <= 0 && ignores(signal)) return;
    zzcrash_raise_with_default_action(signal);
}

bool zzcrash_program_action_ran(int signal, siginfo_t* info, ucontext_t* context) {
    if (handedOverAfterAnExhaustedStack(signal)) return true;
    return zzcrash_second_delivery_take(signal, zzcrash_delivery_path::again) &&
           runTheHandler(signal, zzcrash_kept_action(signal), info, context);
}
