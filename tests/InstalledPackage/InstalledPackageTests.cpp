// The programs that installed_package.build built on the installed package
// alone, run as their users run them: what they send reaches a real server,
// and what they leave behind reads back with tools this repository did not write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LoopbackServer.h"
#include "Platform/Testing/TemporaryDirectory.h"
#include "tests/CrashReporter/Writer/LogReading.h"
#include "tests/support/ChildProcess.h"

namespace installed_package_tests {
namespace {

using nlohmann::json;
using tessivar::testing::ChildProcess;

constexpr auto runLimit = std::chrono::seconds(60);

struct Run {
    int status = -1;
    std::string output;
};

// A consumer program run to its end in `folder`, with the environment given;
// one that outlives its limit is ended.
Run runConsumer(const std::string& program, const std::vector<std::string>& arguments,
                const std::filesystem::path& folder, std::vector<std::string> environment = {}) {
    std::vector<std::string> argv{std::string(INSTALLED_PACKAGE_CONSUMER) + "/" + program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto logPath = folder / (program + ".log");
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ChildProcess child(argv, {log, -1, std::move(environment)});
    ::close(log);
    EXPECT_TRUE(child.started()) << child.failure();
    const auto status = child.waitFor(runLimit);
    if (!status) ADD_FAILURE() << program << " did not end within its limit";
    std::ifstream text(logPath);
    return {status ? *status : child.terminate(std::chrono::seconds(1)),
            std::string(std::istreambuf_iterator<char>(text), {})};
}

std::vector<json> batchesAt(const zerazov::testing::LoopbackServer& server) {
    std::vector<json> batches;
    for (const auto& request : server.requests()) {
        if (request.path == "/batch") batches.push_back(json::parse(request.body));
    }
    return batches;
}

TEST(InstalledPackage, AProgramBuiltOnItSendsItsEventToTheServer) {
    zerazov::testing::LoopbackServer server;
    platform::TemporaryDirectory folder;
    const auto run = runConsumer("capture_event", {server.url(), (folder.path() / "data").string()}, folder.path());
    ASSERT_EQ(run.status, 0) << run.output;

    const auto batches = batchesAt(server);
    ASSERT_EQ(batches.size(), 1u) << run.output;
    EXPECT_EQ(batches[0]["api_key"], "zzk_installed_package");
    const auto& events = batches[0]["batch"];
    ASSERT_EQ(events.size(), 1u) << events.dump(1);
    EXPECT_EQ(events[0]["event"], "installed_package_event");
    EXPECT_EQ(events[0]["properties"]["built"], "out of tree");
}

// The report lies where the reporter keeps an application's last crash, and
// protoc-c reads it with the crash log's schema.
TEST(InstalledPackage, AProgramBuiltOnItLeavesAReportOfItsCrash) {
    platform::TemporaryDirectory folder;
    const auto cache = folder.path() / "cache";
    const auto run = runConsumer("crash_after_enabling", {}, folder.path(), {"XDG_CACHE_HOME=" + cache.string()});
    ASSERT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGSEGV) << run.status << "\n" << run.output;

    const auto report =
        cache / "com.zerazov.crashreporter.data" / "com.example.installed-package" / "live_report.zzcrash";
    std::ifstream file(report, std::ios::binary);
    ASSERT_TRUE(file) << report;
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    const auto reading = tessivar::testing::protocReading(bytes);
    EXPECT_NE(reading.find("identifier: \"com.example.installed-package\""), std::string::npos) << reading;
    EXPECT_NE(reading.find("name: \"SIGSEGV\""), std::string::npos) << reading;
    EXPECT_NE(reading.find("name: \"installed_package_write_through_null\""), std::string::npos) << reading;
}

}  // namespace
}  // namespace installed_package_tests
