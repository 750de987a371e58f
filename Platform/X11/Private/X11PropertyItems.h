#pragma once
#include <cstdint>
#include <vector>

struct _XDisplay;

namespace platform::X11PropertyItems {

// Up to `most` items of a window's 32-bit property of type `type` (CARDINAL,
// WINDOW, ...); none when the window lacks the property or holds it with
// another type or format. A window that is gone raises an error on `display`:
// callers that cannot rule that out read inside an X11ErrorTrap.
std::vector<std::uint32_t> read(_XDisplay* display, unsigned long window, const char* property, unsigned long type,
                                long most);

}  // namespace platform::X11PropertyItems
