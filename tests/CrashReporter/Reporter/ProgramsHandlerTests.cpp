// Exception-server mode with a fault handler the program installed before it
// enabled the reporter. Each program runs twice, with the reporter and
// without it, and ends the same way: the handler runs as the kernel runs it
// without the reporter (its own mask, stack and flags), so a fault it mends
// is mended, and leaves no report; a fault it gives up, however it does so,
// ends the process by the fault's signal and is reported as the fault the
// kernel raised, the crashed thread at the faulting instruction.
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/CrashReporter/Reporter/CrashChild.h"
#include "tests/CrashReporter/Support/ForkedChild.h"
#include "tests/CrashReporter/Writer/LogReading.h"

extern "C" void tessivar_crash_child_write_at(std::uintptr_t address);
extern "C" int tessivar_crash_child_recurse(int depth);

namespace {

namespace fs = std::filesystem;
using tessivar::testing::ForkedChildResult;
using tessivar::testing::reporterIn;

constexpr std::uintptr_t faultAddress = 0x28;
constexpr auto childLimit = std::chrono::seconds(60);

// The reporter's modes.
constexpr unsigned signalMode = 0;
constexpr unsigned serverMode = 1;

// The same program with the reporter enabled (in the exception-server mode
// unless told; its reports under `base`) and without it.
struct Runs {
    ForkedChildResult with;
    ForkedChildResult without;
};

template <class Body>
Runs runTwice(const fs::path& base, Body body, unsigned mode = serverMode) {
    const auto run = [&](bool withReporter) {
        return tessivar::testing::runForked(
            [&](int output) {
                tessivar::testing::withoutCoreDumps();
                ZZCrashReporter reporter = reporterIn(base, mode);
                return body(output, [&] { return !withReporter || reporter.enableCrashReporter(); });
            },
            childLimit);
    };
    Runs runs{run(true), run(false)};
    return runs;
}

// Whether both runs ended, the one without the reporter by `signal` (0: it
// exited 0), and the one with it the same way.
::testing::AssertionResult endTheSameWay(const Runs& runs, int signal) {
    if (!runs.with.ended || !runs.without.ended) return ::testing::AssertionFailure() << "hung";
    if (!(signal ? runs.without.killedBy(signal) : runs.without.exitedWith(0)))
        return ::testing::AssertionFailure() << "without the reporter: wait status " << runs.without.status;
    if (runs.with.status != runs.without.status)
        return ::testing::AssertionFailure()
               << "wait status " << runs.with.status << ", without the reporter " << runs.without.status;
    return ::testing::AssertionSuccess();
}

// --- Handlers that give the fault up ---------------------------------------

// What a crash-logging handler does once it has logged the fault.
struct GiveUp {
    const char* what;
    unsigned flags;  // beside SA_SIGINFO
    void (*then)(int signal);
};

struct sigaction savedAction;
struct sigaction installedAction;  // the program's own, as it installed it
const GiveUp* givingUp = nullptr;
int handlerOutput = -1;

const GiveUp giveUps[] = {
    {"default back, returns", 0, [](int signal) { ::signal(signal, SIG_DFL); }},
    {"default back, raises", 0,
     [](int signal) {
         ::signal(signal, SIG_DFL);
         raise(signal);
     }},
    {"default back, sends it to the process", 0,
     [](int signal) {
         ::signal(signal, SIG_DFL);
         kill(getpid(), signal);
     }},
    {"saved action (the default) back, raises", 0,
     [](int signal) {
         sigaction(signal, &savedAction, nullptr);
         raise(signal);
     }},
    {"ignored, returns", 0, [](int signal) { ::signal(signal, SIG_IGN); }},
    {"ignored, raises", 0,
     [](int signal) {
         ::signal(signal, SIG_IGN);
         raise(signal);
     }},
    {"one delivery, returns", SA_RESETHAND, [](int) {}},
    {"one delivery, raises", SA_RESETHAND, [](int signal) { raise(signal); }},
};

// Logs where the fault is, as the kernel's context says, then gives it up.
void logAndGiveUp(int signal, siginfo_t*, void* context) {
    const auto pc = static_cast<std::uint64_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
    if (write(handlerOutput, &pc, sizeof pc) != sizeof pc) _exit(90);
    givingUp->then(signal);
}

bool installGivingUp(int output, const GiveUp& giveUp, void (*handler)(int, siginfo_t*, void*) = logAndGiveUp) {
    handlerOutput = output;
    givingUp = &giveUp;
    struct sigaction action {};
    action.sa_sigaction = handler;
    action.sa_flags = static_cast<int>(SA_SIGINFO | giveUp.flags);
    sigemptyset(&action.sa_mask);
    installedAction = action;
    return sigaction(SIGSEGV, &action, &savedAction) == 0;
}

int faultAtTheAddress() {
    tessivar_crash_child_write_at(faultAddress);
    return 2;
}

template <class Enable>
int faultGivenUp(int output, const GiveUp& giveUp, Enable enable) {
    if (!installGivingUp(output, giveUp) || !enable()) return 1;
    return faultAtTheAddress();
}

// The report of the fault at faultAddress, whose faulting instruction the
// program's handler saw at `pc` (when it was told).
void checkReportOfTheFault(const fs::path& base, std::optional<std::uint64_t> pc, unsigned mode) {
    const auto log = reporterIn(base, 0).loadPendingCrashReportData();
    ASSERT_TRUE(log) << "no report";
    const auto report = tessivar::testing::decodedLog(*log);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->signalInfo().name(), "SIGSEGV");
    EXPECT_EQ(report->signalInfo().code(), "SEGV_MAPERR");
    EXPECT_EQ(report->signalInfo().address(), faultAddress);
    if (mode == serverMode) {
        ASSERT_TRUE(report->machExceptionInfo());
        EXPECT_EQ(report->machExceptionInfo()->codes(), (std::vector<std::uint64_t>{1, faultAddress}));
    }
    const auto crashed = std::find_if(report->threads().begin(), report->threads().end(),
                                      [](const auto& thread) { return thread.crashed(); });
    ASSERT_NE(crashed, report->threads().end());
    ASSERT_FALSE(crashed->stackFrames().empty());
    if (pc) {
        EXPECT_EQ(crashed->stackFrames().front().instructionPointer(), *pc);
    }
}

// The faulting instruction a handler wrote out, if it wrote one.
std::optional<std::uint64_t> pcSeen(const std::string& output) {
    std::uint64_t pc = 0;
    if (output.size() != sizeof pc) return std::nullopt;
    std::memcpy(&pc, output.data(), sizeof pc);
    return pc;
}

// In the signal-only mode the handler never gets the fault, which is
// reported all the same.
TEST(ProgramsHandler, AFaultItGivesUpEndsTheProcessAndIsReportedAsTheKernelRaisedIt) {
    for (const unsigned mode : {serverMode, signalMode}) {
        for (const GiveUp& giveUp : giveUps) {
            SCOPED_TRACE(::testing::Message() << giveUp.what << ", mode " << mode);
            const fs::path base = tessivar::testing::emptyReportFolder("programs-handler-gives-up");
            const Runs runs = runTwice(
                base, [&](int output, auto enable) { return faultGivenUp(output, giveUp, enable); }, mode);
            EXPECT_TRUE(endTheSameWay(runs, SIGSEGV));
            ASSERT_EQ(runs.without.output.size(), sizeof(std::uint64_t)) << "the handler ran once";
            EXPECT_EQ(runs.with.output, mode == serverMode ? runs.without.output : "") << "what the handler saw";
            checkReportOfTheFault(base, pcSeen(runs.without.output), mode);
            fs::remove_all(base);
        }
    }
}

// A fault the kernel raises is never ignored: a program that ignores its
// signal is ended by it all the same, and the fault is reported.
TEST(ProgramsHandler, AFaultOfASignalTheProgramIgnoresEndsTheProcessAndIsReported) {
    for (const unsigned mode : {serverMode, signalMode}) {
        SCOPED_TRACE(::testing::Message() << "mode " << mode);
        const fs::path base = tessivar::testing::emptyReportFolder("programs-handler-ignores");
        const Runs runs = runTwice(
            base,
            [](int, auto enable) {
                if (signal(SIGSEGV, SIG_IGN) == SIG_ERR || !enable()) return 1;
                return faultAtTheAddress();
            },
            mode);
        EXPECT_TRUE(endTheSameWay(runs, SIGSEGV));
        checkReportOfTheFault(base, std::nullopt, mode);
        fs::remove_all(base);
    }
}

// --- Handlers that mend the fault ------------------------------------------

// Two pages nothing may touch, which the handlers make writable.
constexpr std::size_t pageBytes = 4096;
char* guarded[2] = {};
sigjmp_buf pastTheMend;
std::atomic<bool> user1Arrived{false};
bool user1ArrivedInside = false;
bool ranOnItsOwnStack = false;
stack_t ownStack{};
stack_t stackBeforeTheFault{};

bool guardPages() {
    for (char*& page : guarded) {
        void* mapped = mmap(nullptr, pageBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) return false;
        page = static_cast<char*>(mapped);
    }
    return true;
}

// Makes the guarded page the fault is on writable; any other fault ends the
// process, as it would end it without this handler.
void mendGuardedPage(const siginfo_t* info) {
    auto* address = static_cast<char*>(info->si_addr);
    for (char* page : guarded) {
        if (address >= page && address < page + pageBytes && mprotect(page, pageBytes, PROT_READ | PROT_WRITE) == 0)
            return;
    }
    _exit(91);
}

// More stack than an alternate stack of the reporter's holds.
constexpr std::size_t deepStackBytes = 256 * 1024;

__attribute__((noinline)) void useDeepStack() {
    volatile char bytes[deepStackBytes];
    for (std::size_t i = 0; i < deepStackBytes; i += 512) bytes[i] = 1;
    asm volatile("" : : "r"(bytes) : "memory");
}

bool onOwnStack(const void* address) {
    const auto* base = static_cast<const char*>(ownStack.ss_sp);
    return address >= base && address < base + ownStack.ss_size;
}

struct Mending {
    const char* what;
    unsigned flags;            // beside SA_SIGINFO
    bool masksUser1;           // its mask holds SIGUSR1 back
    bool ownStack;             // the program gives the thread an alternate stack of its own
    void (*beforeTheFault)();  // what the program does once the reporter is enabled; null: nothing
    void (*handler)(int, siginfo_t*, void*);
    int (*afterwards)();  // what the program does once it is mended: its exit code
    int signal;           // the signal that ends the process; 0: it exits 0
};

int exitsWell() { return 0; }

// The program's second fault, on the other guarded page; what its handler
// wrote is read after it.
bool faultOnTheSecondPage() {
    static_cast<volatile char*>(guarded[1])[16] = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return guarded[1][16] == 1;
}

bool onTheSecondPage(const siginfo_t* info) {
    const auto* address = static_cast<const char*>(info->si_addr);
    return address >= guarded[1] && address < guarded[1] + pageBytes;
}

// From inside the handler: installs it again as the program installed it,
// with `flags` added and SIGUSR1 held back when told.
void installItselfAgain(unsigned flags, bool holdingUser1Back) {
    struct sigaction again = installedAction;
    again.sa_flags |= static_cast<int>(flags);
    if (holdingUser1Back) sigaddset(&again.sa_mask, SIGUSR1);
    sigaction(SIGSEGV, &again, nullptr);
}

void catchUser1() {
    struct sigaction action {};
    action.sa_handler = [](int) { user1Arrived.store(true); };
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);
}

bool otherHandlerRan = false;

void holdBackEveryOtherSignal() {
    sigset_t others;
    sigfillset(&others);
    sigdelset(&others, SIGSEGV);
    pthread_sigmask(SIG_SETMASK, &others, nullptr);
}

std::atomic<bool> realTimeHandlerRan{false};

// Those the reporter took included.
void takeEveryRealTimeSignal() {
    struct sigaction action {};
    action.sa_handler = [](int) { realTimeHandlerRan.store(true); };
    sigemptyset(&action.sa_mask);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaction(signal, &action, nullptr);
}

const Mending mendings[] = {
    {"on its thread's stack, deep", 0, false, false, nullptr,
     [](int, siginfo_t* info, void*) {
         useDeepStack();
         mendGuardedPage(info);
     },
     exitsWell, 0},
    {"its mask holds back a signal sent to it meanwhile", 0, true, false, nullptr,
     [](int, siginfo_t* info, void*) {
         syscall(SYS_tgkill, getpid(), gettid(), SIGUSR1);
         user1ArrivedInside = user1Arrived.load();
         mendGuardedPage(info);
     },
     [] { return user1Arrived.load() && !user1ArrivedInside ? 0 : 3; }, 0},
    {"SA_NODEFER, a fault inside it comes to it too", SA_NODEFER, false, false, nullptr,
     [](int, siginfo_t* info, void*) {
         if (static_cast<char*>(info->si_addr) < guarded[0] + pageBytes &&
             static_cast<char*>(info->si_addr) >= guarded[0])
             static_cast<volatile char*>(guarded[1])[8] = 1;
         mendGuardedPage(info);
     },
     [] { return guarded[1][8] == 1 ? 0 : 4; }, 0},
    {"SA_ONSTACK, on an alternate stack of its own, deep", SA_ONSTACK, false, true, nullptr,
     [](int, siginfo_t* info, void*) {
         const int local = 0;
         ranOnItsOwnStack = onOwnStack(&local);
         useDeepStack();
         mendGuardedPage(info);
     },
     [] { return ranOnItsOwnStack ? 0 : 5; }, 0},
    {"jumps out, deep, and its thread keeps its alternate stack", 0, false, false, nullptr,
     [](int, siginfo_t* info, void*) {
         useDeepStack();
         mendGuardedPage(info);
         siglongjmp(pastTheMend, 1);
     },
     [] {
         stack_t now{};
         sigaltstack(nullptr, &now);
         return now.ss_sp == stackBeforeTheFault.ss_sp && now.ss_flags == stackBeforeTheFault.ss_flags ? 0 : 6;
     },
     0},
    {"on a thread that holds back every other signal", 0, false, false, holdBackEveryOtherSignal,
     [](int, siginfo_t* info, void*) { mendGuardedPage(info); }, exitsWell, 0},
    {"in a program that took every real-time signal once enabled", 0, false, false, takeEveryRealTimeSignal,
     [](int, siginfo_t* info, void*) { mendGuardedPage(info); }, [] { return realTimeHandlerRan.load() ? 8 : 0; }, 0},
    // A handler that installs itself again from inside itself brings the
    // mask and flags it installs itself with to the next fault.
    {"installs itself again holding SIGUSR1 back, which it then does", 0, false, false, catchUser1,
     [](int, siginfo_t* info, void*) {
         if (onTheSecondPage(info)) {
             syscall(SYS_tgkill, getpid(), gettid(), SIGUSR1);
             user1ArrivedInside = user1Arrived.load();
         } else {
             installItselfAgain(0, true);
         }
         mendGuardedPage(info);
     },
     [] { return faultOnTheSecondPage() && user1Arrived.load() && !user1ArrivedInside ? 0 : 3; }, 0},
    {"installs itself again asking for the alternate stack, where it then runs", 0, false, true, nullptr,
     [](int, siginfo_t* info, void*) {
         const int local = 0;
         if (onTheSecondPage(info))
             ranOnItsOwnStack = onOwnStack(&local);
         else
             installItselfAgain(SA_ONSTACK, false);
         mendGuardedPage(info);
     },
     [] { return faultOnTheSecondPage() && ranOnItsOwnStack ? 0 : 5; }, 0},
    {"installs another handler, which the next fault goes to", 0, false, false, nullptr,
     [](int, siginfo_t* info, void*) {
         mendGuardedPage(info);
         struct sigaction other = installedAction;
         other.sa_sigaction = [](int, siginfo_t* again, void*) {
             otherHandlerRan = true;
             mendGuardedPage(again);
         };
         sigaction(SIGSEGV, &other, nullptr);
     },
     [] { return faultOnTheSecondPage() && otherHandlerRan ? 0 : 9; }, 0},
    {"SA_RESETHAND, the next fault finds the default action", SA_RESETHAND, false, false, nullptr,
     [](int, siginfo_t* info, void*) { mendGuardedPage(info); },
     [] {
         tessivar_crash_child_write_at(faultAddress);
         return 7;
     },
     SIGSEGV},
};

bool giveItsOwnStack() {
    ownStack.ss_size = 4 * deepStackBytes;
    void* mapped =
        mmap(nullptr, ownStack.ss_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapped == MAP_FAILED) return false;
    ownStack.ss_sp = mapped;
    return sigaltstack(&ownStack, nullptr) == 0;
}

bool installTheHandler(const Mending& mending) {
    if (!guardPages() || (mending.ownStack && !giveItsOwnStack())) return false;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    if (mending.masksUser1) {
        action.sa_handler = [](int) { user1Arrived.store(true); };
        if (sigaction(SIGUSR1, &action, nullptr) != 0) return false;
        sigaddset(&action.sa_mask, SIGUSR1);
    }
    action.sa_sigaction = mending.handler;
    action.sa_flags = static_cast<int>(SA_SIGINFO | mending.flags);
    installedAction = action;
    return sigaction(SIGSEGV, &action, nullptr) == 0;
}

// Faults on a guarded page, which the handler mends; the exit code says
// what the program found afterwards.
int faultOnAGuardedPage(const Mending& mending) {
    sigaltstack(nullptr, &stackBeforeTheFault);
    if (mending.beforeTheFault) mending.beforeTheFault();
    if (sigsetjmp(pastTheMend, 1) == 0) {
        static_cast<volatile char*>(guarded[0])[16] = 1;
        if (guarded[0][16] != 1) return 2;
    }
    return mending.afterwards();
}

template <class Enable>
int faultMended(const Mending& mending, Enable enable) {
    if (!installTheHandler(mending) || !enable()) return 1;
    return faultOnAGuardedPage(mending);
}

TEST(ProgramsHandler, RunsAsTheKernelRunsItWithoutTheReporter) {
    for (const Mending& mending : mendings) {
        SCOPED_TRACE(mending.what);
        const fs::path base = tessivar::testing::emptyReportFolder("programs-handler-mends");
        const Runs runs = runTwice(base, [&](int, auto enable) { return faultMended(mending, enable); });
        EXPECT_TRUE(endTheSameWay(runs, mending.signal));
        const auto log = reporterIn(base, 0).loadPendingCrashReportData();
        const auto report = log ? tessivar::testing::decodedLog(*log) : std::nullopt;
        // Only the fault after a handler of one delivery is a crash.
        EXPECT_EQ(report ? report->signalInfo().address() : 0, mending.signal ? faultAddress : 0);
        fs::remove_all(base);
    }
}

// --- Handlers that install themselves again --------------------------------

// A handler that mends the first fault and installs itself again from inside
// itself, as handlers of one delivery and older programs do, then gives the
// next fault up: that one is a crash, reported as the kernel raised it.
int faultsHandled = 0;

void mendFirstThenGiveUp(int signal, siginfo_t* info, void* context) {
    if (faultsHandled++ > 0) return logAndGiveUp(signal, info, context);
    mendGuardedPage(info);
    sigaction(signal, &installedAction, nullptr);
}

// Installed by signal(), so told nothing of the fault: it gives the next one
// up by putting the default back and returning.
void mendFirstThenGiveUpUntold(int signal) {
    if (faultsHandled++ > 0) {
        ::signal(signal, SIG_DFL);
        return;
    }
    if (mprotect(guarded[0], pageBytes, PROT_READ | PROT_WRITE) != 0) _exit(91);
    ::signal(signal, mendFirstThenGiveUpUntold);
}

TEST(ProgramsHandler, AFaultGivenUpAfterTheHandlerInstalledItselfAgainIsReported) {
    struct Case {
        const char* what;
        bool (*install)(int output);
    };
    const Case cases[] = {
        {"by signal(), then puts the default back and returns",
         [](int) { return signal(SIGSEGV, mendFirstThenGiveUpUntold) != SIG_ERR; }},
        {"by sigaction, then puts the default back and raises",
         [](int output) { return installGivingUp(output, giveUps[1], mendFirstThenGiveUp); }},
        {"of one delivery each time, then lets the default come back and returns",
         [](int output) { return installGivingUp(output, giveUps[6], mendFirstThenGiveUp); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path base = tessivar::testing::emptyReportFolder("programs-handler-again");
        const Runs runs = runTwice(base, [&](int output, auto enable) {
            if (!guardPages() || !c.install(output) || !enable()) return 1;
            static_cast<volatile char*>(guarded[0])[16] = 1;
            return faultAtTheAddress();
        });
        EXPECT_TRUE(endTheSameWay(runs, SIGSEGV));
        EXPECT_EQ(runs.with.output, runs.without.output) << "what the handler saw";
        checkReportOfTheFault(base, pcSeen(runs.without.output), serverMode);
        fs::remove_all(base);
    }
}

// A signal sent to the process goes where the program's action sends it, as
// it would without the reporter: nowhere when the program ignores it, to its
// handler when it has one.
TEST(ProgramsHandler, ASignalSentToTheProcessGoesWhereItsActionSendsIt) {
    struct Case {
        const char* what;
        void (*handler)(int);
    };
    const Case cases[] = {{"ignored", SIG_IGN}, {"a handler that returns", [](int) { user1Arrived.store(true); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path base = tessivar::testing::emptyReportFolder("programs-handler-sent");
        const Runs runs = runTwice(base, [&](int, auto enable) {
            if (signal(SIGSEGV, c.handler) == SIG_ERR || !enable()) return 1;
            kill(getpid(), SIGSEGV);
            return c.handler == SIG_IGN || user1Arrived.load() ? 0 : 2;
        });
        EXPECT_TRUE(endTheSameWay(runs, 0));
        EXPECT_FALSE(reporterIn(base, 0).hasPendingCrashReport());
        fs::remove_all(base);
    }
}

// A helper forked by the program keeps its handler, which runs there as it
// runs in the program; a fault it gives up ends the helper unreported (the
// helper writes no report of its own, zzcrash_port.h).
TEST(ProgramsHandler, RunsAsTheKernelRunsItInAForkedHelper) {
    struct Case {
        const char* what;
        bool (*install)(int output);  // in the program, before the reporter is enabled
        int (*helper)(int output);
        int signal;  // the one that ends the helper; 0: it exits 0
    };
    const Case cases[] = {
        {mendings[0].what, [](int) { return installTheHandler(mendings[0]); },
         [](int) { return faultOnAGuardedPage(mendings[0]); }, 0},
        {giveUps[1].what, [](int output) { return installGivingUp(output, giveUps[1]); },
         [](int) { return faultAtTheAddress(); }, SIGSEGV},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path base = tessivar::testing::emptyReportFolder("programs-handler-helper");
        const Runs runs = runTwice(base, [&](int output, auto enable) {
            if (!c.install(output) || !enable()) return 1;
            const auto helper = tessivar::testing::runForked(c.helper, childLimit);
            return helper.ended ? (helper.killedBy(c.signal) || (!c.signal && helper.exitedWith(0)) ? 0 : 3) : 4;
        });
        EXPECT_TRUE(endTheSameWay(runs, 0));
        EXPECT_FALSE(reporterIn(base, 0).hasPendingCrashReport());
        fs::remove_all(base);
    }
}

// Threads that were running when the reporter was enabled (each with an
// alternate stack of the reporter's) fault at once, again and again, and
// the handler mends each with more stack than that alternate stack holds.
constexpr int faultingThreads = 8;
constexpr int faultsEach = 20;

template <class Enable>
int manyThreadsMend(Enable enable) {
    struct sigaction action {};
    action.sa_sigaction = [](int, siginfo_t* info, void*) {
        useDeepStack();
        auto* page = reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(info->si_addr) & ~(pageBytes - 1));
        if (mprotect(page, pageBytes, PROT_READ | PROT_WRITE) != 0) _exit(91);
    };
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGSEGV, &action, nullptr) != 0) return 1;
    std::atomic<bool> go{false};
    std::atomic<int> mended{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < faultingThreads; ++t) {
        threads.emplace_back([&] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < faultsEach; ++i) {
                void* page = mmap(nullptr, pageBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                if (page == MAP_FAILED) return;
                static_cast<volatile char*>(page)[i] = 1;
                mended.fetch_add(1);
                munmap(page, pageBytes);
            }
        });
    }
    const bool enabled = enable();
    go.store(true);
    for (auto& thread : threads) thread.join();
    if (!enabled) return 1;
    return mended.load() == faultingThreads * faultsEach ? 0 : 2;
}

TEST(ProgramsHandler, MendsTheFaultsOfManyThreadsAtOnce) {
    const fs::path base = tessivar::testing::emptyReportFolder("programs-handler-threads");
    const Runs runs = runTwice(base, [&](int, auto enable) { return manyThreadsMend(enable); });
    EXPECT_TRUE(endTheSameWay(runs, 0));
    EXPECT_FALSE(reporterIn(base, 0).hasPendingCrashReport());
    fs::remove_all(base);
}

// A stack overflow under a handler that does not ask for the alternate
// stack: the kernel cannot run it on the exhausted stack and ends the
// process at once. With the reporter the handler runs on the alternate stack
// instead, gives the fault up, and the fault is reported.
TEST(ProgramsHandler, AStackOverflowItCannotRunOnIsReported) {
    const fs::path base = tessivar::testing::emptyReportFolder("programs-handler-overflow");
    const Runs runs = runTwice(base, [&](int output, auto enable) {
        if (!installGivingUp(output, giveUps[0]) || !enable()) return 1;
        return tessivar_crash_child_recurse(0);
    });
    EXPECT_TRUE(endTheSameWay(runs, SIGSEGV));
    const auto log = reporterIn(base, 0).loadPendingCrashReportData();
    ASSERT_TRUE(log) << "no report";
    const auto report = tessivar::testing::decodedLog(*log);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->signalInfo().name(), "SIGSEGV");
    fs::remove_all(base);
}

}  // namespace
