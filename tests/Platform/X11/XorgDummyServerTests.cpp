/*
 * Tests the XorgDummyServer harness against a real dummy X server. Each test starts a server with
 * a monitor list, then compares what RandR reports, read through X11Observer or the server's own
 * `monitors()`, with that list. START_OR_SKIP turns a failed start into the X11 skip-or-fail
 * macro, so machines without Xorg do not report false failures. Further tests cover stopping by
 * call and by destruction: the process ends, the display name becomes empty and the pid becomes
 * -1. They also cover the errors for a layout too large for video memory and for `setMonitors`
 * with no server.
 */
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/X11Observer.h"
#include "tests/support/X11Requirement.h"
#include "tests/support/XorgDummyServer.h"

namespace tessivar::testing {
namespace {

using Monitors = std::vector<MonitorGeometry>;

// Two 1920x1080 monitors; the second starts at x = 1920, where the first ends.
const Monitors kSideBySide{{1920, 1080, 0, 0}, {1920, 1080, 1920, 0}};
// 1000x700 is in no mode list of the dummy driver, so it needs a modeline of our own.
const Monitors kLShape{{1920, 1080, 0, 0}, {1280, 1024, 1920, 0}, {1000, 700, 0, 1080}};

// The start error is scoped to the `if`, so the macro can be used more than once in one test.
#define START_OR_SKIP(server, monitors)                                    \
    if (auto startError = (server).start(monitors); startError.failed()) { \
        TESSIVAR_SKIP_OR_FAIL_WITHOUT_X11(*startError);                    \
    }

// Drops the leading ':' so ":5" checks the X lock file /tmp/.X5-lock and the socket
// /tmp/.X11-unix/X5; either one counts.
bool displayFilesExist(const std::string& displayName) {
    std::string number = displayName.substr(1);
    return std::filesystem::exists("/tmp/.X" + number + "-lock") ||
           std::filesystem::exists("/tmp/.X11-unix/X" + number);
}

TEST(XorgDummyServerTest, TwoMonitorsSideBySideAreWhatRandRReports) {
    XorgDummyServer server;
    START_OR_SKIP(server, kSideBySide);

    EXPECT_EQ(X11Observer(server.displayName()).monitors(), kSideBySide);
}

TEST(XorgDummyServerTest, ThreeMonitorsInAnLShapeAreWhatRandRReports) {
    XorgDummyServer server;
    START_OR_SKIP(server, kLShape);

    EXPECT_EQ(X11Observer(server.displayName()).monitors(), kLShape);
}

TEST(XorgDummyServerTest, ANewLayoutSwitchesOffTheMonitorsItDoesNotName) {
    XorgDummyServer server;
    START_OR_SKIP(server, kLShape);

    // Comparing with std::nullopt means setMonitors reported no error.
    ASSERT_EQ(server.setMonitors(kSideBySide), std::nullopt);
    EXPECT_EQ(server.monitors(), kSideBySide);
}

TEST(XorgDummyServerTest, APointerWarpedByOneClientIsReadByAnother) {
    XorgDummyServer server;
    START_OR_SKIP(server, kSideBySide);
    X11Observer mover(server.displayName());
    X11Observer reader(server.displayName());

    // x = 2500 lies on the second monitor, which spans x from 1920 to 3839.
    ASSERT_TRUE(mover.warpPointer({2500, 300}));
    EXPECT_EQ(reader.pointer(), (PointerPosition{2500, 300}));
}

TEST(XorgDummyServerTest, TwoServersGetTheirOwnDisplays) {
    XorgDummyServer first;
    XorgDummyServer second;
    // Started in turn while the first still runs, so the second must pick a display number that is
    // not taken.
    START_OR_SKIP(first, kSideBySide);
    START_OR_SKIP(second, kLShape);

    EXPECT_NE(first.displayName(), second.displayName());
    EXPECT_EQ(first.monitors(), kSideBySide);
    EXPECT_EQ(second.monitors(), kLShape);
}

// Whether the server process has ended (and been reaped). The display itself
// is no witness: tests running beside this one may start a server on a display
// number the moment it is free.
bool hasEnded(int pid) { return ::kill(pid, 0) == -1 && errno == ESRCH; }

TEST(XorgDummyServerTest, StoppingEndsTheServerAndFreesItsDisplay) {
    XorgDummyServer server;
    START_OR_SKIP(server, kSideBySide);
    ASSERT_TRUE(displayFilesExist(server.displayName()));
    // Read before `stop`, which resets the pid to -1.
    const int pid = server.pid();
    ASSERT_GT(pid, 0);

    server.stop();

    EXPECT_FALSE(server.isRunning());
    EXPECT_EQ(server.displayName(), "");
    EXPECT_EQ(server.pid(), -1);
    // kill with signal 0 sends nothing; it only fails with ESRCH once no such process exists.
    EXPECT_TRUE(hasEnded(pid));
}

TEST(XorgDummyServerTest, TheServerGoesAwayWithTheObject) {
    int pid = -1;
    {
        XorgDummyServer server;
        START_OR_SKIP(server, kSideBySide);
        // Saved inside the scope; the server is stopped by the destructor at the closing brace.
        pid = server.pid();
    }
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(hasEnded(pid));
}

TEST(XorgDummyServerTest, ALayoutTooLargeForTheVideoMemoryIsAnErrorNotARunningServer) {
    // A server that starts and stops here proves X11 works, so the later failure can only come
    // from the layout.
    XorgDummyServer probe;
    START_OR_SKIP(probe, kSideBySide);
    probe.stop();

    XorgDummyServer server;
    // 16000x4500 at 32 bits a pixel is more than the VideoRam of the config.
    auto error = server.start({{8000, 4500, 0, 0}, {8000, 4500, 8000, 0}});

    ASSERT_TRUE(error.failed());
    EXPECT_NE(error->find("layout"), std::string::npos) << *error;
    EXPECT_FALSE(server.isRunning());
}

TEST(XorgDummyServerTest, SetMonitorsWithoutAServerIsAnError) {
    XorgDummyServer server;
    // Never started, so there is no display to set monitors on and none to report.
    EXPECT_TRUE(server.setMonitors(kSideBySide).failed());
    EXPECT_TRUE(server.monitors().empty());
}

}  // namespace
}  // namespace tessivar::testing
