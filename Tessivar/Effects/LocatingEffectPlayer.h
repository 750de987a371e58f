#pragma once
#include <memory>
#include <optional>

#include "Platform/Desktop/CursorImageSource.h"
#include "Platform/Desktop/Geometry.h"
#include "Tessivar/Effects/LocatingEffect.h"
#include "Tessivar/Effects/PointerPictureWait.h"

namespace platform {
class Desktop;
class MainQueue;
class OverlayWindow;
class RepeatingTimer;
class UserDefaults;
}  // namespace platform

namespace tessivar {

class CursorHidingEpisode;
class OverlayPresenter;

// Plays the configured locating effect in an overlay centred on where the
// pointer landed and takes the overlay away once the effect has played to its
// end, or at its time limit. Effects that overlap (quick successive jumps) are
// independent; the cursor-scale effect follows the pointer while it plays.
// The cursor-scale effect starts once the pointer's picture where it landed
// shows something (see PointerPictureWait), and only then hides the real
// pointer: an effect with nothing to show never stands in for it. Main thread
// only.
class LocatingEffectPlayer {
public:
    struct Services {
        platform::UserDefaults& defaults;
        platform::Desktop& desktop;
        platform::MainQueue& mainQueue;
        OverlayPresenter& overlays;
        CursorHidingEpisode& cursorHiding;
        // The pointer's picture; without it the cursor-scale effect enlarges an arrow.
        platform::CursorImageSource* pointerPictures = nullptr;
    };

    explicit LocatingEffectPlayer(Services services)
        : services_(services), landingPicture_(services.pointerPictures, services.mainQueue) {}

    // `screenIndex` picks the display whose pixel density the effect is drawn
    // for; `globalPoint` is the landing point in global coordinates.
    void show(int screenIndex, platform::Point globalPoint);

private:
    void play(LocatingEffect effect, int screenIndex, platform::Point globalPoint,
              const std::optional<platform::CursorImage>& pointer);
    double backingScaleFor(int screenIndex) const;
    std::shared_ptr<platform::RepeatingTimer> follow(const std::shared_ptr<platform::OverlayWindow>& window);

    Services services_;
    PointerPictureWait landingPicture_;
};

}  // namespace tessivar
