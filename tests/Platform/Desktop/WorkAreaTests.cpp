/*
 * Checks WorkArea::visibleFrame, which trims one display's frame by panel struts whose thickness
 * is measured from an edge of the whole desktop and whose stretch along that edge is inclusive at
 * both ends. Each case pairs a display and its struts with the frame that should remain, so new
 * cases are added to the table alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Desktop/WorkArea.h"

using namespace platform;

namespace {

// Two 1024 x 768 displays side by side and a taller one to their right, whose
// extra rows make the bottom edge of the desktop lie below the other two.
const Rect kLeft{{0, 0}, {1024, 768}};
const Rect kMiddle{{1024, 0}, {1024, 768}};
const Rect kTall{{2048, 0}, {1080, 1920}};
// The desktop spans all three displays, 1024 + 1024 + 1080 = 3128 wide, and is as tall as the tall
// display.
const Size kDesktop{3128, 1920};

// A bottom band's height counts up from the desktop's bottom edge at 1920, not from the display's
// own bottom.
PanelStrut bottomBand(double height, double firstX, double lastX) {
    return {.bottom = height, .bottomStartX = firstX, .bottomEndX = lastX};
}

// A left band's width counts in from the desktop's left edge at x = 0, so it only reaches a
// display that starts there.
PanelStrut leftBand(double width, double firstY, double lastY) {
    return {.left = width, .leftStartY = firstY, .leftEndY = lastY};
}

TEST(WorkArea, APanelKeepsItsBandOnlyOnTheDisplaysItsStretchMeets) {
    // A panel at the bottom of the left display: the desktop's bottom edge is
    // the tall display's, so the band is 1920 - 768 + 26 high.
    const PanelStrut leftPanel = bottomBand(1920 - 768 + 26, 0, 1023);
    // A 30-row band over the middle display's columns 1024 to 2047, which leaves it 768 - 30 = 738
    // rows.
    const PanelStrut topPanel{.top = 30, .topStartX = 1024, .topEndX = 2047};
    // Counted from the desktop's right edge at 3128, the dock starts at x 3064, so the tall
    // display keeps 3128 - 64 - 2048 = 1016 columns.
    const PanelStrut rightDock{.right = 64, .rightStartY = 100, .rightEndY = 900};
    const struct {
        std::string what;
        Rect display;
        std::vector<PanelStrut> struts;
        Rect visible;
    } cases[] = {
        {"no panels", kLeft, {}, kLeft},
        {"bottom panel on its display", kLeft, {leftPanel}, {{0, 0}, {1024, 742}}},
        {"bottom panel beside", kMiddle, {leftPanel}, kMiddle},
        {"a stretch ending on the first column of the next display",
         kMiddle,
         {bottomBand(1920 - 768 + 26, 0, 1024)},
         {{1024, 0}, {1024, 742}}},
        {"a stretch ending on the display's last column", kMiddle, {bottomBand(1920 - 768 + 26, 0, 1023)}, kMiddle},
        {"top panel on the middle display", kMiddle, {leftPanel, topPanel}, {{1024, 30}, {1024, 738}}},
        {"top panel beside", kLeft, {leftPanel, topPanel}, {{0, 0}, {1024, 742}}},
        {"right dock on the tall display", kTall, {rightDock}, {{2048, 0}, {1016, 1920}}},
        {"right dock's stretch below the display", kMiddle, {rightDock}, kMiddle},
        {"left panel", kLeft, {leftBand(48, 0, 767)}, {{48, 0}, {976, 768}}},
        {"left panel on a display that starts further right", kMiddle, {leftBand(48, 0, 767)}, kMiddle},
        {"bands from every edge",
         kLeft,
         {leftBand(48, 0, 767), bottomBand(1920 - 768 + 26, 0, 1023)},
         {{48, 0}, {976, 742}}},
        {"older hint: along whole edges",
         kMiddle,
         {PanelStrut::alongWholeEdges(0, 0, 30, 0, kDesktop)},
         {{1024, 30}, {1024, 738}}},
        {"a band that would take the whole display", kLeft, {bottomBand(1920, 0, 1023)}, kLeft},
    };
    for (const auto& c : cases) {
        const Rect visible = WorkArea::visibleFrame(c.display, kDesktop, c.struts);
        // The frame is printed in full so that a failing case shows which edge moved.
        EXPECT_EQ(visible, c.visible) << c.what << ": " << visible.minX() << "," << visible.minY() << " "
                                      << visible.size.width << "x" << visible.size.height;
    }
}

}  // namespace
