// A program that gave its threads alternate signal stacks of its own before it
// enabled the reporter, smaller than the reporter needs: enabling replaces them
// with the reporter's, on the enabling thread and on a thread already running,
// and the crash handlers run on the reporter's stack.
#include <signal.h>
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

TEST(ProgramsSmallAlternateStack, IsReplacedByTheReportersWhenEnabling) {
    const fs::path base = tessivar::testing::emptyReportFolder("small-program-stack");
    const auto result = tessivar::testing::runForked(
        [&](int fd) {
            stackSizesTo = fd;
            tessivar::testing::withoutCoreDumps();
            tessivar::testing::useSmallAlternateStack();
            std::atomic<int> step{0};  // 1: the other thread has its stack; 2: the reporter is on
            std::thread running([&] {
                tessivar::testing::useSmallAlternateStack();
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
