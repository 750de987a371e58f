// What the locating effect puts on the screen of a test X server, read back
// by another client: with and without a compositing manager (xcompmgr), with
// the user's own pointer picture, and over the pointer theme's pointers, the
// animated busy watch among them, or one a program hid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include "tests/EndToEnd/DesktopSession.h"
#include "tests/EndToEnd/Screenshots.h"
#include "tests/support/TessivarProcess.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/X11Requirement.h"
#include "tests/support/X11ScreenProbe.h"
#include "tests/support/X11WindowTree.h"
#include "tests/support/XTestKeyboard.h"
#include "tests/support/XorgDummyServer.h"

using namespace std::chrono_literals;
using tessivar::testing::ScreenGrab;

namespace {

constexpr std::uint32_t kRootColour = 0x2060a0;
constexpr std::uint32_t kBlack = 0x000000;
// Landing point of Alt+2: the centre of the second display, and the overlay around it.
constexpr int kLandingX = 2880;
constexpr int kLandingY = 540;
constexpr int kOverlaySide = 200;
constexpr int kOverlayLeft = kLandingX - kOverlaySide / 2;
constexpr int kOverlayTop = kLandingY - kOverlaySide / 2;
// A pointer no drawn arrow looks like: a red block with its hot spot at the top-left.
const tessivar::testing::SolidCursor kRedPointer{16, 24, 0, 0, 0xff0000};

// Where an effect plays: its landing point and what the screen shows there without it.
struct Landing {
    int x = kLandingX;
    int y = kLandingY;
    std::uint32_t ground = kRootColour;
};

bool drawsSomething(const ScreenGrab& grab, std::uint32_t ground = kRootColour) {
    for (auto pixel : grab.pixels) {
        if (pixel != ground) return true;
    }
    return false;
}

// The overlay square read back as often as the server answers, until the
// effect has come and gone. A machine busy with other work may take seconds to
// hand the key over and show the effect (3 s were seen to be too few), so the
// deadline is only for an effect that never comes; one that was seen ends the
// watch when it has gone.
std::vector<ScreenGrab> watchTheEffect(const tessivar::testing::X11ScreenProbe& probe, Landing at = {}) {
    std::vector<ScreenGrab> grabs;
    bool seen = false;
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < until) {
        auto grab = probe.grab(at.x - kOverlaySide / 2, at.y - kOverlaySide / 2, kOverlaySide, kOverlaySide);
        const bool effect = drawsSomething(grab, at.ground);
        if (seen && !effect) break;
        // Only the frames that show it are kept: the wait before may be long.
        if (effect) grabs.push_back(std::move(grab));
        seen = seen || effect;
    }
    return grabs;
}

// Alt+2 from the keyboard, then the effect watched.
std::vector<ScreenGrab> jumpAndWatch(const tessivar::testing::DesktopSession& session,
                                     const tessivar::testing::X11ScreenProbe& probe) {
    const auto press = session.xdotool("key alt+2");
    EXPECT_TRUE(press.succeeded()) << press.output;
    return watchTheEffect(probe);
}

std::size_t framesWithEffect(const std::vector<ScreenGrab>& grabs) {
    std::size_t count = 0;
    for (const auto& grab : grabs) count += drawsSomething(grab) ? 1 : 0;
    return count;
}

// The overlay's corners are never painted: the desktop must show through.
void expectCornersShowTheDesktop(const std::vector<ScreenGrab>& grabs) {
    const int last = kOverlaySide - 3;
    for (const auto& grab : grabs) {
        ASSERT_FALSE(grab.empty());
        for (auto [x, y] : {std::pair{2, 2}, {last, 2}, {2, last}, {last, last}}) {
            const auto pixel = grab.atRoot(kOverlayLeft + x, kOverlayTop + y);
            ASSERT_EQ(pixel, kRootColour) << "corner (" << x << ", " << y << ") shows " << std::hex << pixel
                                          << (pixel == kBlack ? " (the black square)" : "");
        }
    }
}

// The window the effect was drawn in, kept after the effect for the next one:
// the override-redirect square around the landing point.
std::optional<tessivar::testing::WindowFacts> overlayWindow(const std::string& displayName) {
    for (const auto& window : tessivar::testing::X11WindowTree(displayName).windows()) {
        if (window.overrideRedirect && window.x == kOverlayLeft && window.y == kOverlayTop &&
            window.width == kOverlaySide && window.height == kOverlaySide) {
            return window;
        }
    }
    return std::nullopt;
}

// The colours other than the ground's in one grab.
std::set<std::uint32_t> effectColours(const ScreenGrab& grab, std::uint32_t ground = kRootColour) {
    std::set<std::uint32_t> colours(grab.pixels.begin(), grab.pixels.end());
    colours.erase(ground);
    return colours;
}

// Within rounding of the premultiplied pixels the frame was drawn in: a shown
// pixel keeps at least a quarter of full alpha, so each of the few roundings
// on its way moves a channel by at most four steps.
bool nearlyEqual(std::uint32_t a, std::uint32_t b) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)) > 12) return false;
    }
    return true;
}

// Every pixel the ring shows is its one colour: no black where the window is
// cut wider than the drawing, no darkened edge.
void expectTheRingsOwnColourOnly(const std::vector<ScreenGrab>& grabs) {
    for (const auto& grab : grabs) {
        const auto colours = effectColours(grab);
        if (colours.empty()) continue;
        for (auto colour : colours)
            ASSERT_TRUE(nearlyEqual(colour, *colours.begin())) << std::hex << colour << " vs " << *colours.begin();
    }
}

// How many pixels the drawing spans from its left edge to its right.
int drawnWidth(const ScreenGrab& grab) {
    int left = grab.width;
    int right = -1;
    for (int y = 0; y < grab.height; ++y) {
        for (int x = 0; x < grab.width; ++x) {
            if (grab.pixels[static_cast<std::size_t>(y * grab.width + x)] == kRootColour) continue;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    return right < left ? 0 : right - left + 1;
}

// The pointer's picture is drawn with its hot spot on the landing point: with
// the hot spot at its top-left, right of and below the point is the pointer's
// red, left of and above it the desktop.
void expectThePointerPictureAroundTheLandingPoint(const std::vector<ScreenGrab>& grabs, std::uint32_t red) {
    bool seen = false;
    for (const auto& grab : grabs) {
        ASSERT_EQ(grab.atRoot(kLandingX - 6, kLandingY - 6), kRootColour) << "drawn beyond the hot spot";
        seen = seen || grab.atRoot(kLandingX + 6, kLandingY + 6) == red;
    }
    EXPECT_TRUE(seen) << "the effect never drew the pointer's own picture";
}

// A drawing's pixels in one grab, as a person sees its shape: how many pieces
// it falls into (pixels touching at an edge or a corner are one piece) and the
// share of the rays from a point that meet it.
struct ShapeOnScreen {
    int pieces = 0;
    double raysMet = 0;
};

ShapeOnScreen shapeOf(const ScreenGrab& grab, const std::function<bool(std::uint32_t)>& drawn, int centreX,
                      int centreY) {
    const auto index = [&](int x, int y) { return static_cast<std::size_t>(y * grab.width + x); };
    const auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < grab.width && y < grab.height; };
    ShapeOnScreen shape;
    std::vector<bool> seen(grab.pixels.size(), false);
    for (int y = 0; y < grab.height; ++y) {
        for (int x = 0; x < grab.width; ++x) {
            if (seen[index(x, y)] || !drawn(grab.pixels[index(x, y)])) continue;
            ++shape.pieces;
            std::vector<std::pair<int, int>> open{{x, y}};
            seen[index(x, y)] = true;
            while (!open.empty()) {
                const auto [px, py] = open.back();
                open.pop_back();
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = px + dx;
                        const int ny = py + dy;
                        if (!inside(nx, ny) || seen[index(nx, ny)] || !drawn(grab.pixels[index(nx, ny)])) continue;
                        seen[index(nx, ny)] = true;
                        open.emplace_back(nx, ny);
                    }
                }
            }
        }
    }
    constexpr int kRays = 360;
    int met = 0;
    for (int ray = 0; ray < kRays; ++ray) {
        const double angle = 2 * M_PI * ray / kRays;
        for (double r = 0; r < grab.width; r += 0.25) {
            const int x = centreX - grab.x + static_cast<int>(std::lround(r * std::cos(angle)));
            const int y = centreY - grab.y + static_cast<int>(std::lround(r * std::sin(angle)));
            if (!inside(x, y)) break;
            if (!drawn(grab.pixels[index(x, y)])) continue;
            ++met;
            break;
        }
    }
    shape.raysMet = static_cast<double>(met) / kRays;
    return shape;
}

// Every frame of the effect shows its drawing whole: one piece that meets at
// least 95% of the rays from the landing point. The first broken frame is
// saved for a person to look at.
void expectWholeInEveryFrame(const std::vector<ScreenGrab>& grabs, const std::function<bool(std::uint32_t)>& drawn,
                             const std::string& name) {
    for (std::size_t i = 0; i < grabs.size(); ++i) {
        const auto shape = shapeOf(grabs[i], drawn, kLandingX, kLandingY);
        if (shape.pieces == 1 && shape.raysMet >= 0.95) continue;
        ADD_FAILURE() << name << ": frame " << i << " of " << grabs.size() << " falls into " << shape.pieces
                      << " pieces meeting " << shape.raysMet * 100 << "% of the rays; saved as "
                      << tessivar::testing::Screenshots::save(grabs[i], name + ".png");
        return;
    }
}

struct LocatingEffectOnScreen : ::testing::Test {
    void SetUp() override {
        if (auto error = server.start({{1920, 1080, 0, 0}, {1920, 1080, 1920, 0}}); error.failed()) {
            TESSIVAR_SKIP_OR_FAIL_WITHOUT_X11(*error);
        }
        session.emplace(server.displayName());
        probe.emplace(server.displayName());
        ASSERT_TRUE(probe->setRootColour(kRootColour));
        ASSERT_TRUE(probe->setRootCursor(kRedPointer));
    }

    std::unique_ptr<tessivar::testing::TessivarProcess> launch(const std::string& effect) const {
        const std::string defaults = R"({"visualEffectType": ")" + effect + R"("})";
        auto process =
            std::make_unique<tessivar::testing::TessivarProcess>(TESSIVAR_BINARY, server.displayName(), defaults);
        EXPECT_TRUE(process->waitForLine("⌨️ 使用全局快捷键快速跳转屏幕", 15s));
        return process;
    }

    // xcompmgr blending the display; it ends with the returned object. None
    // when it cannot run, which the test is told.
    std::unique_ptr<tessivar::testing::ChildProcess> startCompositor() const {
        if (tessivar::testing::ChildProcess::findProgram("xcompmgr").empty()) {
            ADD_FAILURE() << "xcompmgr is not installed (scripts/install-deps.sh)";
            return nullptr;
        }
        auto compositor = session->start({"xcompmgr"});
        if (!compositor->started()) {
            ADD_FAILURE() << compositor->failure();
            return nullptr;
        }
        if (!tessivar::testing::waitUntil([&] { return probe->hasCompositingManager(); }, 5s)) {
            ADD_FAILURE() << "xcompmgr never took the screen";
            return nullptr;
        }
        return compositor;
    }

    // The pointer's red as XFixes reports it, without its alpha.
    std::uint32_t pointerColour() const {
        const auto pixel = probe->cursorHotSpotPixel();
        EXPECT_TRUE(pixel.has_value());
        return pixel.value_or(0) & 0xffffff;
    }

    tessivar::testing::XorgDummyServer server;
    std::optional<tessivar::testing::DesktopSession> session;
    std::optional<tessivar::testing::X11ScreenProbe> probe;
};

// Nothing blends the overlay with the desktop: every pixel of it is either cut
// away or the pointer's own opaque red, never black or darkened.
TEST_F(LocatingEffectOnScreen, WithoutACompositorTheScaleEffectShowsOnlyThePointerPicture) {
    const std::uint32_t red = pointerColour();
    ASSERT_EQ(red, kRedPointer.rgb);
    auto tessivar = launch("scale");

    const auto grabs = jumpAndWatch(*session, *probe);
    ASSERT_GT(framesWithEffect(grabs), 0u) << "no effect was seen";
    expectCornersShowTheDesktop(grabs);
    expectThePointerPictureAroundTheLandingPoint(grabs, red);
    for (const auto& grab : grabs) {
        for (auto colour : effectColours(grab)) ASSERT_EQ(colour, red) << std::hex << colour;
    }
}

TEST_F(LocatingEffectOnScreen, WithoutACompositorTheRingIsItsOwnOpaqueColourOnTheDesktop) {
    auto tessivar = launch("ripple");

    const auto grabs = jumpAndWatch(*session, *probe);
    ASSERT_GT(framesWithEffect(grabs), 0u) << "no ring was seen";
    expectCornersShowTheDesktop(grabs);
    const auto overlay = overlayWindow(server.displayName());
    ASSERT_TRUE(overlay.has_value()) << "no overlay window";
    EXPECT_TRUE(overlay->shaped) << "nothing blends the overlay, yet it was not cut to its drawing";
    expectTheRingsOwnColourOnly(grabs);
}

// A text field or a link of another program gives the pointer a picture of
// its own; the desktop the jump lands on shows its own. Ten jumps between the
// two, each effect read off the screen: the picture enlarged is always the one
// where the pointer landed, never the one it left.
TEST_F(LocatingEffectOnScreen, TheScaleEffectEnlargesThePointerOfTheLandingPointOnEveryJump) {
    constexpr std::uint32_t kWindowColour = 0x808080;
    const tessivar::testing::SolidCursor greenPointer{10, 16, 0, 0, 0x00ff00};
    ASSERT_TRUE(probe->openWindow(0, 0, 960, 1080, kWindowColour, greenPointer));
    const Landing onTheWindow{600, 400, kWindowColour};
    const auto move =
        session->xdotool("mousemove " + std::to_string(onTheWindow.x) + " " + std::to_string(onTheWindow.y));
    ASSERT_TRUE(move.succeeded()) << move.output;
    ASSERT_TRUE(tessivar::testing::waitUntil([&] { return pointerColour() == greenPointer.rgb; }, 5s));
    auto tessivar = launch("scale");

    for (int jump = 0; jump < 10; ++jump) {
        // Alt+2 leaves the window for the second display's desktop; Alt+1 comes
        // back to the point it left.
        const bool toTheDesktop = jump % 2 == 0;
        const Landing at = toTheDesktop ? Landing{} : onTheWindow;
        const std::uint32_t expected = toTheDesktop ? kRedPointer.rgb : greenPointer.rgb;
        const auto press = session->xdotool(toTheDesktop ? "key alt+2" : "key alt+1");
        ASSERT_TRUE(press.succeeded()) << press.output;
        const auto grabs = watchTheEffect(*probe, at);
        ASSERT_FALSE(grabs.empty()) << "no effect was seen after jump " << jump;
        bool pictureSeen = false;
        for (const auto& grab : grabs) {
            for (auto colour : effectColours(grab, at.ground)) {
                ASSERT_EQ(colour, expected) << "jump " << jump << " enlarged " << std::hex << colour;
            }
            pictureSeen = pictureSeen || grab.atRoot(at.x + 6, at.y + 6) == expected;
        }
        EXPECT_TRUE(pictureSeen) << "jump " << jump << " never showed the landing point's pointer";
    }
}

// The effects at each scale of the toolkit, on a desktop nothing blends.
struct LocatingEffectAtScale : LocatingEffectOnScreen, ::testing::WithParamInterface<const char*> {
    void SetUp() override {
        setenv("QT_SCALE_FACTOR", GetParam(), 1);
        LocatingEffectOnScreen::SetUp();
    }
    void TearDown() override { unsetenv("QT_SCALE_FACTOR"); }

    std::string name(const std::string& what) const { return what + "-at-" + GetParam(); }
};

// A pointer as themes draw it: a dark disc in a white rim about a pixel wide,
// anti-aliased on both sides, the hot spot at its centre, over a soft black
// shadow that fades out two pixels beyond the rim.
tessivar::testing::ArgbCursor rimmedDisc() {
    constexpr int kSide = 24;
    constexpr double kCentre = kSide / 2.0;
    constexpr double kShadowAlpha = 0.35;
    tessivar::testing::ArgbCursor disc{kSide, kSide, kSide / 2, kSide / 2, {}};
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const double d = std::hypot(x + 0.5 - kCentre, y + 0.5 - kCentre);
            const double alpha = std::clamp(9.5 - d, 0.0, 1.0);
            const double white = std::clamp(d - 7.5, 0.0, 1.0);
            const double shadow = kShadowAlpha * std::clamp((11.5 - d) / 2, 0.0, 1.0);
            const auto a = static_cast<std::uint32_t>(std::lround((alpha + shadow * (1 - alpha)) * 255));
            const auto c = static_cast<std::uint32_t>(std::lround(alpha * white * 255));
            disc.pixels.push_back(a << 24 | c << 16 | c << 8 | c);
        }
    }
    return disc;
}

bool light(std::uint32_t pixel) {
    return ((pixel >> 16) & 0xff) >= 0x80 && ((pixel >> 8) & 0xff) >= 0x80 && (pixel & 0xff) >= 0x80;
}

// As dark as the pointer's black reads: far darker than the desktop a soft
// shadow dims a little.
bool dark(std::uint32_t pixel) {
    return ((pixel >> 16) & 0xff) < 0x50 && ((pixel >> 8) & 0xff) < 0x50 && (pixel & 0xff) < 0x50;
}

// The real pointer's dark body lies inside its light rim, and its shadow only
// dims the desktop: in no frame does a dark pixel of the enlarged one touch
// the desktop. The first frame where one does is saved for a person to look at.
void expectNoDarkPixelTouchesTheDesktop(const std::vector<ScreenGrab>& grabs, const std::string& name) {
    for (std::size_t i = 0; i < grabs.size(); ++i) {
        const auto& grab = grabs[i];
        const auto at = [&](int x, int y) { return grab.pixels[static_cast<std::size_t>(y * grab.width + x)]; };
        for (int y = 1; y + 1 < grab.height; ++y) {
            for (int x = 1; x + 1 < grab.width; ++x) {
                if (!dark(at(x, y))) continue;
                for (int n = 0; n < 9; ++n) {
                    if (at(x + n % 3 - 1, y + n / 3 - 1) != kRootColour) continue;
                    ADD_FAILURE() << name << ": frame " << i << " of " << grabs.size() << " shows " << std::hex
                                  << at(x, y) << " beside the desktop at (" << std::dec << x << ", " << y
                                  << "); saved as " << tessivar::testing::Screenshots::save(grab, name + ".png");
                    return;
                }
            }
        }
    }
}

TEST_P(LocatingEffectAtScale, WithoutACompositorTheRingIsOneWholeCircleInEveryFrame) {
    auto tessivar = launch("ripple");
    const auto grabs = jumpAndWatch(*session, *probe);
    ASSERT_GT(framesWithEffect(grabs), 0u) << "no ring was seen";
    expectCornersShowTheDesktop(grabs);
    expectWholeInEveryFrame(
        grabs, [](std::uint32_t pixel) { return pixel != kRootColour; }, name("ring"));
    expectTheRingsOwnColourOnly(grabs);
}

TEST_P(LocatingEffectAtScale, WithoutACompositorTheEnlargedPointersOutlineIsWholeAndItsShadowNoDarkBand) {
    ASSERT_TRUE(probe->setRootCursor(rimmedDisc()));
    auto tessivar = launch("scale");
    const auto grabs = jumpAndWatch(*session, *probe);
    ASSERT_GT(framesWithEffect(grabs), 0u) << "no effect was seen";
    expectCornersShowTheDesktop(grabs);
    expectWholeInEveryFrame(grabs, light, name("pointer-outline"));
    expectNoDarkPixelTouchesTheDesktop(grabs, name("pointer-shadow"));
}

INSTANTIATE_TEST_SUITE_P(Scales, LocatingEffectAtScale, ::testing::Values("1", "1.5", "2"), [](const auto& scale) {
    return std::string(scale.param) == "1.5" ? "OneAndAHalf" : std::string("Times") + scale.param;
});

// A busy machine may leave the program no time to run between the jump and the
// effect's first frame. The program is stopped for three times as long as the
// ring plays, right after it started the effect: once it runs again the ring
// is seen from its start, small, not skipped nor shown as its faded end. The
// server is held from the key press until the program stands still, so not a
// frame of the effect can reach the screen before.
TEST_F(LocatingEffectOnScreen, AProgramStarvedRightAfterTheJumpStillShowsTheRingFromItsStart) {
    auto tessivar = launch("ripple");
    tessivar::testing::XTestKeyboard keyboard(server.displayName());
    ASSERT_TRUE(keyboard.isReady());

    // The toolkit answers the first keys typed here with questions to the
    // server (typed under the hold, they kept the program from its jump): a
    // first jump, played to its end, gets them asked. The second lands where
    // the first did, the pointer's place on that display.
    const std::string effectOnTheSecondDisplay = "💥 触发定位动画，类型为: ripple，屏幕: 1";
    keyboard.tap({"Alt_L", "2"});
    ASSERT_TRUE(tessivar->waitForLine(effectOnTheSecondDisplay, 30s));
    ASSERT_GT(watchTheEffect(*probe).size(), 0u) << "no ring after the first jump";

    keyboard.press("Alt_L");
    keyboard.holdServer();
    keyboard.tap({"2"});
    const bool started =
        tessivar::testing::waitUntil([&] { return tessivar->countLines(effectOnTheSecondDisplay) == 2; }, 10s);
    tessivar->pause();
    keyboard.releaseServer();
    ASSERT_TRUE(started) << "the jump never started an effect";
    std::this_thread::sleep_for(1s);
    tessivar->resume();
    keyboard.release("Alt_L");

    const auto grabs = watchTheEffect(*probe);
    ASSERT_GT(framesWithEffect(grabs), 0u) << "no ring was seen";
    // The ring starts 16 points across (18 with its line), is about 56 across
    // half way through its 0.32 s and ends at 70, faded out. On a loaded machine
    // the watching client is late too (its first picture was seen 0.4 of the
    // way in beside 8 busy loops), so only the second half counts as skipped.
    EXPECT_LE(drawnWidth(grabs.front()), 56) << "the ring was first seen well into its animation";
    expectCornersShowTheDesktop(grabs);
}

// The compositor blends the overlay: the desktop shows around the picture and
// its soft edges and fade mix the pointer's red with the desktop.
TEST_F(LocatingEffectOnScreen, WithACompositorTheScaleEffectStaysTranslucent) {
    const std::uint32_t red = pointerColour();
    const auto compositor = startCompositor();
    ASSERT_TRUE(compositor);
    auto tessivar = launch("scale");

    const auto grabs = jumpAndWatch(*session, *probe);
    ASSERT_GT(framesWithEffect(grabs), 0u) << "no effect was seen";
    expectCornersShowTheDesktop(grabs);
    expectThePointerPictureAroundTheLandingPoint(grabs, red);
    // Which blended frames a grab catches is up to the machine's load (a busy
    // one showed only the unscaled, opaque ones), so the window is asked: one
    // with an alpha channel that nothing cut to shape is the compositor's to blend.
    const auto overlay = overlayWindow(server.displayName());
    ASSERT_TRUE(overlay.has_value()) << "no overlay window";
    EXPECT_EQ(overlay->depth, 32);
    EXPECT_FALSE(overlay->shaped) << "the overlay was cut to shape although a compositor runs";
}

// The pointers a jump lands on: the busy watch, which the pointer theme
// animates (what a window shows while its program loads), a pointer a program
// hid under the landing point (a video player, hiding while typing), and the
// theme's hand, which stands still.
enum class LandingPointer { busyWatch, hidden, hand };

// How far a picture reaches from its hot spot to each side, and the shares of
// its width left of it and of its height above it: the same whatever the scale
// it is drawn at.
struct Reach {
    int left = 0;
    int up = 0;
    int right = 0;
    int down = 0;

    double leftShare() const { return static_cast<double>(left) / std::max(1, left + right); }
    double upShare() const { return static_cast<double>(up) / std::max(1, up + down); }
    int area() const { return (left + right) * (up + down); }
    void take(int dx, int dy) {
        left = std::max(left, -dx);
        right = std::max(right, dx);
        up = std::max(up, -dy);
        down = std::max(down, dy);
    }
};

// Of the picture's pixels of at least half alpha: its body and outline.
Reach reachOf(const tessivar::testing::ArgbCursor& picture) {
    Reach reach;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if ((picture.pixels[static_cast<std::size_t>(y * picture.width + x)] >> 24) < 0x80) continue;
            reach.take(x - picture.hotX, y - picture.hotY);
        }
    }
    return reach;
}

// Of what an effect frame draws around the landing point.
Reach reachOnScreen(const ScreenGrab& grab) {
    Reach reach;
    for (int y = 0; y < grab.height; ++y) {
        for (int x = 0; x < grab.width; ++x) {
            if (grab.pixels[static_cast<std::size_t>(y * grab.width + x)] == kRootColour) continue;
            reach.take(grab.x + x - kLandingX, grab.y + y - kLandingY);
        }
    }
    return reach;
}

struct LocatingEffectOverEveryPointer : LocatingEffectOnScreen,
                                        ::testing::WithParamInterface<std::tuple<LandingPointer, bool>> {
    // The test's pointers and the program's come from one theme, at one size.
    void SetUp() override {
        setenv("XCURSOR_THEME", "Adwaita", 1);
        setenv("XCURSOR_SIZE", "24", 1);
        LocatingEffectOnScreen::SetUp();
    }
    void TearDown() override {
        unsetenv("XCURSOR_THEME");
        unsetenv("XCURSOR_SIZE");
    }

    // Puts the landing pointer under the landing point; answers the theme's
    // name of the picture the effect must show.
    std::string placeLandingPointer(LandingPointer pointer) {
        switch (pointer) {
        case LandingPointer::busyWatch:
            EXPECT_TRUE(probe->setRootThemeCursor("watch")) << "no pointer theme (scripts/install-deps.sh)";
            return "watch";
        case LandingPointer::hand:
            EXPECT_TRUE(probe->setRootThemeCursor("hand2")) << "no pointer theme (scripts/install-deps.sh)";
            return "hand2";
        case LandingPointer::hidden:
            // As programs hide it: one clear pixel.
            EXPECT_TRUE(probe->openWindow(kLandingX - 400, kLandingY - 400, 800, 800, kRootColour,
                                          tessivar::testing::ArgbCursor{1, 1, 0, 0, {0}}));
            return "left_ptr";
        }
        return {};
    }
};

// The pointer leaves a window of its own picture on the first display, so it
// changes picture as it lands, as it does between programs. Whatever it lands
// on, the effect shows a picture while the real pointer is hidden: the one
// the pointer has there (the watch from its first frame on), or the theme's
// arrow where it has none. The picture is told by its shape, read in the
// effect's largest frame: how much of it lies left of and above the landing
// point, against the same of the theme's own picture.
TEST_P(LocatingEffectOverEveryPointer, TheScaleEffectShowsThePointerItLandedOnOrTheThemesArrow) {
    const auto [landing, composited] = GetParam();
    const tessivar::testing::SolidCursor greenPointer{10, 16, 0, 0, 0x00ff00};
    ASSERT_TRUE(probe->openWindow(0, 0, 960, 1080, 0x808080, greenPointer));
    const auto move = session->xdotool("mousemove 480 540");
    ASSERT_TRUE(move.succeeded()) << move.output;
    ASSERT_TRUE(tessivar::testing::waitUntil([&] { return pointerColour() == greenPointer.rgb; }, 5s));
    const std::string expected = placeLandingPointer(landing);
    const auto picture = probe->themeCursorImage(expected);
    ASSERT_TRUE(picture.has_value()) << "the theme has no " << expected;
    const auto compositor = composited ? startCompositor() : nullptr;
    ASSERT_EQ(compositor != nullptr, composited);
    auto tessivar = launch("scale");

    const auto grabs = jumpAndWatch(*session, *probe);
    ASSERT_GT(framesWithEffect(grabs), 0u) << "the effect showed nothing";
    const auto largest = std::max_element(grabs.begin(), grabs.end(), [](const auto& a, const auto& b) {
        return reachOnScreen(a).area() < reachOnScreen(b).area();
    });
    const Reach shown = reachOnScreen(*largest);
    const Reach drawn = reachOf(*picture);
    const auto saved = [&] {
        return tessivar::testing::Screenshots::save(*largest, "landing-on-" + expected + ".png");
    };
    EXPECT_NEAR(shown.leftShare(), drawn.leftShare(), 0.1) << expected << "; saved as " << saved();
    EXPECT_NEAR(shown.upShare(), drawn.upShare(), 0.1) << expected << "; saved as " << saved();
    expectCornersShowTheDesktop(grabs);
}

std::string landingName(const ::testing::TestParamInfo<std::tuple<LandingPointer, bool>>& param) {
    const char* pointers[] = {"BusyWatch", "HiddenPointer", "Hand"};
    const bool composited = std::get<1>(param.param);
    return std::string(pointers[static_cast<int>(std::get<0>(param.param))]) +
           (composited ? "WithACompositor" : "WithoutOne");
}

INSTANTIATE_TEST_SUITE_P(Pointers, LocatingEffectOverEveryPointer,
                         ::testing::Combine(::testing::Values(LandingPointer::busyWatch, LandingPointer::hidden,
                                                              LandingPointer::hand),
                                            ::testing::Bool()),
                         landingName);

}  // namespace
