/*
 * Hands the landing picture to `found` at once when the first reading shows something or there is
 * none. Otherwise a repeating main-queue timer reads the picture again.
 */
#include "Tessivar/Effects/PointerPictureWait.h"

#include "Platform/Foundation/MainQueue.h"

namespace tessivar {

void PointerPictureWait::await(Found found) {
    cancel();
    auto first = source_ ? source_->currentCursorImage() : std::nullopt;
    if (!first || first->showsSomething()) {
        found(std::move(first));
        return;
    }
    asking_ = queue_.scheduleRepeating(
        kAskInterval, [source = source_, found = std::move(found), asked = 0](platform::RepeatingTimer& timer) mutable {
            auto picture = source->currentCursorImage();
            const bool shown = picture && picture->showsSomething();
            // A missing reading ends the wait at once. A blank one repeats until the 25th ask,
            // about 0.1 s.
            if (picture && !shown && ++asked < kMostAsks) return;
            timer.invalidate();
            found(shown ? std::move(picture) : std::nullopt);
        });
}

void PointerPictureWait::cancel() {
    if (asking_) asking_->invalidate();
    asking_.reset();
}

}  // namespace tessivar
