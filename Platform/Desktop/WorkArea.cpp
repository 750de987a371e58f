/*
 * Works out what of a display the panels' bands leave free. For each band, keepOffBands pulls an
 * edge inwards when its stretch meets the display's span on that side, and visibleFrame applies
 * the bands one at a time in order.
 */
#include "Platform/Desktop/WorkArea.h"

#include <algorithm>

namespace platform {
namespace {

// The edges a display keeps, moved inwards band by band.
struct Edges {
    double left, top, right, bottom;
};

// Whether the stretch [first, last] (pixels, both included) meets [from, to).
bool meets(double first, double last, double from, double to) { return first < to && last >= from; }

// Left and top widths are taken as absolute coordinates, while right and bottom count back from
// the desktop's far edges: a 40-pixel right band on a 3840-wide desktop caps the right edge at
// 3800.
void keepOffBands(Edges& edges, const Rect& display, Size desktop, const PanelStrut& strut) {
    if (strut.left > 0 && meets(strut.leftStartY, strut.leftEndY, display.minY(), display.maxY()))
        edges.left = std::max(edges.left, strut.left);
    if (strut.right > 0 && meets(strut.rightStartY, strut.rightEndY, display.minY(), display.maxY()))
        edges.right = std::min(edges.right, desktop.width - strut.right);
    if (strut.top > 0 && meets(strut.topStartX, strut.topEndX, display.minX(), display.maxX()))
        edges.top = std::max(edges.top, strut.top);
    if (strut.bottom > 0 && meets(strut.bottomStartX, strut.bottomEndX, display.minX(), display.maxX()))
        edges.bottom = std::min(edges.bottom, desktop.height - strut.bottom);
}

}  // namespace

PanelStrut PanelStrut::alongWholeEdges(double left, double right, double top, double bottom, Size desktop) {
    const double lastX = desktop.width - 1;
    const double lastY = desktop.height - 1;
    // On a 1920 by 1080 desktop each stretch runs from pixel 0 to 1919 across or 1079 down.
    return {left, right, top, bottom, 0, lastY, 0, lastY, 0, lastX, 0, lastX};
}

Rect WorkArea::visibleFrame(const Rect& display, Size desktop, const std::vector<PanelStrut>& struts) {
    Edges edges{display.minX(), display.minY(), display.maxX(), display.maxY()};
    for (const auto& strut : struts) {
        Edges kept = edges;
        keepOffBands(kept, display, desktop, strut);
        // A band that would leave nothing is dropped whole, and the bands after it still apply.
        if (kept.left < kept.right && kept.top < kept.bottom) edges = kept;
    }
    return {{edges.left, edges.top}, {edges.right - edges.left, edges.bottom - edges.top}};
}

}  // namespace platform
