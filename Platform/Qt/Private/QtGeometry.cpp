/*
 * Converts between Qt's integer points and rectangles and the double-based Point and Rect,
 * rounding each coordinate and size separately toward Qt.
 */
#include "Platform/Qt/Private/QtGeometry.h"

#include <cmath>

namespace platform::QtGeometry {
namespace {

// Halves round away from zero: 2.5 gives 3, -2.5 gives -3.
int rounded(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

Point toPoint(const QPoint& point) { return {static_cast<double>(point.x()), static_cast<double>(point.y())}; }

Rect toRect(const QRect& rect) {
    return {toPoint(rect.topLeft()), {static_cast<double>(rect.width()), static_cast<double>(rect.height())}};
}

QPoint toRoundedQPoint(Point point) { return {rounded(point.x), rounded(point.y)}; }

QRect toRoundedQRect(const Rect& rect) {
    return {toRoundedQPoint(rect.origin), QSize(rounded(rect.size.width), rounded(rect.size.height))};
}

}  // namespace platform::QtGeometry
