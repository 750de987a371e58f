#pragma once
#include <string>
#include <vector>

#include "tests/support/TessivarProcess.h"

namespace tessivar::testing {

// The line the program logs before the displays it has after a change.
inline constexpr const char* kDisplaysChanged = "🔄 显示器已变化";

// The display list the program logged last, one "🖥️ 屏幕" line a display.
inline std::vector<std::string> lastDisplayList(const TessivarProcess& tessivar) {
    std::vector<std::string> list;
    for (const auto& line : tessivar.lines()) {
        if (line.find(kDisplaysChanged) != std::string::npos) list.clear();
        if (line.find("🖥️ 屏幕 ") != std::string::npos) list.push_back(line.substr(line.find("屏幕 ")));
    }
    return list;
}

}  // namespace tessivar::testing
