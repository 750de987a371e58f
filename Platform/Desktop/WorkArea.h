#pragma once
#include <vector>

#include "Platform/Desktop/Geometry.h"

namespace platform {

// The band along an edge of the whole desktop that a panel or dock keeps for
// itself, as the window system's desktop hints tell it: a width from that
// edge, over a stretch of the edge (first and last pixel, both included).
// Native pixels, origin at the top-left of the desktop, y down.
struct PanelStrut {
    double left = 0, right = 0, top = 0, bottom = 0;
    double leftStartY = 0, leftEndY = 0, rightStartY = 0, rightEndY = 0;
    double topStartX = 0, topEndX = 0, bottomStartX = 0, bottomEndX = 0;

    // A band along the whole of each edge, as panels that name no stretch keep.
    static PanelStrut alongWholeEdges(double left, double right, double top, double bottom, Size desktop);
};

// What the panels and docks leave of each display to the windows. Placing a
// window in it keeps the window off a panel, and a panel's icons visible,
// also where a window stays above the others.
class WorkArea {
public:
    virtual ~WorkArea() = default;

    // For each display (native pixels, top-left origin, y down), the part no
    // panel keeps; the display itself where none does, or where we cannot tell.
    virtual std::vector<Rect> visibleFrames(const std::vector<Rect>& displays) = 0;

    // The part of `display` that no band of `struts` covers, on a desktop of
    // size `desktop` (right and bottom bands count from its far edges). A band
    // that would leave nothing of the display is not taken.
    static Rect visibleFrame(const Rect& display, Size desktop, const std::vector<PanelStrut>& struts);
};

}  // namespace platform
