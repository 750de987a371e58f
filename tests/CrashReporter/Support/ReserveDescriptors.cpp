/*
 * Lists /proc/self/fd and reads where each descriptor's link points; a descriptor counts when its
 * target starts with the reserve's memory-file name.
 */
#include "tests/CrashReporter/Support/ReserveDescriptors.h"

#include <filesystem>
#include <string>

namespace tessivar::testing {

std::vector<int> reserveDescriptors() {
    std::vector<int> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // A descriptor closed after the listing gives an empty target here instead of a throw, so
        // it is skipped.
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry.path(), unreadable).string().starts_with("/memfd:zzcrash-reserve"))
            found.push_back(std::stoi(entry.path().filename()));
    }
    return found;
}

}  // namespace tessivar::testing
