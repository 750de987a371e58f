// A live report asked for by a program out of descriptors spends the
// descriptors kept for a crash: the report opens the thread list and the
// images' files. A program that turned the reporter on has them back
// afterwards, for the crash that may follow; one that never turned it on is
// never given any.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/CrashReporter/Reporter/CrashChild.h"
#include "tests/CrashReporter/Support/ForkedChild.h"
#include "tests/CrashReporter/Support/ReserveDescriptors.h"

namespace {

enum LiveReportFailure { notEnabled = 1, notExhausted = 2, noReport = 3, notTold = 4 };

// The reserve's size before and after the report, as "<before> <after>".
int liveReportOutOfDescriptors(const std::filesystem::path& base, bool enable, int output) {
    const rlimit few{64, 64};
    if (setrlimit(RLIMIT_NOFILE, &few) != 0) return notExhausted;
    ZZCrashReporter reporter = tessivar::testing::reporterIn(base, 0);
    if (enable && !reporter.enableCrashReporter()) return notEnabled;
    const std::size_t before = tessivar::testing::reserveDescriptors().size();
    std::vector<int> leaked;
    for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) leaked.push_back(fd);
    if (errno != EMFILE || leaked.empty()) return notExhausted;
    // The report's own file is made before anything else it opens.
    close(leaked.back());
    leaked.pop_back();
    if (!reporter.generateLiveReport()) return noReport;
    for (const int fd : leaked) close(fd);
    const std::string told =
        std::to_string(before) + " " + std::to_string(tessivar::testing::reserveDescriptors().size());
    return write(output, told.data(), told.size()) == static_cast<ssize_t>(told.size()) ? 0 : notTold;
}

TEST(StarvedLiveReport, GivesTheReserveBackToAProgramThatTurnedTheReporterOnAlone) {
    const struct {
        bool enable;
        const char* reserve;
    } cases[] = {{true, "8 8"}, {false, "0 0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.enable ? "enabled" : "never enabled");
        const auto base = tessivar::testing::emptyReportFolder("starved-live-report");
        const auto result = tessivar::testing::runForked(
            [&](int output) { return liveReportOutOfDescriptors(base, c.enable, output); }, std::chrono::seconds(60));
        EXPECT_TRUE(result.exitedWith(0)) << "wait status " << result.status;
        EXPECT_EQ(result.output, c.reserve);
        std::filesystem::remove_all(base);
    }
}

}  // namespace
