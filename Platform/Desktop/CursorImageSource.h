#pragma once
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/Desktop/Geometry.h"

namespace platform {

// The pointer's picture as the window system shows it, in device pixels.
struct CursorImage {
    int width = 0;
    int height = 0;
    Point hotSpot;                      // from the image's top-left corner, in pixels
    std::uint64_t serial = 0;           // changes whenever the pointer's picture changes
    std::vector<std::uint32_t> pixels;  // premultiplied 0xAARRGGBB, row by row

    // Whether it has as many pixels as its size says and any of them can be
    // seen. A pointer a program hid (a video player, hiding while typing) is a
    // picture all transparent; an animated pointer reads as one transparent
    // pixel until its first frame is up.
    bool showsSomething() const {
        if (width <= 0 || height <= 0) return false;
        if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return false;
        return std::any_of(pixels.begin(), pixels.end(), [](std::uint32_t pixel) { return (pixel >> 24) != 0; });
    }
};

// The current pointer picture, whichever application set it.
class CursorImageSource {
public:
    virtual ~CursorImageSource() = default;

    // Absent when the window system does not tell; callers draw a pointer of their own.
    // Read after a pointer move, it is the picture where the pointer landed.
    virtual std::optional<CursorImage> currentCursorImage() = 0;
    // The ordinary arrow of the user's pointer theme, at the size the theme is
    // shown in, read anew on each call; absent when no theme has one.
    virtual std::optional<CursorImage> defaultCursorImage() = 0;
};

}  // namespace platform
