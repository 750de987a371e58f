// The compositing detector and the pointer-picture source on a test X server,
// checked against a real compositing manager (xcompmgr) and pointers another
// client sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "Platform/X11/X11CompositingDetector.h"
#include "Platform/X11/X11CursorImageSource.h"
#include "Platform/X11/X11PointerWarp.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/X11Observer.h"
#include "tests/support/X11Requirement.h"
#include "tests/support/X11ScreenProbe.h"
#include "tests/support/XorgDummyServer.h"

namespace tessivar::testing {
namespace {

using namespace std::chrono_literals;

TEST(X11CompositingDetectorTest, SeesACompositingManagerComeAndGo) {
    if (ChildProcess::findProgram("xcompmgr").empty()) GTEST_FAIL() << "xcompmgr is not installed";
    XorgDummyServer server;
    if (auto error = server.start({{1920, 1080, 0, 0}}); error.failed()) TESSIVAR_SKIP_OR_FAIL_WITHOUT_X11(*error);
    const char* display = server.displayName().c_str();
    platform::X11CompositingDetector detector(display);
    EXPECT_FALSE(detector.isCompositing());
    {
        ChildProcess compositor({"xcompmgr"}, {.environment = {std::string("DISPLAY=") + display}});
        ASSERT_TRUE(compositor.started()) << compositor.failure();
        EXPECT_TRUE(waitUntil([&] { return detector.isCompositing(); }, 5s));
        compositor.terminate(2000ms);
    }
    EXPECT_TRUE(waitUntil([&] { return !detector.isCompositing(); }, 5s));
}

// Pointers of one colour whose hot spots sit in different places, each read
// with a serial of its own.
TEST(X11CursorImageSourceTest, ReadsThePointerPictureWithItsHotSpotAndANewSerialForEachPointer) {
    XorgDummyServer server;
    if (auto error = server.start({{1920, 1080, 0, 0}}); error.failed()) TESSIVAR_SKIP_OR_FAIL_WITHOUT_X11(*error);
    const char* display = server.displayName().c_str();
    X11ScreenProbe probe(display);
    ASSERT_TRUE(X11Observer(display).warpPointer({500, 400}));
    platform::X11PointerWarp warp(display);
    platform::X11CursorImageSource source(warp);
    ASSERT_TRUE(source.connect());
    std::optional<std::uint64_t> previousSerial;
    for (const SolidCursor& pointer : {SolidCursor{16, 24, 0, 0, 0xff0000}, SolidCursor{10, 6, 9, 5, 0x00ff00},
                                       SolidCursor{16, 24, 0, 0, 0xff0000}}) {
        ASSERT_TRUE(probe.setRootCursor(pointer));
        const auto image = source.currentCursorImage();
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->width, pointer.width);
        EXPECT_EQ(image->height, pointer.height);
        EXPECT_EQ(image->hotSpot,
                  (platform::Point{static_cast<double>(pointer.hotX), static_cast<double>(pointer.hotY)}));
        ASSERT_EQ(image->pixels.size(), static_cast<std::size_t>(pointer.width * pointer.height));
        const std::uint32_t opaque = 0xff000000u | pointer.rgb;
        EXPECT_TRUE(std::all_of(image->pixels.begin(), image->pixels.end(), [&](auto p) { return p == opaque; }));
        if (previousSerial) {
            EXPECT_NE(image->serial, *previousSerial);
        }
        previousSerial = image->serial;
    }
}

// A window of another client with a pointer of its own beside the bare
// desktop's: the picture read right after each warp, with no pause between,
// is the one where the warp put the pointer, never the one it left.
TEST(X11CursorImageSourceTest, APictureReadRightAfterAWarpIsTheOneWhereThePointerLanded) {
    XorgDummyServer server;
    if (auto error = server.start({{1920, 1080, 0, 0}}); error.failed()) TESSIVAR_SKIP_OR_FAIL_WITHOUT_X11(*error);
    const char* display = server.displayName().c_str();
    X11ScreenProbe probe(display);
    constexpr std::uint32_t kDesktopPointer = 0xff0000;
    constexpr std::uint32_t kWindowPointer = 0x00ff00;
    ASSERT_TRUE(probe.setRootCursor({16, 24, 0, 0, kDesktopPointer}));
    ASSERT_TRUE(probe.openWindow(0, 0, 960, 1080, 0x808080, {10, 16, 4, 7, kWindowPointer}));
    platform::X11PointerWarp warp(display);
    platform::X11CursorImageSource source(warp);
    ASSERT_TRUE(source.connect());
    const auto hotSpotColour = [](const platform::CursorImage& image) {
        const auto at = static_cast<std::size_t>(image.hotSpot.y) * static_cast<std::size_t>(image.width) +
                        static_cast<std::size_t>(image.hotSpot.x);
        return image.pixels.at(at) & 0xffffffu;
    };
    for (int jump = 0; jump < 40; ++jump) {
        const bool ontoTheWindow = jump % 2 == 0;
        ASSERT_TRUE(warp.warpTo(ontoTheWindow ? 480 : 1440, 540));
        const auto image = source.currentCursorImage();
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(hotSpotColour(*image), ontoTheWindow ? kWindowPointer : kDesktopPointer)
            << "jump " << jump << (ontoTheWindow ? " onto the window" : " onto the desktop");
    }
}

// The arrow that stands in for a pointer that shows nothing is the pointer
// theme's, at the size the session shows pointers in: the very picture the
// server shows once a client sets the theme's arrow.
TEST(X11CursorImageSourceTest, TheDefaultPictureIsTheThemesArrowAsTheServerShowsIt) {
    XorgDummyServer server;
    if (auto error = server.start({{1920, 1080, 0, 0}}); error.failed()) TESSIVAR_SKIP_OR_FAIL_WITHOUT_X11(*error);
    const char* display = server.displayName().c_str();
    for (int size : {24, 48}) {
        setenv("XCURSOR_SIZE", std::to_string(size).c_str(), 1);
        X11ScreenProbe probe(display);
        ASSERT_TRUE(probe.setRootThemeCursor("left_ptr")) << "no pointer theme (scripts/install-deps.sh)";
        platform::X11PointerWarp warp(display);
        platform::X11CursorImageSource source(warp);
        ASSERT_TRUE(source.connect());
        const auto shown = source.currentCursorImage();
        const auto arrow = source.defaultCursorImage();
        ASSERT_TRUE(shown.has_value() && arrow.has_value()) << size;
        EXPECT_EQ(arrow->width, size);
        EXPECT_EQ(arrow->width, shown->width) << size;
        EXPECT_EQ(arrow->height, shown->height) << size;
        EXPECT_EQ(arrow->hotSpot, shown->hotSpot) << size;
        EXPECT_EQ(arrow->pixels, shown->pixels) << size;
    }
    unsetenv("XCURSOR_SIZE");
}

TEST(X11DesktopPictureWithoutServerTest, NoCompositorAndNoPicture) {
    EXPECT_FALSE(platform::X11CompositingDetector(":1999").isCompositing());
    platform::X11PointerWarp nowhere(":1999");
    platform::X11CursorImageSource source(nowhere);
    EXPECT_FALSE(source.currentCursorImage().has_value());
    EXPECT_FALSE(source.defaultCursorImage().has_value());
}

}  // namespace
}  // namespace tessivar::testing
