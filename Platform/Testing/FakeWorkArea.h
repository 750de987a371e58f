#pragma once
#include <algorithm>
#include <vector>

#include "Platform/Desktop/WorkArea.h"

namespace platform {

// A work area whose windows' part a test sets: every display cut to `area`, as
// a window manager's single work area is.
class FakeWorkArea : public WorkArea {
public:
    explicit FakeWorkArea(Rect workArea) : area(workArea) {}

    std::vector<Rect> visibleFrames(const std::vector<Rect>& displays) override {
        std::vector<Rect> visible;
        for (const auto& display : displays) {
            const double left = std::max(display.minX(), area.minX());
            const double top = std::max(display.minY(), area.minY());
            const double right = std::min(display.maxX(), area.maxX());
            const double bottom = std::min(display.maxY(), area.maxY());
            visible.push_back(right > left && bottom > top ? Rect{{left, top}, {right - left, bottom - top}} : display);
        }
        return visible;
    }

    Rect area;
};

}  // namespace platform
