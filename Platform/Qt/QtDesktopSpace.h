#pragma once
#include <QPoint>
#include <QRect>

#include "Platform/Desktop/Geometry.h"

namespace platform {

// Between Qt's top-left virtual desktop (logical points, y down, origin at the
// top-left of the primary display) and the global space (y up, origin at the
// bottom-left of the primary display), which mirror each other about the
// primary display's height. The Qt backend and the windows built on Qt change
// between the two here and nowhere else.
class QtDesktopSpace {
public:
    // About the primary display as Qt has it now; about 0 without displays.
    static QtDesktopSpace current();
    explicit QtDesktopSpace(double primaryHeight) : primaryHeight_(primaryHeight) {}

    Point toGlobal(Point topLeft) const;
    Point toGlobal(const QPoint& topLeft) const;
    Rect toGlobal(const QRect& topLeft) const;
    // On whole points, as Qt places windows.
    QRect toTopLeft(const Rect& global) const;

private:
    double primaryHeight_;
};

}  // namespace platform
