// The report's folder is the one the reporter opened when it was enabled: a
// link put in its place afterwards (pointing at a folder of someone else's)
// is not followed at crash time; the report goes into the folder itself,
// wherever it was moved, in both modes. Another folder the program put under
// that descriptor's number is never written into: the folder is found again
// at its path, as the enable found it (through no link, and only while it is
// the user's alone).
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/CrashReporter/Reporter/CrashChild.h"
#include "tests/CrashReporter/Support/ForkedChild.h"
#include "tests/CrashReporter/Writer/LogReading.h"

extern "C" void tessivar_crash_child_write_at(std::uintptr_t address);

namespace {

namespace fs = std::filesystem;
using tessivar::testing::reporterIn;

// The number of the descriptor open on `folder`; -1 when there is none.
int descriptorOn(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code unreadable;
        if (fs::read_symlink(entry.path(), unreadable) == folder) return std::stoi(entry.path().filename());
    }
    return -1;
}

// What stands at the folder's path when the crash comes: the folder moved
// aside in the last three.
enum class AtThePath { theFolder, theFolderOpenToOthers, aLinkElsewhere, aLinkToTheFolder };

bool movesTheFolder(AtThePath what) { return what == AtThePath::aLinkElsewhere || what == AtThePath::aLinkToTheFolder; }

bool change(AtThePath what, const fs::path& folder, const fs::path& moved, const fs::path& elsewhere) {
    if (what == AtThePath::theFolderOpenToOthers) return chmod(folder.c_str(), 0755) == 0;
    if (!movesTheFolder(what)) return true;
    const fs::path target = what == AtThePath::aLinkElsewhere ? elsewhere : moved;
    return rename(folder.c_str(), moved.c_str()) == 0 && symlink(target.c_str(), folder.c_str()) == 0;
}

void undo(AtThePath what, const fs::path& folder, const fs::path& moved) {
    if (what == AtThePath::theFolderOpenToOthers) fs::permissions(folder, fs::perms::owner_all);
    if (!movesTheFolder(what)) return;
    fs::remove(folder);
    fs::rename(moved, folder);
}

// A child that enables the reporter, puts another folder under the report
// folder's descriptor when asked, changes what is at the path, and crashes.
int crashAfterTheChange(const fs::path& base, unsigned handlerType, bool anotherUnderTheDescriptor, AtThePath path,
                        const fs::path& moved, const fs::path& elsewhere) {
    tessivar::testing::withoutCoreDumps();
    ZZCrashReporter reporter = reporterIn(base, handlerType);
    if (!reporter.enableCrashReporter()) return 1;
    const fs::path folder = reporter.crashReportDirectory();
    if (anotherUnderTheDescriptor) {
        const int taken = descriptorOn(folder);
        const int other = open(elsewhere.c_str(), O_RDONLY | O_DIRECTORY);
        if (taken < 0 || other < 0 || dup2(other, taken) != taken) return 2;
    }
    if (!change(path, folder, moved, elsewhere)) return 3;
    tessivar_crash_child_write_at(0x48);
    return 4;
}

TEST(ReportFolder, IsTheOneOpenedAtTheEnableElseTheOneFoundAgainAtItsPath) {
    struct Case {
        const char* what;
        bool anotherUnderTheDescriptor;
        AtThePath path;
        bool reported;
    };
    const Case cases[] = {
        {"a link elsewhere at its path", false, AtThePath::aLinkElsewhere, true},
        {"another folder under its descriptor", true, AtThePath::theFolder, true},
        {"another folder under its descriptor, a link to it at its path", true, AtThePath::aLinkToTheFolder, false},
        {"another folder under its descriptor, opened to others", true, AtThePath::theFolderOpenToOthers, false},
    };
    for (const unsigned handlerType : {0u, 1u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "mode " << handlerType << ", " << c.what);
            const fs::path base = tessivar::testing::emptyReportFolder("crash-child-folder");
            const fs::path elsewhere = base.string() + "-elsewhere";
            fs::remove_all(elsewhere);
            fs::create_directories(elsewhere);
            const ZZCrashReporter nextLaunch = reporterIn(base, 0);
            const fs::path folder = nextLaunch.crashReportDirectory();
            const fs::path moved = folder.string() + "-moved";
            const auto result = tessivar::testing::runForked(
                [&](int) {
                    return crashAfterTheChange(base, handlerType, c.anotherUnderTheDescriptor, c.path, moved,
                                               elsewhere);
                },
                std::chrono::seconds(60));
            ASSERT_TRUE(result.ended) << "hung";
            EXPECT_TRUE(result.killedBy(SIGSEGV)) << "wait status " << result.status;
            EXPECT_TRUE(fs::is_empty(elsewhere)) << "written elsewhere";
            undo(c.path, folder, moved);
            const auto log = nextLaunch.loadPendingCrashReportData();
            ASSERT_EQ(log.has_value(), c.reported);
            if (log) {
                const auto report = tessivar::testing::decodedLog(*log);
                ASSERT_TRUE(report);
                EXPECT_EQ(report->signalInfo().address(), 0x48u);
            }
            fs::remove_all(base);
            fs::remove_all(elsewhere);
        }
    }
}

}  // namespace
