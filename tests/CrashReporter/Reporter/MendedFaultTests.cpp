// Exception-server mode with a fault handler of the program's own: a fault
// the handler mends by jumping out of it (siglongjmp) is no crash, however
// the process ends afterwards, and leaves nothing for the next launch to
// report, not even by deleting a real report an earlier run left; a fault
// the handler gives up is reported, and the process ends by its signal.
#include <poll.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/CrashReporter/Reporter/CrashChild.h"
#include "tests/CrashReporter/Support/ForkedChild.h"
#include "tests/CrashReporter/Support/TaskState.h"
#include "tests/CrashReporter/Writer/LogReading.h"
#include "tests/support/WaitUntil.h"

extern "C" void tessivar_crash_child_write_at(std::uintptr_t address);

namespace {

namespace fs = std::filesystem;
using tessivar::testing::reporterIn;

// How the process ends after its handler jumped out of the fault.
enum class End { sigterm, underscoreExit, quickExit, exec };

sigjmp_buf pastTheMendedFault;
// What the program's handler does with the fault: jumps out of it, puts the
// default action back and returns, or returns from a handler installed for
// one delivery only (SA_RESETHAND), for the fault to come again and end the
// process; or it makes the page accessible and returns, from a handler of one
// delivery or after putting the default action back, so that the fault does
// not come again.
enum class Handler { mends, givesUp, givesUpOnce, repairsOnce, repairsAndPutsTheDefaultBack };
Handler programsHandler = Handler::mends;
void* guardedPage = nullptr;

bool installedForOneDelivery(Handler handler) {
    return handler == Handler::givesUpOnce || handler == Handler::repairsOnce;
}
bool repairs(Handler handler) {
    return handler == Handler::repairsOnce || handler == Handler::repairsAndPutsTheDefaultBack;
}

void onFaultOfTheProgram(int, siginfo_t*, void*) {
    if (programsHandler == Handler::mends) siglongjmp(pastTheMendedFault, 1);
    if (programsHandler == Handler::givesUp || programsHandler == Handler::repairsAndPutsTheDefaultBack)
        signal(SIGSEGV, SIG_DFL);
    if (repairs(programsHandler))
        mprotect(guardedPage, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), PROT_READ | PROT_WRITE);
}

// A fault at `address`, which the program's handler jumps out of or mends.
void faultAt(std::uintptr_t address) {
    if (sigsetjmp(pastTheMendedFault, 1) == 0) tessivar_crash_child_write_at(address);
}

int faultUnderTheProgramsHandler(const fs::path& base, Handler handler, End end) {
    tessivar::testing::withoutCoreDumps();
    programsHandler = handler;
    struct sigaction action {};
    action.sa_sigaction = onFaultOfTheProgram;
    action.sa_flags = SA_SIGINFO | (installedForOneDelivery(handler) ? SA_RESETHAND : 0);
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGSEGV, &action, nullptr) != 0) return 1;
    ZZCrashReporter reporter = reporterIn(base, 1);
    if (!reporter.enableCrashReporter()) return 1;
    if (repairs(handler)) {
        guardedPage = mmap(nullptr, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), PROT_NONE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (guardedPage == MAP_FAILED) return 1;
    }
    faultAt(repairs(handler) ? reinterpret_cast<std::uintptr_t>(guardedPage) : 0x28);
    switch (end) {
    case End::sigterm: raise(SIGTERM); return 2;
    case End::underscoreExit: _exit(0);
    case End::quickExit: std::quick_exit(0);
    case End::exec: execl("/bin/true", "true", static_cast<char*>(nullptr)); return 3;
    }
    return 4;
}

std::string fileContents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

TEST(MendedFault, LeavesNoReportHoweverTheProcessEndsAndKeepsAnEarlierRunsReport) {
    struct Case {
        const char* what;
        End end;
        int signal;  // the one that ends the process; 0: it exits 0
    };
    const Case cases[] = {
        {"SIGTERM", End::sigterm, SIGTERM},
        {"_exit", End::underscoreExit, 0},
        {"quick_exit", End::quickExit, 0},
        {"exec", End::exec, 0},
    };
    for (const bool earlierReport : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "ends by " << c.what << (earlierReport ? ", a report pending" : ""));
            const fs::path base = tessivar::testing::emptyReportFolder("crash-child-mended");
            const ZZCrashReporter nextLaunch = reporterIn(base, 0);
            // A real report of an earlier run that no launch has read yet.
            if (earlierReport) {
                const auto crashed = tessivar::testing::runForked(
                    [&](int) {
                        tessivar::testing::withoutCoreDumps();
                        ZZCrashReporter reporter = reporterIn(base, 1);
                        if (!reporter.enableCrashReporter()) return 1;
                        tessivar_crash_child_write_at(0x38);
                        return 2;
                    },
                    std::chrono::seconds(60));
                ASSERT_TRUE(crashed.killedBy(SIGSEGV)) << "wait status " << crashed.status;
            }
            const std::string before = fileContents(nextLaunch.crashReportPath());
            ASSERT_EQ(before.empty(), !earlierReport);

            const auto result = tessivar::testing::runForked(
                [&](int) { return faultUnderTheProgramsHandler(base, Handler::mends, c.end); },
                std::chrono::seconds(60));
            ASSERT_TRUE(result.ended) << "hung";
            if (c.signal) {
                EXPECT_TRUE(result.killedBy(c.signal)) << "wait status " << result.status;
            } else {
                EXPECT_TRUE(result.exitedWith(0)) << "wait status " << result.status;
            }
            EXPECT_EQ(nextLaunch.hasPendingCrashReport(), earlierReport);
            EXPECT_EQ(fileContents(nextLaunch.crashReportPath()), before) << "the earlier report is kept as it was";
            if (earlierReport) {
                const auto report =
                    tessivar::testing::decodedLog(std::vector<std::uint8_t>(before.begin(), before.end()));
                ASSERT_TRUE(report);
                EXPECT_EQ(report->signalInfo().address(), 0x38u);
            }
            fs::remove_all(base);
        }
    }
}

constexpr int mendedFaults = 10;

// A thread asleep in poll while the main thread has faults mended: its
// sleep goes on undisturbed (it answers 1, woken by the pipe only after the
// faults), where stopping it for a report would end it early with EINTR.
int pollAcrossMendedFaults(const fs::path& base) {
    struct sigaction action {};
    action.sa_sigaction = onFaultOfTheProgram;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGSEGV, &action, nullptr) != 0) return 1;
    ZZCrashReporter reporter = reporterIn(base, 1);
    if (!reporter.enableCrashReporter()) return 1;
    int wake[2];
    if (pipe(wake) != 0) return 1;
    std::atomic<pid_t> sleeper{0};
    int polled = 0;
    std::thread thread([&] {
        sleeper.store(static_cast<pid_t>(syscall(SYS_gettid)));
        pollfd readable{wake[0], POLLIN, 0};
        polled = poll(&readable, 1, 60'000);
    });
    const bool asleep = tessivar::testing::waitUntil(
        [&] { return sleeper.load() != 0 && tessivar::testing::taskState(sleeper.load()) == 'S'; },
        std::chrono::seconds(30));
    for (int i = 0; i < mendedFaults; ++i) faultAt(0x28);
    if (write(wake[1], "x", 1) != 1) return 1;
    thread.join();
    if (!asleep) return 2;
    return polled == 1 ? 0 : 3;
}

TEST(MendedFault, StopsNoOtherThread) {
    const fs::path base = tessivar::testing::emptyReportFolder("crash-child-mended-poll");
    const auto result =
        tessivar::testing::runForked([&](int) { return pollAcrossMendedFaults(base); }, std::chrono::seconds(90));
    ASSERT_TRUE(result.ended) << "hung";
    EXPECT_TRUE(result.exitedWith(0)) << "wait status " << result.status << " (3: poll was cut short)";
    EXPECT_FALSE(reporterIn(base, 0).hasPendingCrashReport());
    fs::remove_all(base);
}

// The report of the fault at 0x28 that the child's handler gave up.
void checkGivenUpReport(const tessivar::testing::ForkedChildResult& result, const fs::path& base) {
    EXPECT_TRUE(result.killedBy(SIGSEGV)) << "wait status " << result.status;
    const auto log = reporterIn(base, 0).loadPendingCrashReportData();
    ASSERT_TRUE(log);
    const auto report = tessivar::testing::decodedLog(*log);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->signalInfo().name(), "SIGSEGV");
    EXPECT_EQ(report->signalInfo().address(), 0x28u);
    ASSERT_TRUE(report->machExceptionInfo());
    EXPECT_EQ(report->machExceptionInfo()->codes(), (std::vector<std::uint64_t>{1, 0x28}))
        << "a bad access at an address nothing is mapped at";
    const auto crashed = std::find_if(report->threads().begin(), report->threads().end(),
                                      [](const auto& thread) { return thread.crashed(); });
    ASSERT_NE(crashed, report->threads().end());
    const auto names = tessivar::testing::symbolNames(*crashed);
    EXPECT_NE(std::find(names.begin(), names.end(), "tessivar_crash_child_write_at"), names.end());
    fs::remove_all(base);
}

TEST(MendedFault, AFaultTheHandlerGivesUpIsReportedWithItsException) {
    for (const Handler handler : {Handler::givesUp, Handler::givesUpOnce}) {
        SCOPED_TRACE(handler == Handler::givesUp ? "default action put back" : "a handler of one delivery");
        const fs::path base = tessivar::testing::emptyReportFolder("crash-child-given-up");
        const auto result = tessivar::testing::runForked(
            [&](int) { return faultUnderTheProgramsHandler(base, handler, End::underscoreExit); },
            std::chrono::seconds(60));
        ASSERT_TRUE(result.ended) << "hung";
        checkGivenUpReport(result, base);
    }
}

// A handler that makes the page accessible and returns mended the fault, even
// with the default action in place by then: the instruction runs again and
// the program goes on, as it would without the reporter.
TEST(MendedFault, AFaultRepairedInPlaceIsNoCrashWhateverActionTheHandlerLeaves) {
    for (const Handler handler : {Handler::repairsOnce, Handler::repairsAndPutsTheDefaultBack}) {
        SCOPED_TRACE(handler == Handler::repairsOnce ? "a handler of one delivery" : "default action put back");
        const fs::path base = tessivar::testing::emptyReportFolder("crash-child-repaired");
        const ZZCrashReporter nextLaunch = reporterIn(base, 0);
        const auto result = tessivar::testing::runForked(
            [&](int) { return faultUnderTheProgramsHandler(base, handler, End::underscoreExit); },
            std::chrono::seconds(60));
        ASSERT_TRUE(result.ended) << "hung";
        EXPECT_TRUE(result.exitedWith(0)) << "wait status " << result.status;
        EXPECT_FALSE(nextLaunch.hasPendingCrashReport());
        fs::remove_all(base);
    }
}

}  // namespace
