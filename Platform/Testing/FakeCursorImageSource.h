#pragma once
#include <optional>

#include "Platform/Desktop/CursorImageSource.h"

namespace platform {

// Answers the pictures a test sets, and counts how often each was asked for.
class FakeCursorImageSource : public CursorImageSource {
public:
    std::optional<CursorImage> currentCursorImage() override {
        ++reads;
        return current;
    }
    std::optional<CursorImage> defaultCursorImage() override {
        ++themeArrowReads;
        return themeArrow;
    }

    std::optional<CursorImage> current;
    std::optional<CursorImage> themeArrow;
    int reads = 0;
    int themeArrowReads = 0;
};

}  // namespace platform
