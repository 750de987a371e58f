// A program that gave its threads alternate signal stacks of its own before it
// enabled the reporter, smaller than the reporter needs: enabling replaces them
// with the reporter's, on the enabling thread and on a thread already running,
// and the crash handlers run on the reporter's stack.
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "CrashReporter/Platform/zzcrash_thread_stacks.h"
#include "tests/CrashReporter/Reporter/CrashChild.h"
#include "tests/CrashReporter/Support/ForkedChild.h"
#include "tests/CrashReporter/Writer/LogReading.h"

namespace {

namespace fs = std::filesystem;

int stackSizesTo = -1;

// The size of the calling thread's alternate stack: 'R' the reporter's, 'S' the
// program's small one, '?' another.
void tellStackSize() {
    stack_t stack{};
    sigaltstack(nullptr, &stack);
    const char size = stack.ss_size == ZZCRASH_THREAD_STACK_BYTES ? 'R' : stack.ss_size < 16 * 1024 ? 'S' : '?';
    if (write(stackSizesTo, &size, 1) != 1) _exit(90);
}

void tellStackSizeInCrash(siginfo_t*, ucontext_t*, void*) { tellStackSize(); }

// The program's own alternate stack for the calling thread: 8 KiB above a guard page.
void giveProgramsSmallStack() {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    constexpr std::size_t small = 8 * 1024;
    auto* mapping = static_cast<unsigned char*>(
        mmap(nullptr, page + small, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (mapping == MAP_FAILED || mprotect(mapping, page, PROT_NONE) != 0) _exit(93);
    const stack_t stack{mapping + page, 0, small};
    if (sigaltstack(&stack, nullptr) != 0) _exit(94);
}

TEST(ProgramsSmallAlternateStack, IsReplacedByTheReportersWhenEnabling) {
    const fs::path base = tessivar::testing::emptyReportFolder("small-program-stack");
    const auto result = tessivar::testing::runForked(
        [&](int fd) {
            stackSizesTo = fd;
            tessivar::testing::withoutCoreDumps();
            giveProgramsSmallStack();
            std::atomic<int> step{0};  // 1: the other thread has its stack; 2: the reporter is on
            std::thread running([&] {
                giveProgramsSmallStack();
                step = 1;
                while (step.load() != 2) std::this_thread::yield();
                tellStackSize();
            });
            while (step.load() != 1) std::this_thread::yield();
            ZZCrashReporter reporter = tessivar::testing::reporterIn(base, 0);
            const ZZCrashReporterCallbacks callbacks{0, nullptr, tellStackSizeInCrash};
            reporter.setCrashCallbacks(&callbacks);
            if (!reporter.enableCrashReporter()) return 1;
            tellStackSize();
            step = 2;
            running.join();
            *static_cast<volatile int*>(nullptr) = 1;
            return 2;
        },
        std::chrono::seconds(30));
    EXPECT_TRUE(result.killedBy(SIGSEGV)) << "wait status " << result.status;
    // The enabling thread, the running one, then the crash handler.
    EXPECT_EQ(result.output, "RRR");

    const auto log = tessivar::testing::reporterIn(base, 0).loadPendingCrashReportData();
    ASSERT_TRUE(log);
    const auto report = tessivar::testing::decodedLog(*log);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->signalInfo().name(), "SIGSEGV");
    fs::remove_all(base);
}

}  // namespace
