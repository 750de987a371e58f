#pragma once
#include "Platform/Desktop/CursorImageSource.h"

#include <optional>

#include "Platform/X11/X11LazyDisplay.h"

namespace platform {

class X11PointerWarp;

// The pointer picture through XFixes, asked on the connection the pointer is
// warped over. The server answers the requests of one connection in the order
// they were sent, so a picture read after a warp is the one shown where the
// warp put the pointer: asked on a connection of its own, the question could
// overtake the warp and bring back the picture the pointer had before it left.
// XFixes reports the pointer the server would show, also while it is hidden,
// so the picture can still be read after the locating effect has hidden it.
//
// The theme's arrow is loaded as X clients load their pointers (libXcursor):
// the theme and size of XCURSOR_THEME and XCURSOR_SIZE, else of the server's
// Xcursor resources, else the size from the screen's density. The resources
// come with an Xlib connection, opened the first time the arrow is wanted.
class X11CursorImageSource : public CursorImageSource {
public:
    explicit X11CursorImageSource(X11PointerWarp& pointer);

    // Opens the warp's connection unless done already and asks once for
    // XFixes; whether there is a picture to read.
    [[nodiscard]] bool connect();
    std::optional<CursorImage> currentCursorImage() override;
    std::optional<CursorImage> defaultCursorImage() override;

private:
    X11PointerWarp& pointer_;
    std::optional<bool> hasFixes_;
    X11LazyDisplay themeSettings_;
};

}  // namespace platform
