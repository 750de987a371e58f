#pragma once
#include <vector>

namespace tessivar::testing {

// The descriptors of this process open on the reporter's reserve, by the name
// of the memory file each is open on (/proc/self/fd).
std::vector<int> reserveDescriptors();

}  // namespace tessivar::testing
