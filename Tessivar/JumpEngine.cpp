/*
 * Moves the pointer to the next display or to a display by index. Each jump reads the display list
 * once, records where the pointer leaves (when position memory is on), and picks a landing point:
 * a remembered display-local point pulled inside the display, or the display's centre. It then
 * warps the pointer and, when the effect is enabled, plays it at the landing point converted back
 * to global coordinates. A HeldLog built at the start of a jump buffers its log lines. They are
 * written right after the warp, or by the HeldLog's destructor when the jump returns before
 * warping.
 */
#include "Tessivar/JumpEngine.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

#include "Platform/Desktop/CoordinateSpace.h"
#include "Platform/Desktop/Desktop.h"
#include "Platform/Foundation/NumberFormat.h"
#include "Tessivar/AppDefaults.h"
#include "Tessivar/AppLog.h"
#include "Tessivar/CursorHidingEpisode.h"
#include "Tessivar/Effects/LocatingEffectPlayer.h"

namespace tessivar {

using platform::formatDouble;
using platform::CoordinateSpace::globalToLocal;
using platform::CoordinateSpace::localToGlobal;

namespace {
// A jump logs up to five lines: each is made with one allocation, not one a piece.
std::string joined(std::initializer_list<std::string_view> parts) {
    // Sizes are summed first so one reserve covers the whole text: parts of lengths 1, 3, 2, 1 and
    // 1 give one buffer of 8.
    std::size_t size = 0;
    for (const auto part : parts) size += part.size();
    std::string text;
    text.reserve(size);
    for (const auto part : parts) text.append(part);
    return text;
}

std::string pointText(platform::Point p) { return joined({"(", formatDouble(p.x), ", ", formatDouble(p.y), ")"}); }

// The centre is display-local, measured from 0,0 and not from bounds.origin: 1920 by 1080 gives
// (960, 540).
platform::Point centreOf(const platform::Rect& bounds) { return {bounds.size.width * 0.5, bounds.size.height * 0.5}; }

// A display that shrank since a point was remembered on it must not send the
// pointer on to its neighbour: the point is pulled onto its last pixel.
platform::Point clampedInto(platform::Point local, const platform::Rect& bounds) {
    // The upper limit is the last pixel, and the max with 0 keeps the range valid for an empty
    // extent: x 2500 on a display now 1920 wide becomes 1919, and on width 0 becomes 0.
    const auto clamp = [](double value, double extent) { return std::clamp(value, 0.0, std::max(0.0, extent - 1)); };
    return {clamp(local.x, bounds.size.width), clamp(local.y, bounds.size.height)};
}
}  // namespace

// The first match wins where frames overlap. A point on no frame, such as one in a gap between
// displays, yields nullopt.
std::optional<std::size_t> screenIndexContaining(const std::vector<platform::Screen>& screens, platform::Point point) {
    for (std::size_t i = 0; i < screens.size(); ++i) {
        if (platform::CoordinateSpace::contains(screens[i].frame, point)) return i;
    }
    return std::nullopt;
}

// Holds the lines of one jump from its start until its warp, and lets go of
// them whichever way the jump ends.
class JumpEngine::HeldLog {
public:
    // From here every log() call goes to the buffer. The destructor flushes lines still held when
    // the jump returns early, for example on an out-of-range index.
    explicit HeldLog(JumpEngine& engine) : engine_(engine) { engine_.holdingLines_ = true; }
    ~HeldLog() { engine_.writeHeldLines(); }
    HeldLog(const HeldLog&) = delete;
    HeldLog& operator=(const HeldLog&) = delete;

private:
    JumpEngine& engine_;
};

void JumpEngine::log(std::string line) {
    if (!holdingLines_) {
        appLog(line);
        return;
    }
    heldLines_.push_back(std::move(line));
}

// The flag is cleared first, so lines logged after the warp are written at once instead of being
// held again.
void JumpEngine::writeHeldLines() {
    holdingLines_ = false;
    appLog(heldLines_);
    heldLines_.clear();
}

bool JumpEngine::rememberLastPosition() const { return AppDefaults::rememberLastPositionEnabled(services_.defaults); }
bool JumpEngine::effectEnabled() const { return AppDefaults::isLocatingEffectEnabled(services_.defaults); }

void JumpEngine::recordCurrentPosition() { recordCurrentPosition(services_.desktop.screens()); }

// The pointer is read only while there is something to remember.
void JumpEngine::recordCurrentPosition(const Screens& screens) {
    if (rememberLastPosition()) recordPosition(screens, services_.desktop.mouseLocation());
}

// A point on no screen, or on a screen without a display ID, is not remembered. A later point on
// the same display replaces the earlier one, and points are kept in local coordinates.
void JumpEngine::recordPosition(const Screens& screens, platform::Point mouse) {
    const auto index = screenIndexContaining(screens, mouse);
    if (!index) return;
    const auto& screen = screens[*index];
    if (!screen.displayID) return;
    const auto local = globalToLocal(mouse, screen.frame);
    lastCoordinates_[*screen.displayID] = local;
    log(joined({"💾 记录屏幕 ", screen.localizedName, " 的光标历史位置: ", pointText(local)}));
}

// Bounds are read fresh at every jump. While memory is off, remembered points are skipped but
// kept.
platform::Point JumpEngine::landingPoint(const platform::Screen& screen, platform::DisplayID display) {
    const auto bounds = services_.desktop.displayBounds(display);
    const auto remembered = lastCoordinates_.find(display);
    if (rememberLastPosition() && remembered != lastCoordinates_.end()) {
        const auto point = clampedInto(remembered->second, bounds);
        log(joined({"↩️ 恢复屏幕 ", screen.localizedName, " 的历史光标位置: ", pointText(point)}));
        return point;
    }
    return centreOf(bounds);
}

// Held lines are written only after moveCursor returns, so the warp does not wait behind them. On
// failure the hidden pointer is restored before anything else is logged.
bool JumpEngine::move(platform::DisplayID display, platform::Point local, bool logRefusal) {
    const auto error = services_.desktop.moveCursor(display, local);
    writeHeldLines();
    if (error == platform::kCursorMoveSuccess) return true;
    services_.cursorHiding.restore();
    if (logRefusal) log("✗ 瞬间移动失败: " + std::to_string(error));
    return false;
}

void JumpEngine::playEffect(int index, platform::Point local, const platform::Rect& frame) {
    if (effectEnabled()) services_.effects.show(index, localToGlobal(local, frame));
}

// One read of the displays serves the whole jump, so an unplugged display can
// never be indexed past the end of a list that shrank meanwhile.
JumpEngine::Screens JumpEngine::readScreens() {
    auto screens = services_.desktop.screens();
    lastDisplayCount_ = static_cast<int>(screens.size());
    return screens;
}

// With 3 displays, index 3 logs range [0, 2]. The leaving position is recorded only after the
// index is accepted.
bool JumpEngine::jumpToScreen(int index) {
    const HeldLog held(*this);
    const auto screens = readScreens();
    const auto count = static_cast<int>(screens.size());
    if (index < 0 || index >= count) {
        log("⚠️ 屏幕索引 " + std::to_string(index) + " 超出范围 [0, " + std::to_string(count - 1) + "]");
        return false;
    }
    recordCurrentPosition(screens);
    const auto& target = screens[static_cast<std::size_t>(index)];
    if (!target.displayID) {
        log("✗ 无法获取屏幕 " + std::to_string(index) + " 的 DisplayID");
        return false;
    }
    const auto point = landingPoint(target, *target.displayID);
    log(joined({"🎯 瞬间移动到屏幕 ", std::to_string(index), ": ", target.localizedName}));
    log(joined({"   本地坐标: ", pointText(point)}));
    if (!move(*target.displayID, point, false)) return false;
    log("✨ 移动成功！");
    playEffect(index, point, target.frame);
    return true;
}

// The line is logged before the empty-list check, so it appears even when nothing moves. The
// effect is shown at the frame's global midpoint with index 0.
bool JumpEngine::moveToCentreOfOnlyScreen(const Screens& screens) {
    log("🖥️ 只有一个显示器，自适应将鼠标瞬间移动到当前屏幕几何中心");
    if (screens.empty() || !screens[0].displayID) return false;
    const auto display = *screens[0].displayID;
    if (!move(display, centreOf(services_.desktop.displayBounds(display)), false)) return false;
    const auto& frame = screens[0].frame;
    if (effectEnabled()) services_.effects.show(0, {frame.midX(), frame.midY()});
    return true;
}

bool JumpEngine::jumpToNextScreen() {
    const HeldLog held(*this);
    const auto screens = readScreens();
    // This covers zero displays too, which makes moveToCentreOfOnlyScreen return false.
    if (screens.size() < 2) return moveToCentreOfOnlyScreen(screens);

    // One read of the pointer both records where it leaves and finds the display it is on.
    const auto mouse = services_.desktop.mouseLocation();
    if (rememberLastPosition()) recordPosition(screens, mouse);
    const auto current = screenIndexContaining(screens, mouse);
    if (!current) {
        log("✗ 无法确定当前鼠标所在屏幕");
        return false;
    }
    log("🖥️  当前屏幕: " + screens[*current].localizedName + " [索引: " + std::to_string(*current) + "]");
    // Indices wrap around: on display 2 of 3 the next is (2 + 1) % 3 = 0.
    const std::size_t next = (*current + 1) % screens.size();
    const auto& target = screens[next];
    log("🎯 目标屏幕: " + target.localizedName + " [索引: " + std::to_string(next) + "]");
    // A target without a display ID ends the jump quietly, after its position was already
    // recorded.
    if (!target.displayID) return false;
    const auto point = landingPoint(target, *target.displayID);
    if (!move(*target.displayID, point, true)) return false;
    log("✨ 鼠标已瞬间移动到下一个屏幕！");
    playEffect(static_cast<int>(next), point, target.frame);
    return true;
}

}  // namespace tessivar
