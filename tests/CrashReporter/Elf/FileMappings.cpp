/*
 * Finds where this process has mapped the page of a file that holds a given section: readelf
 * supplies the section's file offset, which is rounded down to its page, and each private
 * read-only mapping of that file at that offset in /proc/self/maps contributes its start address.
 */
#include "tests/CrashReporter/Elf/FileMappings.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/CrashReporter/Support/ReadelfAnswers.h"

namespace tessivar::testing {

std::vector<std::uint64_t> sectionPageMappings(const std::string& file, const std::string& section) {
    const auto placed = readelfSection(file, section);
    if (!placed) {
        ADD_FAILURE() << file << " has no " << section;
        return {};
    }
    // Rounds the offset down to a 4096-byte page; e.g. a section at offset 0x3a10 lies on the page
    // mapped from offset 0x3000.
    const std::uint64_t page = placed->offset & ~std::uint64_t{4095};
    std::vector<std::uint64_t> starts;
    std::ifstream maps("/proc/self/maps");
    // "start-end permissions offset device inode path", the path of a file
    // since removed followed by " (deleted)".
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, permissions, offset, device, inode, path;
        // std::ws then getline keeps a path that contains spaces whole; a line with no path gives
        // an empty one that matches no file.
        fields >> range >> permissions >> offset >> device >> inode >> std::ws;
        std::getline(fields, path);
        // A path with " (deleted)" appended no longer equals the file's path, so it does not
        // match.
        if (path == file && permissions == "r--p" && std::stoull(offset, nullptr, 16) == page)
            starts.push_back(std::stoull(range, nullptr, 16));
    }
    return starts;
}

}  // namespace tessivar::testing
