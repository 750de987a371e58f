#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Desktop/Geometry.h"

namespace platform {

using DisplayID = std::uint32_t;

// One display as the desktop reports it, in system order (primary first).
struct Screen {
    std::optional<DisplayID> displayID;  // absent when the system gives none
    std::string localizedName;
    // Global coordinates as the pointer and windows use them. A window system
    // that scales each display about its top-left corner keeps that corner
    // where its pixels are (Qt does): at a scale other than 1 the origin is
    // then in pixels, the size in points.
    Rect frame;
    double backingScaleFactor = 1.0;
    // The same display in points only, its origin scaled as its size is: the
    // displays as people read them, side by side as they are arranged.
    Rect pointFrame;
};

}  // namespace platform
