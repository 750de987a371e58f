#pragma once
#include <signal.h>

#include <cstdint>

#include "CrashReporter/Platform/zzcrash_thread_list.h"

// Turns real faults into exception messages. The handlers of SIGSEGV, SIGBUS,
// SIGILL, SIGFPE and SIGTRAP act only on faults the kernel raised (a code
// above 0): such a fault is sent as an exception to the port registered for
// its type (the thread's own, else the process's, zzcrash_exception_ports.h),
// with the faulting registers kept for a thread-state read, and the thread
// waits for the answer. An answer of success lets it go on; anything else,
// and every signal that was sent rather than raised, goes on as the action
// the program had installed before would have it (zzcrash_program_action.h):
// to its handler, which the kernel runs as it would without the bridge, or
// to the default action.

// How long a faulting thread waits for its answer before it gives up on it.
inline constexpr std::int64_t ZZCRASH_FAULT_REPLY_TIMEOUT_MS = 10'000;

// Installs the handlers, once per process, on the alternate signal stack.
// False (errno set) when one cannot be installed. Not for the crash path.
[[nodiscard]] bool zzcrash_fault_bridge_install();

// Blocks the bridged signals on the calling thread, a thread of the
// reporter's own: one that is sent to the process is then left to a thread
// of the program's. A handler of the program's that gives a fault up by
// sending it to the process again (kill) leaves it to the faulting thread,
// whose handler holds it back, when the program has no other thread that
// takes it. Not for the crash path.
void zzcrash_fault_bridge_keep_signals_off_this_thread();

// The exception a kernel-raised fault is sent as: its type and two codes (the
// kind of fault, the faulting address); false for any other signal.
// Async-signal-safe.
bool zzcrash_fault_bridge_exception_of(const siginfo_t* info, std::int32_t* type, std::int64_t codes[2]);
