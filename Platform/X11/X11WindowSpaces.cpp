/*
 * Reads and changes which EWMH desktop a window is on, and asks the window manager to activate a
 * window, over one Xlib display given at construction. With a null display the changing methods do
 * nothing and isOnCurrentDesktop answers true. Reads and changes that touch the window itself run
 * inside an X11ErrorTrap, since the window may be gone; the root's current desktop is read outside
 * it. Changing a mapped window's desktop and activating both end in askManager, which sends the
 * root a client message.
 */
#include "Platform/X11/X11WindowSpaces.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>

#include "Platform/X11/Private/X11ErrorTrap.h"
#include "Platform/X11/Private/X11PropertyItems.h"

namespace platform {

namespace {

constexpr unsigned long kAllDesktops = 0xFFFFFFFF;
// The source of an activation: a pager, that is the user's own choice, which
// managers obey without their focus-stealing rules.
constexpr long kSourcePager = 2;

// Exactly one CARDINAL item or nothing, so a missing or malformed property reads as unknown.
std::optional<unsigned long> desktopProperty(Display* display, Window window, const char* property) {
    const auto items = X11PropertyItems::read(display, window, property, XA_CARDINAL, 1);
    if (items.size() != 1) return std::nullopt;
    return items.front();
}

std::optional<unsigned long> currentDesktop(Display* display) {
    return desktopProperty(display, DefaultRootWindow(display), "_NET_CURRENT_DESKTOP");
}

bool isMapped(Display* display, Window window) {
    XWindowAttributes attributes{};
    // A failed attribute read counts as unmapped, so putOnDesktop then writes the property itself.
    if (!XGetWindowAttributes(display, window, &attributes)) return false;
    return attributes.map_state != IsUnmapped;
}

}  // namespace

X11WindowSpaces::X11WindowSpaces(_XDisplay* display) : display_(display) {}

bool X11WindowSpaces::isOnCurrentDesktop(NativeWindowId window) {
    if (!display_) return true;
    const auto current = currentDesktop(display_);
    std::optional<unsigned long> desktop;
    X11ErrorTrap::firstError(
        display_, [&] { desktop = desktopProperty(display_, static_cast<Window>(window), "_NET_WM_DESKTOP"); });
    // Unknown on either side counts as on the current desktop. Otherwise, with the current desktop
    // 2, a window on 2 or on all desktops is on it, and one on 0 is not.
    return !current || !desktop || *desktop == *current || *desktop == kAllDesktops;
}

void X11WindowSpaces::moveToCurrentDesktop(NativeWindowId window) {
    if (!display_) return;
    // No current desktop: no manager that knows desktops, nothing to move to.
    if (const auto desktop = currentDesktop(display_)) putOnDesktop(window, *desktop);
}

void X11WindowSpaces::showOnAllDesktops(NativeWindowId window) {
    if (!display_) return;
    putOnDesktop(window, kAllDesktops);
}

// A window not mapped yet says where it goes; the manager owns the property
// of one it manages, and is asked.
void X11WindowSpaces::putOnDesktop(NativeWindowId window, unsigned long desktop) {
    const auto id = static_cast<Window>(window);
    X11ErrorTrap::firstError(display_, [&] {
        // A mapped window's property is the manager's, so a change is asked of it instead of
        // written.
        if (isMapped(display_, id)) return askManager(window, "_NET_WM_DESKTOP", static_cast<long>(desktop), 1);
        const unsigned long value = desktop;
        // Held as an unsigned long because Xlib takes format-32 data as longs.
        XChangeProperty(display_, id, XInternAtom(display_, "_NET_WM_DESKTOP", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&value), 1);
    });
}

void X11WindowSpaces::activate(NativeWindowId window) {
    if (!display_) return;
    X11ErrorTrap::firstError(display_, [&] { askManager(window, "_NET_ACTIVE_WINDOW", kSourcePager, CurrentTime); });
}

void X11WindowSpaces::askManager(NativeWindowId window, const char* message, long first, long second) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(window);
    event.xclient.message_type = XInternAtom(display_, message, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = second;
    // Sent to the root with the substructure masks, as EWMH has it, so the window manager receives
    // the request rather than the window itself.
    XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

}  // namespace platform
