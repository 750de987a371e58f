/*
 * Checks X11CursorHider against a private dummy server with two monitors that the whole suite
 * shares. The hider keeps one hide count: each hideCursor(display) and each hideApplicationCursor
 * adds one, each showCursor and unhideApplicationCursor takes one away, and the pointer is hidden
 * while the count is above zero. XErrorRecorder, made before a hider's scope and read after it,
 * catches any X error the hider's calls or its destructor raise. A nested Xephyr server is the
 * only way a second client can see the pointer vanish.
 */
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/X11/X11CursorHider.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/X11Observer.h"
#include "tests/support/X11Requirement.h"
#include "tests/support/XErrorRecorder.h"
#include "tests/support/XephyrServer.h"
#include "tests/support/XorgDummyServer.h"

namespace tessivar::testing {
namespace {

using namespace std::chrono_literals;

class X11CursorHiderTest : public ::testing::Test {
protected:
    // One server serves every test; a failed start is kept so that each test's SetUp can skip or
    // fail on it.
    static void SetUpTestSuite() {
        server_ = std::make_unique<XorgDummyServer>();
        startError_ = server_->start({{1920, 1080, 0, 0}, {1280, 1024, 1920, 0}});
    }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        if (startError_.failed()) TESSIVAR_SKIP_OR_FAIL_WITHOUT_X11(*startError_);
    }

    // The pointer stays valid only while server_ lives, which is until TearDownTestSuite.
    static const char* display() { return server_->displayName().c_str(); }

    static std::unique_ptr<XorgDummyServer> server_;
    static platform::Failure startError_;
};

std::unique_ptr<XorgDummyServer> X11CursorHiderTest::server_;
platform::Failure X11CursorHiderTest::startError_;

TEST_F(X11CursorHiderTest, ConnectsToTheDisplayItIsGivenOrToDISPLAY) {
    EXPECT_TRUE(platform::X11CursorHider(display()).connect());

    // The value is copied into a string because a later setenv may invalidate what getenv
    // returned; DISPLAY is restored afterwards so that it does not leak into other tests.
    const char* previous = std::getenv("DISPLAY");
    std::string saved = previous ? previous : "";
    setenv("DISPLAY", display(), 1);
    EXPECT_TRUE(platform::X11CursorHider().connect());
    if (previous) {
        setenv("DISPLAY", saved.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
}

// A show that the server never saw hidden raises BadMatch, so the hider must not forward a show
// while its count is zero.
TEST_F(X11CursorHiderTest, TheServerRejectsAShowWithoutAHide) {
    XErrorRecorder recorder;
    ASSERT_TRUE(X11Observer(display()).showCursor());

    ASSERT_EQ(recorder.errors().size(), 1u) << recorder.describe();
    EXPECT_EQ(recorder.errors().front().errorCode, kXBadMatch);
}

TEST_F(X11CursorHiderTest, DisplayAndApplicationHidesNeedAsManyShows) {
    XErrorRecorder recorder;
    {
        platform::X11CursorHider hider(display());
        ASSERT_TRUE(hider.connect());

        // Two display hides plus the application hide make 3.
        hider.hideCursor(1);
        hider.hideCursor(2);
        hider.hideApplicationCursor();
        EXPECT_EQ(hider.hideCount(), 3);

        hider.showCursor(1);
        hider.unhideApplicationCursor();
        // After two shows the count is 1, so the pointer stays hidden.
        EXPECT_TRUE(hider.isHidden());

        hider.showCursor(2);
        EXPECT_FALSE(hider.isHidden());

        // A second episode starts from zero again.
        hider.hideCursor(2);
        EXPECT_TRUE(hider.isHidden());
        hider.showCursor(2);
        EXPECT_FALSE(hider.isHidden());
    }
    // Read after the scope closes, so errors from the hider's destructor count too.
    EXPECT_TRUE(recorder.errors().empty()) << recorder.describe();
}

TEST_F(X11CursorHiderTest, AShowAtZeroIsIgnored) {
    XErrorRecorder recorder;
    {
        platform::X11CursorHider hider(display());
        // Both shows find the count at zero and are dropped, so the count never goes below zero
        // and the server raises no BadMatch.
        hider.showCursor(1);
        hider.unhideApplicationCursor();
        EXPECT_EQ(hider.hideCount(), 0);

        hider.hideCursor(1);
        EXPECT_TRUE(hider.isHidden());
        hider.showCursor(1);
        // The second show meets zero again and changes nothing.
        hider.showCursor(1);
        EXPECT_EQ(hider.hideCount(), 0);
    }
    EXPECT_TRUE(recorder.errors().empty()) << recorder.describe();
}

TEST_F(X11CursorHiderTest, DestroyingAHiddenHiderShowsThePointerWithoutAnError) {
    XErrorRecorder recorder;
    {
        platform::X11CursorHider hider(display());
        hider.hideCursor(1);
        hider.hideApplicationCursor();
        ASSERT_TRUE(hider.isHidden());
    }
    // The destructor ends a hide count of 2 without an error, and the server still reports a
    // pointer afterwards.
    EXPECT_TRUE(recorder.errors().empty()) << recorder.describe();
    EXPECT_TRUE(X11Observer(display()).pointer().has_value());
}

// The dummy driver draws the pointer in software and takes it out of every
// image a client reads, and XFixes reports the logical cursor, not whether it
// is hidden: no client of the hider's own server can tell. Through Xephyr the
// nested server's pointer is the cursor of a window on the outer server, which
// the outer server's XFixes does report.
TEST_F(X11CursorHiderTest, ASecondClientSeesThePointerHiddenUntilTheLastShow) {
    if (!XephyrServer::isInstalled()) GTEST_SKIP() << "Xephyr is not installed (xserver-xephyr)";
    XephyrServer nested;
    if (auto error = nested.start(display(), 640, 480); error.failed()) TESSIVAR_SKIP_OR_FAIL_WITHOUT_X11(*error);
    X11Observer outer(display());
    // (320, 240) is the middle of a 640 x 480 area starting at the outer origin.
    ASSERT_TRUE(outer.warpPointer({320, 240}));
    auto visible = [&] { return outer.visibleCursorPixels() > 0; };
    auto blank = [&] { return outer.visibleCursorPixels() == 0; };
    ASSERT_TRUE(waitUntil(visible, 5s)) << "Xephyr shows no pointer to begin with";

    XErrorRecorder recorder;
    {
        platform::X11CursorHider hider(nested.displayName().c_str());
        hider.hideCursor(1);
        hider.hideApplicationCursor();
        EXPECT_TRUE(waitUntil(blank, 5s)) << "the pointer never disappeared";

        hider.showCursor(1);
        hider.unhideApplicationCursor();
        EXPECT_TRUE(waitUntil(visible, 5s)) << "the last show did not bring the pointer back";

        // The count went back to zero above, so this hide alone starts a new episode.
        hider.hideCursor(2);
        EXPECT_TRUE(waitUntil(blank, 5s)) << "a second episode did not hide the pointer";
    }
    // The hider goes out of scope with one hide still open; its destruction must bring the pointer
    // back.
    EXPECT_TRUE(waitUntil(visible, 5s)) << "the pointer stayed hidden after the hider was gone";
    EXPECT_TRUE(recorder.errors().empty()) << recorder.describe();
}

TEST(X11CursorHiderWithoutServerTest, OnlyCounts) {
    // Nothing listens on ":1999", so connect fails, but the counting below still works.
    platform::X11CursorHider hider(":1999");
    EXPECT_FALSE(hider.connect());

    hider.hideCursor(1);
    hider.hideApplicationCursor();
    // One display hide plus the application hide make 2, and the matching show and unhide bring
    // the count back to zero.
    EXPECT_EQ(hider.hideCount(), 2);
    hider.showCursor(1);
    hider.unhideApplicationCursor();
    EXPECT_FALSE(hider.isHidden());
}

}  // namespace
}  // namespace tessivar::testing
