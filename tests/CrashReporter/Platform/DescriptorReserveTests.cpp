// A process short of descriptors: the reserve kept for its crash closes only
// descriptors that are still its own, whatever the program put under their
// numbers since, and a reply port that cannot be made even with the reserve
// spent is given up at once, never waited for.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CrashReporter/Platform/zzcrash_descriptor_reserve.h"
#include "CrashReporter/Platform/zzcrash_exception_message.h"
#include "tests/CrashReporter/Support/ForkedChild.h"
#include "tests/CrashReporter/Support/ReserveDescriptors.h"
#include "tests/support/WaitUntil.h"

namespace {

bool sameFile(int fd, const struct stat& file) {
    struct stat now {};
    return fstat(fd, &now) == 0 && now.st_dev == file.st_dev && now.st_ino == file.st_ino;
}

enum Verdict { leftAlone, noReserve, noFileOfTheProgram, notTheProgramsAnyMore, spentWhatIsNotItsOwn, ownNotSpent };

// What the reserve meets first once the program has put its files under the
// reserve's numbers: a crash out of descriptors that spends it, or the fill
// after an exception message.
enum class First { spend, fill };

// Files a program opens under numbers that were the reserve's: its own
// /dev/null (as a daemon does after closing everything), a file, and a memory
// file named as the reserve's are.
int programsFilesUnderTheReserve(First first) {
    zzcrash_descriptor_reserve_fill();
    std::vector<int> reserve = tessivar::testing::reserveDescriptors();
    if (reserve.empty()) return noReserve;
    const int files[] = {open("/dev/null", O_RDWR), open("/proc/self/exe", O_RDONLY),
                         memfd_create("zzcrash-reserve", 0)};
    std::vector<struct stat> put(reserve.size());
    for (std::size_t i = 0; i < reserve.size(); ++i) {
        const int file = files[i % std::size(files)];
        if (file < 0 || dup2(file, reserve[i]) != reserve[i] || fstat(reserve[i], &put[i]) != 0)
            return noFileOfTheProgram;
    }
    const auto allThePrograms = [&] {
        for (std::size_t i = 0; i < reserve.size(); ++i) {
            if (!sameFile(reserve[i], put[i])) return false;
        }
        return true;
    };
    if (first == First::spend && zzcrash_descriptor_reserve_spend()) return spentWhatIsNotItsOwn;
    if (first == First::fill) zzcrash_descriptor_reserve_fill();
    if (!allThePrograms()) return notTheProgramsAnyMore;
    // The reserve made anew beside them is what a spend closes.
    zzcrash_descriptor_reserve_fill();
    if (!zzcrash_descriptor_reserve_spend()) return ownNotSpent;
    return allThePrograms() ? leftAlone : notTheProgramsAnyMore;
}

TEST(DescriptorReserve, NeverClosesWhatTheProgramPutUnderItsNumbers) {
    for (const First first : {First::spend, First::fill}) {
        SCOPED_TRACE(first == First::spend ? "spent first" : "filled first");
        const auto result = tessivar::testing::runForked([&](int) { return programsFilesUnderTheReserve(first); },
                                                         std::chrono::seconds(30));
        EXPECT_TRUE(result.exitedWith(leftAlone)) << "wait status " << result.status;
    }
}

enum ReplyVerdict { givenUpAtOnce, noRoom, waited, answered };

// Whether the thread is asleep in the kernel, from its stat file opened
// before the process ran out of descriptors.
bool asleep(int statFile) {
    char line[512] = {};
    if (pread(statFile, line, sizeof line - 1, 0) <= 0) return false;
    const char* end = std::strrchr(line, ')');
    return end && end[1] == ' ' && end[2] == 'S';
}

// Making a reply port needs no sleep, nor does giving it up: a thread seen
// asleep after it asked for one waits (for a port, or for an answer), as a
// raise that took the failure for a full table would until its deadline, long
// after this test's bound.
TEST(DescriptorReserve, AReplyPortThatCannotBeMadeIsGivenUpAtOnce) {
    const auto result = tessivar::testing::runForked(
        [](int) {
            zzcrash_port_t port = ZZCRASH_PORT_NULL;
            const int statFile = open(("/proc/self/task/" + std::to_string(gettid()) + "/stat").c_str(), O_RDONLY);
            const rlimit few{64, 64};
            if (zzcrash_port_allocate(&port) != ZZCRASH_KERN_SUCCESS || statFile < 0 ||
                setrlimit(RLIMIT_NOFILE, &few) != 0)
                return noRoom;
            zzcrash_descriptor_reserve_spend();
            while (open("/dev/null", O_RDONLY) >= 0) {}
            std::atomic<bool> asked{false};
            std::thread watcher([&] {
                tessivar::testing::waitUntil([&] { return asked.load() && asleep(statFile); },
                                             std::chrono::seconds(30));
                _exit(waited);
            });
            watcher.detach();
            const std::int64_t codes[2] = {1, 0x10};
            asked.store(true);
            const zzcrash_kern_return_t raised =
                zzcrash_exception_raise(port, true, gettid(), getpid(), ZZCRASH_EXC_BAD_ACCESS, codes, 2, 600'000);
            return raised == ZZCRASH_KERN_NO_SPACE ? givenUpAtOnce : answered;
        },
        std::chrono::seconds(60));
    EXPECT_TRUE(result.exitedWith(givenUpAtOnce)) << "wait status " << result.status;
}

}  // namespace
