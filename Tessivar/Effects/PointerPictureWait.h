#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "Platform/Desktop/CursorImageSource.h"

namespace platform {
class MainQueue;
class RepeatingTimer;
}  // namespace platform

namespace tessivar {

// The pointer's picture where a jump landed, once the window system shows one.
// Right after the move it may show nothing: a program that hid the pointer
// there gives a picture all transparent, and an animated pointer (the busy
// watch) reads as one transparent pixel until its first frame is up, a frame's
// time later. So the picture is asked again on the main queue, never waited
// for in a call, until it shows something or a bound has passed. Main thread
// only.
class PointerPictureWait {
public:
    // Asked every 4 ms for at most 0.1 s: long past the first frame of the
    // pointer themes' animations (16 to 30 ms), short beside the effect.
    static constexpr double kAskInterval = 0.004;
    static constexpr int kMostAsks = 25;

    using Found = std::function<void(std::optional<platform::CursorImage>)>;

    // Without a source there is never a picture.
    PointerPictureWait(platform::CursorImageSource* source, platform::MainQueue& queue)
        : source_(source), queue_(queue) {}
    ~PointerPictureWait() { cancel(); }
    PointerPictureWait(const PointerPictureWait&) = delete;
    PointerPictureWait& operator=(const PointerPictureWait&) = delete;

    // Calls `found` with the picture once it shows something, within this
    // call when it does already; with none when the window system tells
    // nothing or the picture still shows nothing at the bound. A wait still
    // going on is dropped.
    void await(Found found);
    // Drops the wait going on, if any: its `found` is never called.
    void cancel();

private:
    platform::CursorImageSource* source_;
    platform::MainQueue& queue_;
    std::shared_ptr<platform::RepeatingTimer> asking_;
};

}  // namespace tessivar
