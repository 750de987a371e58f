#include "Platform/Qt/QtWorkArea.h"

#include <QScreen>
#include <cmath>

#include "Platform/Desktop/CoordinateSpace.h"
#include "Platform/Desktop/WorkArea.h"
#include "Platform/Qt/Private/QtGeometry.h"

namespace platform::QtWorkArea {
namespace {

// Rounded inwards, so that a window placed in it never covers a pixel of a panel.
QRect wholePointsWithin(Point topLeft, Point bottomRight) {
    const QPoint first(static_cast<int>(std::ceil(topLeft.x)), static_cast<int>(std::ceil(topLeft.y)));
    const QPoint beyond(static_cast<int>(std::floor(bottomRight.x)), static_cast<int>(std::floor(bottomRight.y)));
    return {first, QSize(beyond.x() - first.x(), beyond.y() - first.y())};
}

}  // namespace

// Qt scales a display about its top-left corner, which is the same point in
// logical and native coordinates.
QRect available(const QScreen& screen, WorkArea* workArea) {
    const QRect qtAvailable = screen.availableGeometry();
    if (!workArea) return qtAvailable;
    const QRect geometry = screen.geometry();
    const Point origin = QtGeometry::toPoint(geometry.topLeft());
    const double ratio = screen.devicePixelRatio();
    const Rect native{origin, {geometry.width() * ratio, geometry.height() * ratio}};
    const auto frames = workArea->visibleFrames({native});
    if (frames.size() != 1) return qtAvailable;
    const Rect& visible = frames.front();
    const QRect kept =
        wholePointsWithin(CoordinateSpace::nativeToTopLeft(visible.origin, origin, ratio),
                          CoordinateSpace::nativeToTopLeft({visible.maxX(), visible.maxY()}, origin, ratio));
    return kept.intersected(qtAvailable);
}

}  // namespace platform::QtWorkArea
