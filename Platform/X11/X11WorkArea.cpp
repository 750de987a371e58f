/*
 * Works out each display's visible frame under X11 from the bands that mapped clients reserve,
 * then hands those bands and the desktop's size to WorkArea::visibleFrame. Each call first asks
 * the server for the root's size. It then lists the clients, reads the strut of each mapped one
 * under an error trap, and cuts every display rectangle against that one set of struts. Nothing is
 * cached between calls. Without a display connection or a root geometry, the displays come back as
 * given.
 */
#include "Platform/X11/X11WorkArea.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>

#include "Platform/X11/Private/X11ErrorTrap.h"
#include "Platform/X11/Private/X11PropertyItems.h"

namespace platform {

namespace {

// A client list longer than this is not one a desktop has.
constexpr long kMostClients = 4096;
// _NET_WM_STRUT_PARTIAL holds twelve cardinals: the four edge widths, then a start and an end
// along each edge. _NET_WM_STRUT holds only the four widths.
constexpr long kPartialStrutItems = 12;
constexpr long kStrutItems = 4;

// The root's children stand in only when _NET_CLIENT_LIST reads empty, as it does where no manager
// keeps it. XQueryTree's array is copied before it is freed.
std::vector<Window> clients(Display* display) {
    const Window root = DefaultRootWindow(display);
    std::vector<Window> listed;
    for (std::uint32_t client : X11PropertyItems::read(display, root, "_NET_CLIENT_LIST", XA_WINDOW, kMostClients))
        listed.push_back(static_cast<Window>(client));
    if (!listed.empty()) return listed;
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count)) return {};
    listed.assign(children, children + count);
    if (children) XFree(children);
    return listed;
}

bool isMapped(Display* display, Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state != IsUnmapped;
}

std::optional<PanelStrut> strutOf(Display* display, Window window, Size desktop) {
    const auto partial =
        X11PropertyItems::read(display, window, "_NET_WM_STRUT_PARTIAL", XA_CARDINAL, kPartialStrutItems);
    // A partial strut of any other length is not used; the older property is read instead, and a
    // window with neither reserves nothing.
    if (partial.size() == kPartialStrutItems) {
        const auto at = [&](std::size_t index) { return static_cast<double>(partial[index]); };
        return PanelStrut{at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7), at(8), at(9), at(10), at(11)};
    }
    const auto whole = X11PropertyItems::read(display, window, "_NET_WM_STRUT", XA_CARDINAL, kStrutItems);
    if (whole.size() != kStrutItems) return std::nullopt;
    // The older form gives widths only, so each band runs along the desktop's whole edge, which is
    // why the desktop size is passed down.
    return PanelStrut::alongWholeEdges(static_cast<double>(whole[0]), static_cast<double>(whole[1]),
                                       static_cast<double>(whole[2]), static_cast<double>(whole[3]), desktop);
}

// A client that goes while it is read (a BadWindow) is left out.
std::vector<PanelStrut> struts(Display* display, Size desktop) {
    std::vector<PanelStrut> found;
    for (Window client : clients(display)) {
        std::optional<PanelStrut> strut;
        // The mapping check and the reads both run inside the trap, so a client destroyed after it
        // was listed yields an error code and is skipped.
        const int error = X11ErrorTrap::firstError(display, [&] {
            if (isMapped(display, client)) strut = strutOf(display, client, desktop);
        });
        if (error == 0 && strut) found.push_back(*strut);
    }
    return found;
}

// Asked of the server: Xlib's own record of the root's size misses the
// changes a RandR client other than Xlib made.
std::optional<Size> desktopSize(Display* display) {
    Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(display, DefaultRootWindow(display), &root, &x, &y, &width, &height, &border, &depth))
        return std::nullopt;
    return Size{static_cast<double>(width), static_cast<double>(height)};
}

}  // namespace

X11WorkArea::X11WorkArea(_XDisplay* display) : display_(display) {}

std::vector<Rect> X11WorkArea::visibleFrames(const std::vector<Rect>& displays) {
    // A null display or a failed geometry returns the rectangles untouched, with no band taken
    // off.
    if (!display_) return displays;
    const auto desktop = desktopSize(display_);
    if (!desktop) return displays;
    const auto reserved = struts(display_, *desktop);
    std::vector<Rect> visible;
    visible.reserve(displays.size());
    for (const auto& display : displays) visible.push_back(WorkArea::visibleFrame(display, *desktop, reserved));
    return visible;
}

}  // namespace platform
