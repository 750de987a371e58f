#include "CrashReporter/Platform/zzcrash_fault_bridge.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "CrashReporter/Platform/Private/zzcrash_monotonic_clock.h"
#include "CrashReporter/Platform/zzcrash_exception_message.h"
#include "CrashReporter/Platform/zzcrash_exception_ports.h"
#include "CrashReporter/Platform/zzcrash_fault_context.h"
#include "CrashReporter/Platform/zzcrash_program_action.h"
#include "CrashReporter/Platform/zzcrash_spin_lock.h"

namespace {

constexpr int bridgedSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP};
// Codes of a bad access: an address nothing is mapped at, one mapped
// without the access asked for, and a failure of the memory behind it.
constexpr std::int64_t invalidAddress = 1;
constexpr std::int64_t protectionFailure = 2;
constexpr std::int64_t memoryError = 10;
// The code of a breakpoint trap.
constexpr std::int64_t breakpointTrap = 1;

zzcrash_spin_lock installing;
bool installed = false;
int installError = 0;

// The faulting registers kept, waiting while every slot is taken: when more
// threads fault at once than there are slots, the later ones wait, as they
// would for their answer, until the report of the crash is written, instead
// of ending the process by the default action while it is written.
bool saveContext(zzcrash_thread_t self, mcontext_t* context, const siginfo_t* info) {
    const std::int64_t started = zzcrash_monotonic_ms();
    const std::int64_t deadline = started + ZZCRASH_FAULT_REPLY_TIMEOUT_MS;
    const timespec pause{0, 1'000'000};
    while (!zzcrash_fault_context_save(self, context, info)) {
        if (!zzcrash_exception_wait_goes_on(started, deadline)) return false;
        nanosleep(&pause, nullptr);
    }
    return true;
}

// The answer of the handler the fault was sent to as an exception;
// ZZCRASH_MACH_SEND_INVALID_DEST when it could not be sent at all.
zzcrash_kern_return_t deliver(siginfo_t* info, ucontext_t* context) {
    std::int32_t type = 0;
    std::int64_t codes[2] = {};
    zzcrash_exception_registration registration{};
    const zzcrash_thread_t self = gettid();
    if (!zzcrash_fault_bridge_exception_of(info, &type, codes) ||
        !zzcrash_exception_port_for(self, type, &registration))
        return ZZCRASH_MACH_SEND_INVALID_DEST;
    // The thread that receives there cannot wait for itself; and handlers
    // that want the thread's state with the message are not offered here. A
    // port of another process (a forked child sees its parent's) has no
    // server here: nothing is waited for.
    const std::int32_t behavior = registration.behavior & ~ZZCRASH_MACH_EXCEPTION_CODES;
    if (zzcrash_port_send_refs(registration.port) < 0 || zzcrash_port_received_by_caller(registration.port) ||
        behavior != ZZCRASH_EXCEPTION_DEFAULT)
        return ZZCRASH_MACH_SEND_INVALID_DEST;
    if (!saveContext(self, &context->uc_mcontext, info)) return ZZCRASH_MACH_SEND_INVALID_DEST;
    const bool wideCodes = (registration.behavior & ZZCRASH_MACH_EXCEPTION_CODES) != 0;
    const zzcrash_kern_return_t answer = zzcrash_exception_raise(registration.port, wideCodes, self, getpid(), type,
                                                                 codes, 2, ZZCRASH_FAULT_REPLY_TIMEOUT_MS);
    zzcrash_fault_context_clear(self);
    return answer;
}

// The bridge's part in a delivery: the fault sent as an exception and, when
// the answer does not take it, sent on as the program's action would have it.
void bridge(int signal, siginfo_t* info, ucontext_t* context) {
    if (deliver(info, context) != ZZCRASH_KERN_SUCCESS) zzcrash_program_action_pass_on(signal, info, context);
}

// Every delivery of a bridged signal, on the alternate signal stack unless
// the program's handler is to run on the thread's own.
void onFault(int signal, siginfo_t* info, void* context) {
    auto* machineContext = static_cast<ucontext_t*>(context);
    if (zzcrash_program_action_ran(signal, info, machineContext)) return;
    const int savedErrno = errno;
    bridge(signal, info, machineContext);
    errno = savedErrno;
}

// A signal whose handler could not be installed keeps the one it had.
int install() {
    for (const int signal : bridgedSignals) {
        if (!zzcrash_program_action_take_over(signal, onFault)) return errno;
    }
    return 0;
}

}  // namespace

bool zzcrash_fault_bridge_install() {
    const std::lock_guard guard(installing);
    if (!installed && installError == 0) {
        installError = install();
        installed = installError == 0;
    }
    if (!installed) errno = installError;
    return installed;
}

void zzcrash_fault_bridge_keep_signals_off_this_thread() {
    sigset_t bridged;
    sigemptyset(&bridged);
    for (const int signal : bridgedSignals) sigaddset(&bridged, signal);
    pthread_sigmask(SIG_BLOCK, &bridged, nullptr);
}

bool zzcrash_fault_bridge_exception_of(const siginfo_t* info, std::int32_t* type, std::int64_t codes[2]) {
    if (info->si_code <= 0) return false;
    codes[1] = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(info->si_addr));
    switch (info->si_signo) {
    case SIGSEGV:
        *type = ZZCRASH_EXC_BAD_ACCESS;
        codes[0] = info->si_code == SEGV_ACCERR ? protectionFailure : invalidAddress;
        return true;
    case SIGBUS:
        *type = ZZCRASH_EXC_BAD_ACCESS;
        codes[0] = memoryError;
        return true;
    case SIGILL:
        *type = ZZCRASH_EXC_BAD_INSTRUCTION;
        codes[0] = info->si_code;
        return true;
    case SIGFPE:
        *type = ZZCRASH_EXC_ARITHMETIC;
        codes[0] = info->si_code;
        return true;
    case SIGTRAP:
        *type = ZZCRASH_EXC_BREAKPOINT;
        codes[0] = breakpointTrap;
        return true;
    default: return false;
    }
}
