#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tessivar::testing {

// Where this process maps the page of `file` that holds its `section` (where
// readelf places it), read-only and private as a section mapped for reading
// is, as /proc/self/maps lists it: the start of each such mapping. A file
// without the section adds a failure.
std::vector<std::uint64_t> sectionPageMappings(const std::string& file, const std::string& section);

}  // namespace tessivar::testing
