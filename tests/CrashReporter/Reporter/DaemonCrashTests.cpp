// A daemon turns the reporter on, then moves to the root folder and closes
// every descriptor above 2, as daemons do before they serve (so a report
// folder it named from where it started is no longer found from where it is),
// and opens files of its own, which take the
// numbers the reporter had: its report folder's, its reserve's, its exception
// ports'. Its later crash is reported all the same, in both modes, and its own
// files are left alone. In the exception-server mode a fault its own handler
// mends goes through the server first, and the server's thread sleeps while
// nothing comes.
#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
#include "tests/support/WaitUntil.h"

extern "C" void tessivar_crash_child_write_at(std::uintptr_t address);

namespace {

namespace fs = std::filesystem;
using tessivar::testing::reporterIn;

sigjmp_buf pastTheDaemonsTrap;
void jumpPastTheTrap(int) { siglongjmp(pastTheDaemonsTrap, 1); }

// A descriptor of the daemon's own and the file it was opened on.
struct Own {
    int fd;
    struct stat file;
};

bool stillOn(const Own& own) {
    struct stat now {};
    return fstat(own.fd, &now) == 0 && now.st_dev == own.file.st_dev && now.st_ino == own.file.st_ino;
}

// Each kind of file the reporter held: /dev/null (its reserve once was), a
// log, socket pairs (its ports are), both of whose ends must stay empty.
struct OwnFiles {
    std::vector<Own> all;
    std::vector<int> sockets;
};

void keep(OwnFiles* files, int fd) {
    Own own{fd, {}};
    if (fd >= 0 && fstat(fd, &own.file) == 0) files->all.push_back(own);
}

OwnFiles openOwnFiles(const fs::path& log) {
    OwnFiles files;
    for (int round = 0; round < 4; ++round) {
        keep(&files, open("/dev/null", O_RDWR));
        keep(&files, open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600));
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair) != 0) continue;
        for (const int end : pair) {
            keep(&files, end);
            files.sockets.push_back(end);
        }
    }
    return files;
}

bool leftAlone(const OwnFiles& files) {
    char byte = 0;
    return std::all_of(files.all.begin(), files.all.end(), stillOn) &&
           std::all_of(files.sockets.begin(), files.sockets.end(),
                       [&](int end) { return recv(end, &byte, 1, MSG_DONTWAIT) < 0 && errno == EAGAIN; });
}

// Every thread but the calling one asleep in the kernel: a thread that polls
// descriptors the program closed never is.
bool othersAsleep() {
    const std::string self = std::to_string(gettid());
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == self) continue;
        std::ifstream stat(task.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t end = line.rfind(')');
        if (end == std::string::npos || line.compare(end, 4, ") S ") != 0) return false;
    }
    return true;
}

void tell(const char* text) { static_cast<void>(write(STDOUT_FILENO, text, std::char_traits<char>::length(text))); }

// How the daemon names its report folder: from the root, or from the folder
// it starts in, which it leaves for the root before it serves.
enum class Named { fromTheRoot, fromWhereItStarts };

int daemonThatCrashes(const fs::path& base, Named named, const fs::path& log, unsigned handlerType, int output) {
    tessivar::testing::withoutCoreDumps();
    struct sigaction action {};
    action.sa_handler = jumpPastTheTrap;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGILL, &action, nullptr) != 0 || chdir(base.parent_path().c_str()) != 0) return 1;
    ZZCrashReporter reporter = reporterIn(named == Named::fromTheRoot ? base : base.filename(), handlerType);
    if (!reporter.enableCrashReporter()) return 2;
    if (chdir("/") != 0 || dup2(output, STDOUT_FILENO) < 0 || close_range(3, ~0U, 0) != 0) return 3;
    const OwnFiles files = openOwnFiles(log);
    // The signal-only mode gives a program's handler no fault to mend.
    if (handlerType == 1 && sigsetjmp(pastTheDaemonsTrap, 1) == 0) __builtin_trap();
    tell(tessivar::testing::waitUntil(othersAsleep, std::chrono::seconds(20)) ? "asleep\n" : "busy\n");
    tell(leftAlone(files) ? "left alone\n" : "touched\n");
    tessivar_crash_child_write_at(0x58);
    return 4;
}

TEST(DaemonCrash, AfterClosingEveryDescriptorAbove2IsReportedAndItsOwnFilesAreLeftAlone) {
    for (const Named named : {Named::fromTheRoot, Named::fromWhereItStarts}) {
        for (const unsigned handlerType : {0u, 1u}) {
            SCOPED_TRACE(::testing::Message() << "mode " << handlerType
                                              << (named == Named::fromTheRoot ? "" : ", named from where it starts"));
            const fs::path base = tessivar::testing::emptyReportFolder("crash-child-daemon");
            const fs::path log = base.string() + "-own.log";
            fs::remove(log);
            const auto result = tessivar::testing::runForked(
                [&](int output) { return daemonThatCrashes(base, named, log, handlerType, output); },
                std::chrono::seconds(60));
            ASSERT_TRUE(result.ended) << "hung";
            EXPECT_TRUE(result.killedBy(SIGSEGV)) << "wait status " << result.status;
            EXPECT_EQ(result.output, "asleep\nleft alone\n");
            EXPECT_EQ(fs::file_size(log), 0u) << "written into the daemon's log";
            const auto pending = reporterIn(base, 0).loadPendingCrashReportData();
            ASSERT_TRUE(pending) << "no report";
            const auto report = tessivar::testing::decodedLog(*pending);
            ASSERT_TRUE(report);
            EXPECT_EQ(report->signalInfo().name(), "SIGSEGV");
            EXPECT_EQ(report->signalInfo().address(), 0x58u);
            fs::remove_all(base);
            fs::remove(log);
        }
    }
}

}  // namespace
