// Crashes of a program that has run out of file descriptors, the usual end of
// a descriptor leak: the crash is still reported, in both modes and where the
// system refuses memory files, with the crashed thread's stack, and the
// process ends by its signal at once; so is one of a program that turned the
// reporter on under a limit of 16 descriptors, which the enable did all its
// work within, saying nothing, and left the program room of its own.
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <iterator>

#include <gtest/gtest.h>

#include "tests/CrashReporter/Reporter/CrashChild.h"
#include "tests/CrashReporter/Support/ForkedChild.h"
#include "tests/CrashReporter/Writer/LogReading.h"

extern "C" void tessivar_crash_child_write_at(std::uintptr_t address);

namespace {

namespace fs = std::filesystem;
using tessivar::testing::reporterIn;

constexpr int exhausted = 3;   // the child could not run out of descriptors
constexpr int notRefused = 5;  // memory files could not be refused

// A function of the program's own, not exported: its name is only in the
// file's symbol table, which the crash opens the file to read.
__attribute__((noinline)) void crashAtTheBadAddress() {
    tessivar_crash_child_write_at(0x18);
    asm volatile("");
}

}  // namespace

// Opens descriptors until there are none left, then writes through a bad address.
extern "C" __attribute__((noinline, visibility("default"))) int tessivar_crash_child_out_of_descriptors() {
    const rlimit few{256, 256};
    if (setrlimit(RLIMIT_NOFILE, &few) != 0) return exhausted;
    while (open("/dev/null", O_RDONLY) >= 0) {}
    if (errno != EMFILE) return exhausted;
    crashAtTheBadAddress();
    asm volatile("");
    return 0;
}

namespace {

// Makes memfd_create fail with ENOSYS, as an older kernel or a container's
// filter of system calls does; false when the filter cannot be installed or
// the call still succeeds.
bool refuseMemoryFiles() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_memfd_create, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        return false;
    return memfd_create("refused", MFD_CLOEXEC) < 0 && errno == ENOSYS;
}

// In both modes; and where the system refuses memory files, which the
// descriptors kept for the crash are otherwise made of.
TEST(StarvedCrash, AProcessOutOfDescriptorsIsReportedAndEndsByItsSignal) {
    const struct {
        unsigned handlerType;
        bool memoryFilesRefused;
    } cases[] = {{0, false}, {1, false}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.handlerType << (c.memoryFilesRefused ? ", no memfd" : ""));
        const fs::path base = tessivar::testing::emptyReportFolder("crash-child-starved");
        const auto result = tessivar::testing::runForked(
            [&](int) {
                tessivar::testing::withoutCoreDumps();
                if (c.memoryFilesRefused && !refuseMemoryFiles()) return notRefused;
                ZZCrashReporter reporter = reporterIn(base, c.handlerType);
                if (!reporter.enableCrashReporter()) return 1;
                return tessivar_crash_child_out_of_descriptors();
            },
            std::chrono::seconds(60));
        ASSERT_TRUE(result.ended) << "the crash hung";
        EXPECT_TRUE(result.killedBy(SIGSEGV)) << "wait status " << result.status;
        const auto log = reporterIn(base, 0).loadPendingCrashReportData();
        ASSERT_TRUE(log) << "no report";
        const auto report = tessivar::testing::decodedLog(*log);
        ASSERT_TRUE(report);
        EXPECT_EQ(report->signalInfo().name(), "SIGSEGV");
        EXPECT_EQ(report->signalInfo().address(), 0x18u);
        const auto crashed = std::find_if(report->threads().begin(), report->threads().end(),
                                          [](const auto& thread) { return thread.crashed(); });
        ASSERT_NE(crashed, report->threads().end());
        const auto names = tessivar::testing::symbolNames(*crashed);
        for (const char* function : {"tessivar_crash_child_write_at", "_ZN12_GLOBAL__N_120crashAtTheBadAddressEv",
                                     "tessivar_crash_child_out_of_descriptors"})
            EXPECT_NE(std::find(names.begin(), names.end(), function), names.end()) << function;
        fs::remove_all(base);
    }
}

TEST(StarvedCrash, AProgramEnabledUnderALimitOf16DescriptorsIsReportedOnceOutOfThem) {
    for (const unsigned handlerType : {0u, 1u}) {
        SCOPED_TRACE(::testing::Message() << "mode " << handlerType);
        const fs::path base = tessivar::testing::emptyReportFolder("crash-child-limit-16");
        const auto result = tessivar::testing::runForked(
            [&](int output) {
                tessivar::testing::withoutCoreDumps();
                // Standard error is what the enable says; nothing else is open.
                const rlimit sixteen{16, 16};
                if (dup2(output, STDERR_FILENO) < 0 || close_range(3, ~0U, 0) != 0 ||
                    setrlimit(RLIMIT_NOFILE, &sixteen) != 0)
                    return 1;
                ZZCrashReporter reporter = reporterIn(base, handlerType);
                if (!reporter.enableCrashReporter()) return 2;
                // The program still has room of its own, then leaks it all.
                if (open("/dev/null", O_RDONLY) < 0) return 5;
                while (open("/dev/null", O_RDONLY) >= 0) {}
                if (errno != EMFILE) return exhausted;
                tessivar_crash_child_write_at(0x68);
                return 4;
            },
            std::chrono::seconds(60));
        ASSERT_TRUE(result.ended) << "the crash hung";
        EXPECT_TRUE(result.killedBy(SIGSEGV)) << "wait status " << result.status;
        EXPECT_EQ(result.output, "");
        const auto log = reporterIn(base, 0).loadPendingCrashReportData();
        ASSERT_TRUE(log) << "no report";
        const auto report = tessivar::testing::decodedLog(*log);
        ASSERT_TRUE(report);
        EXPECT_EQ(report->signalInfo().address(), 0x68u);
        fs::remove_all(base);
    }
}

}  // namespace
