// A program that crashes where /proc is not mounted, as in some containers
// and chroots: the crash reporter cannot list the threads or the mappings.
// The report still holds the crashed thread, and its stack goes through code
// without unwind tables by the frame records that code keeps, as it does
// with /proc.
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/CrashReporter/Reporter/CrashChild.h"
#include "tests/CrashReporter/Support/ForkedChild.h"
#include "tests/CrashReporter/Writer/LogReading.h"

// Hand-written code as some is: no unwind information, each function keeping
// a frame record (the caller's frame pointer, then the return address) that
// its frame pointer points at. The inner one writes through null.
extern "C" void tessivar_unmounted_framed_outer(int value);
asm(R"(
    .text
    .globl tessivar_unmounted_framed_outer
    .type tessivar_unmounted_framed_outer, @function
tessivar_unmounted_framed_outer:
    pushq %rbp
    movq %rsp, %rbp
    call tessivar_unmounted_framed_inner
    popq %rbp
    ret
    .size tessivar_unmounted_framed_outer, . - tessivar_unmounted_framed_outer
    .globl tessivar_unmounted_framed_inner
    .type tessivar_unmounted_framed_inner, @function
tessivar_unmounted_framed_inner:
    pushq %rbp
    movq %rsp, %rbp
    xorl %eax, %eax
    movl %edi, (%rax)
    popq %rbp
    ret
    .size tessivar_unmounted_framed_inner, . - tessivar_unmounted_framed_inner
)");

namespace {

volatile int unmountedSink = 0;

}  // namespace

extern "C" __attribute__((noinline, visibility("default"))) void tessivar_unmounted_crash() {
    tessivar_unmounted_framed_outer(unmountedSink);
    unmountedSink = unmountedSink + 1;  // after the call: no tail call
}

namespace {

namespace fs = std::filesystem;

enum UnmountedFailure { reporterOff = 1, survived = 2, noNamespaces = 3 };

bool putText(const char* file, const std::string& text) {
    std::ofstream out(file);
    out << text;
    out.close();
    return !out.fail();
}

// Hides /proc from the calling process: a mount namespace of its own (in a
// user namespace of its own, which takes no privilege) with an empty file
// system over /proc. False when the system gives it no namespaces.
bool hideProc() {
    const std::string uid = std::to_string(getuid());
    const std::string gid = std::to_string(getgid());
    return unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && putText("/proc/self/setgroups", "deny") &&
           putText("/proc/self/uid_map", "0 " + uid + " 1") && putText("/proc/self/gid_map", "0 " + gid + " 1") &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("none", "/proc", "tmpfs", 0, nullptr) == 0 && access("/proc/self/maps", F_OK) != 0;
}

TEST(WithoutProc, TheCrashedThreadIsReportedThroughTheFrameRecordsOfCodeWithoutUnwindTables) {
    for (const unsigned handlerType : {0u, 1u}) {
        SCOPED_TRACE(::testing::Message() << "mode " << handlerType);
        const fs::path base = tessivar::testing::emptyReportFolder("crash-without-proc");
        const auto result = tessivar::testing::runForked(
            [&](int) {
                tessivar::testing::withoutCoreDumps();
                if (!hideProc()) return noNamespaces;
                ZZCrashReporter reporter = tessivar::testing::reporterIn(base, handlerType);
                if (!reporter.enableCrashReporter()) return reporterOff;
                tessivar_unmounted_crash();
                return survived;
            },
            std::chrono::seconds(60));
        if (result.exitedWith(noNamespaces)) GTEST_SKIP() << "this system gives a process no namespaces of its own";
        EXPECT_TRUE(result.killedBy(SIGSEGV)) << "wait status " << result.status;
        const auto log = tessivar::testing::reporterIn(base, 0).loadPendingCrashReportData();
        fs::remove_all(base);
        ASSERT_TRUE(log) << "no report";
        const auto report = tessivar::testing::decodedLog(*log);
        ASSERT_TRUE(report);
        const auto crashed = std::find_if(report->threads().begin(), report->threads().end(),
                                          [](const auto& thread) { return thread.crashed(); });
        ASSERT_NE(crashed, report->threads().end()) << report->threads().size() << " threads";
        auto names = tessivar::testing::symbolNames(*crashed);
        names.resize(std::min<std::size_t>(names.size(), 3));
        EXPECT_EQ(names, (std::vector<std::string>{"tessivar_unmounted_framed_inner", "tessivar_unmounted_framed_outer",
                                                   "tessivar_unmounted_crash"}));
    }
}

}  // namespace
