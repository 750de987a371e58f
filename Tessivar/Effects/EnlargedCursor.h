#pragma once
#include <QImage>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "Platform/Desktop/CursorImageSource.h"
#include "Platform/Desktop/Geometry.h"

namespace platform {
class CursorImageSource;
}

namespace tessivar {

// A pointer picture drawn three times larger for one display's backing scale:
// the cursor-scale effect shows it shrunk to the pointer's own size and grows
// it back.
struct EnlargedCursor {
    static constexpr double kEnlargement = 3;

    QImage image;             // device pixel ratio set, so it measures size * kEnlargement in points
    QImage withoutShadow;     // the same for a window no compositor blends (see leftWithoutShadow)
    platform::Size size;      // the pointer's own size in points
    platform::Point hotSpot;  // from the pointer's top-left corner, in points
    std::string look;         // tells pictures apart: the pointer's serial, the theme's or the drawn arrow, the scale

    // The window system's pointer picture; device pixels become points at `backingScale`.
    static EnlargedCursor fromCursorImage(const platform::CursorImage& cursor, double backingScale);
    // The pointer theme's arrow, for a landing point whose pointer shows nothing.
    static EnlargedCursor fromThemeArrow(const platform::CursorImage& arrow, double backingScale);
    // The drawn arrow, for when there is no picture to enlarge at all.
    static EnlargedCursor drawnArrow(double backingScale);

    // Pointer themes draw a soft shadow under the pointer: black, from nearly
    // clear to under half of full alpha. Without a compositor a pixel is shown
    // opaque or not at all, and the shadow would be a solid dark band around
    // the pointer, where the real pointer (blended by the server) barely
    // darkens the desktop. So a pixel under half alpha whose colour is dark is
    // cleared; a light one is the soft outer edge of the pointer's outline and
    // stays, so the outline stays whole.
    static QImage leftWithoutShadow(const QImage& enlarged);
};

// The enlarged pointer of the cursor-scale effect. The smooth enlargement is
// redone only when the picture or the display's backing scale changed, one
// picture kept per backing scale.
class EnlargedCursorCache {
public:
    // The theme's arrow is asked of `themeArrows` once, the first time a
    // landing point's pointer shows nothing; without it, or without a theme,
    // the drawn arrow stands in.
    explicit EnlargedCursorCache(platform::CursorImageSource* themeArrows) : themeArrows_(themeArrows) {}

    // `pointer` enlarged for the display; the arrow when it is absent or shows nothing.
    EnlargedCursor current(const std::optional<platform::CursorImage>& pointer, double backingScale);

private:
    struct Entry {
        std::optional<std::uint64_t> serial;  // none: an arrow
        EnlargedCursor cursor;
    };

    EnlargedCursor arrow(double backingScale);

    platform::CursorImageSource* themeArrows_;
    std::optional<std::optional<platform::CursorImage>> themeArrow_;  // once asked
    std::map<double, Entry> entries_;
};

}  // namespace tessivar
