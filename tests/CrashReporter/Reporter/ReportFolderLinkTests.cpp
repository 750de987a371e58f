// The report's folder is the one the reporter opened when it was enabled: a
// link put in its place afterwards (pointing at a folder of someone else's)
// is not followed at crash time; the report goes into the folder itself,
// wherever it was moved, in both modes.
#include <signal.h>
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

TEST(ReportFolder, ALinkPutInItsPlaceAfterTheEnableIsNotFollowed) {
    for (const unsigned handlerType : {0u, 1u}) {
        SCOPED_TRACE(::testing::Message() << "mode " << handlerType);
        const fs::path base = tessivar::testing::emptyReportFolder("crash-child-folder-link");
        const fs::path elsewhere = base.string() + "-elsewhere";
        fs::remove_all(elsewhere);
        fs::create_directories(elsewhere);
        const ZZCrashReporter nextLaunch = reporterIn(base, 0);
        const fs::path folder = nextLaunch.crashReportDirectory();
        const fs::path moved = folder.string() + "-moved";
        const auto result = tessivar::testing::runForked(
            [&](int) {
                tessivar::testing::withoutCoreDumps();
                ZZCrashReporter reporter = reporterIn(base, handlerType);
                if (!reporter.enableCrashReporter()) return 1;
                if (rename(folder.c_str(), moved.c_str()) != 0 || symlink(elsewhere.c_str(), folder.c_str()) != 0)
                    return 2;
                tessivar_crash_child_write_at(0x48);
                return 3;
            },
            std::chrono::seconds(60));
        ASSERT_TRUE(result.ended) << "hung";
        EXPECT_TRUE(result.killedBy(SIGSEGV)) << "wait status " << result.status;
        EXPECT_TRUE(fs::is_empty(elsewhere)) << "written through the link";
        fs::remove(folder);
        fs::rename(moved, folder);
        const auto log = nextLaunch.loadPendingCrashReportData();
        ASSERT_TRUE(log) << "not written into the folder itself";
        const auto report = tessivar::testing::decodedLog(*log);
        ASSERT_TRUE(report);
        EXPECT_EQ(report->signalInfo().address(), 0x48u);
        fs::remove_all(base);
        fs::remove_all(elsewhere);
    }
}

}  // namespace
