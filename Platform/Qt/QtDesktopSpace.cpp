/*
 * Converts between Qt's top-left logical points and the global space by mirroring about the
 * primary display's height. current() reads that height once and each value keeps it.
 */
#include "Platform/Qt/QtDesktopSpace.h"

#include <QGuiApplication>
#include <QScreen>

#include "Platform/Desktop/CoordinateSpace.h"
#include "Platform/Qt/Private/QtGeometry.h"

namespace platform {

QtDesktopSpace QtDesktopSpace::current() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    // The height is read now, so a value made earlier keeps the old height after the primary
    // display changes.
    return QtDesktopSpace(primary ? primary->geometry().height() : 0.0);
}

Point QtDesktopSpace::toGlobal(Point topLeft) const {
    return CoordinateSpace::topLeftToGlobal(topLeft, primaryHeight_);
}

Point QtDesktopSpace::toGlobal(const QPoint& topLeft) const { return toGlobal(QtGeometry::toPoint(topLeft)); }

Rect QtDesktopSpace::toGlobal(const QRect& topLeft) const {
    return CoordinateSpace::topLeftToGlobal(QtGeometry::toRect(topLeft), primaryHeight_);
}

// Rounded to whole points, so a frame set from a fractional global rect may not read back exactly
// through toGlobal.
QRect QtDesktopSpace::toTopLeft(const Rect& global) const {
    return QtGeometry::toRoundedQRect(CoordinateSpace::globalToTopLeft(global, primaryHeight_));
}

}  // namespace platform
