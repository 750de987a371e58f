// The work area as panels on a bare X server (no window manager) reserve it:
// the root's children are read, since no manager lists its clients.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "Platform/X11/X11WorkArea.h"
#include "tests/support/X11Requirement.h"
#include "tests/support/XorgDummyServer.h"

namespace tessivar::testing {
namespace {

using platform::Rect;

// A window on the root that keeps a band, with either hint.
struct Panel {
    std::vector<long> strut;
    bool partial = true;
    bool mapped = true;
};

Window putUp(Display* display, const Panel& panel) {
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    const char* hint = panel.partial ? "_NET_WM_STRUT_PARTIAL" : "_NET_WM_STRUT";
    XChangeProperty(display, window, XInternAtom(display, hint, False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(panel.strut.data()), static_cast<int>(panel.strut.size()));
    if (panel.mapped) XMapWindow(display, window);
    return window;
}

TEST(X11WorkArea, EachDisplayLosesTheBandsOfThePanelsOnIt) {
    XorgDummyServer server;
    if (auto error = server.start({{1024, 768, 0, 0}, {1024, 768, 1024, 0}}); error.failed())
        TESSIVAR_SKIP_OR_FAIL_WITHOUT_X11(*error);
    Display* display = XOpenDisplay(server.displayName().c_str());
    ASSERT_NE(display, nullptr);
    const std::vector<Rect> displays{{{0, 0}, {1024, 768}}, {{1024, 0}, {1024, 768}}};
    platform::X11WorkArea workArea(display);
    EXPECT_EQ(workArea.visibleFrames(displays), displays) << "no panels";
    EXPECT_EQ(platform::X11WorkArea(nullptr).visibleFrames(displays), displays) << "no connection";

    // Along the bottom of the first display; along the top of the whole
    // desktop with the older hint; a right dock that is not mapped.
    putUp(display, {{0, 0, 0, 26, 0, 0, 0, 0, 0, 0, 0, 1023}});
    putUp(display, {{0, 0, 30, 0}, false});
    putUp(display, {{0, 64, 0, 0, 0, 0, 0, 767, 0, 0, 0, 0}, true, false});
    XSync(display, False);
    const std::vector<Rect> expected{{{0, 30}, {1024, 712}}, {{1024, 30}, {1024, 738}}};
    EXPECT_EQ(workArea.visibleFrames(displays), expected);
    XCloseDisplay(display);
}

}  // namespace
}  // namespace tessivar::testing
