/*
 * Reads a window property's 32-bit items into uint32 values. A failed request, a missing property
 * or a type or format mismatch all give an empty list, so callers treat absence and failure alike.
 */
#include "Platform/X11/Private/X11PropertyItems.h"

#include <X11/Xlib.h>

namespace platform::X11PropertyItems {

std::vector<std::uint32_t> read(Display* display, unsigned long window, const char* property, unsigned long type,
                                long most) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // With only_if_exists False the atom is created if the server lacks it, and the read then
    // finds no property.
    const Atom name = XInternAtom(display, property, False);
    if (XGetWindowProperty(display, window, name, 0, most, False, type, &actualType, &format, &count, &after, &data) !=
        Success) {
        return {};
    }
    std::vector<std::uint32_t> items;
    // Both type and format are checked before the buffer is read as longs.
    if (data && format == 32 && actualType == type) {
        // Xlib hands 32-bit items as longs, sign-extended: 0xFFFFFFFF comes as -1.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i) items.push_back(static_cast<std::uint32_t>(values[i] & 0xFFFFFFFFul));
    }
    // Freed whenever Xlib handed back a buffer, used or not.
    if (data) XFree(data);
    return items;
}

}  // namespace platform::X11PropertyItems
