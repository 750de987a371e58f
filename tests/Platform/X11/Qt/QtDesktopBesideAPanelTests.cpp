// A desktop whose primary display has a panel: the window manager keeps
// windows off the panel's band, so Qt's available area of the display is
// smaller than the display. Global coordinates still hang off the display's
// own corner, and a window placed in them shows where they say.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Qt/QtDesktop.h"
#include "Platform/Qt/QtOverlayWindow.h"
#include "tests/Platform/X11/Qt/XcbApplication.h"
#include "tests/support/OpenboxSession.h"
#include "tests/support/SystemTrayPanel.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/X11Requirement.h"
#include "tests/support/X11WindowTree.h"

namespace tessivar::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kDisplayHeight = 1080;

// Until `condition` holds, with Qt's events handled meanwhile: what Qt hears of
// the server and sends it goes through its event loop.
bool waitWithEvents(const std::function<bool()>& condition) {
    return waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return condition();
        },
        10s);
}

// One 1920 x 1080 display, a window manager, and a panel 40 high along the
// display's bottom edge that the manager keeps windows off.
class QtDesktopBesideAPanel : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        startError_ = application_.start({{1920, kDisplayHeight, 0, 0}});
        if (startError_.failed()) return;
        const std::string& display = application_.server().displayName();
        manager_ = std::make_unique<OpenboxSession>(display);
        startError_ = manager_->start();
        if (startError_.failed()) return;
        panel_ = std::make_unique<SystemTrayPanel>(
            display, std::vector<std::string>{"--edge", "bottom", "--height", "40", "--SetPartialStrut", "true"});
        startError_ = panel_->start();
    }
    static void TearDownTestSuite() {
        panel_.reset();
        manager_.reset();
        application_.stop();
    }

    void SetUp() override {
        if (startError_.failed()) TESSIVAR_SKIP_OR_FAIL_WITHOUT_X11(*startError_);
        ASSERT_TRUE(waitWithEvents([] {
            return QGuiApplication::primaryScreen()->availableGeometry().height() < kDisplayHeight;
        })) << "Qt never saw the panel's band taken from the display";
    }

    static inline XcbApplication application_;
    static inline std::unique_ptr<OpenboxSession> manager_;
    static inline std::unique_ptr<SystemTrayPanel> panel_;
    static inline platform::Failure startError_;
};

// The override-redirect window of `width` x `height` that another client of the
// server sees mapped.
std::optional<WindowFacts> mappedOverlay(const std::string& display, int width, int height) {
    for (const auto& window : X11WindowTree(display).windows()) {
        if (window.overrideRedirect && window.viewable && window.width == width && window.height == height) {
            return window;
        }
    }
    return std::nullopt;
}

TEST_F(QtDesktopBesideAPanel, TheDisplaysFrameStartsAtTheGlobalOrigin) {
    platform::QtDesktop desktop;
    const auto screens = desktop.screens();
    ASSERT_EQ(screens.size(), 1u);
    const platform::Rect& frame = screens[0].frame;
    EXPECT_EQ(frame, (platform::Rect{{0, 0}, {1920, kDisplayHeight}}))
        << "(" << frame.minX() << ", " << frame.minY() << ") " << frame.size.width << " x " << frame.size.height;
}

// 300 up from the display's bottom edge and 200 high, the overlay's top is
// 1080 - 500 = 580 down from the display's top, wherever the panel is.
TEST_F(QtDesktopBesideAPanel, AnOverlayShowsWhereItsGlobalFrameSays) {
    const platform::Rect frame{{700, 300}, {200, 200}};
    platform::QtOverlayWindow overlay(frame);
    overlay.orderFront();
    std::optional<WindowFacts> shown;
    ASSERT_TRUE(waitWithEvents([&] {
        return (shown = mappedOverlay(application_.server().displayName(), 200, 200)).has_value();
    })) << "the overlay never showed";
    EXPECT_EQ(shown->x, 700);
    EXPECT_EQ(shown->y, 580);
    EXPECT_EQ(overlay.frame(), frame);
}

}  // namespace
}  // namespace tessivar::testing
