#pragma once
#include "Platform/Desktop/CursorImageSource.h"

#include <optional>

namespace platform {

class X11PointerWarp;

// The pointer picture through XFixes, asked on the connection the pointer is
// warped over. The server answers the requests of one connection in the order
// they were sent, so a picture read after a warp is the one shown where the
// warp put the pointer: asked on a connection of its own, the question could
// overtake the warp and bring back the picture the pointer had before it left.
// XFixes reports the pointer the server would show, also while it is hidden,
// so the picture can still be read after the locating effect has hidden it.
class X11CursorImageSource : public CursorImageSource {
public:
    explicit X11CursorImageSource(X11PointerWarp& pointer) : pointer_(pointer) {}

    // Opens the warp's connection unless done already and asks once for
    // XFixes; whether there is a picture to read.
    [[nodiscard]] bool connect();
    std::optional<CursorImage> currentCursorImage() override;

private:
    X11PointerWarp& pointer_;
    std::optional<bool> hasFixes_;
};

}  // namespace platform
