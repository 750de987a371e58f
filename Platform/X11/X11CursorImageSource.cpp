/*
 * Reads the pointer's current picture over XFixes on the warp's own xcb connection, and the
 * theme's arrow through libXcursor on a separate, lazily opened Xlib connection. connect() decides
 * once whether XFixes is usable and caches the answer, and currentCursorImage depends on it. Both
 * readers copy the pixels into a CursorImage and free the library's buffers before returning.
 */
#include "Platform/X11/X11CursorImageSource.h"

#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "Platform/X11/X11PointerWarp.h"

namespace platform {
namespace {

// xcb replies are malloc'd and released with free; this deleter lets a Reply own one.
struct ReplyFree {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, ReplyFree>;

// The server takes XFixes requests only from a client that has said which
// version it speaks; the picture's request needs the first.
bool speaksFixes(xcb_connection_t* connection) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!extension || !extension->present) return false;
    // Offers the newest version these headers know; the server answers with the version it will
    // use, which must be at least 1.
    const Reply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
        connection, xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
    return version && version->major_version >= 1;
}

struct XcursorImageFree {
    void operator()(XcursorImage* image) const { XcursorImageDestroy(image); }
};

}  // namespace

X11CursorImageSource::X11CursorImageSource(X11PointerWarp& pointer)
    : pointer_(pointer), themeSettings_(pointer.displayName()) {}

bool X11CursorImageSource::connect() {
    // Cached either way, so a server without XFixes is asked only once.
    if (hasFixes_) return *hasFixes_;
    xcb_connection_t* connection = pointer_.connection();
    // No connection also caches false, so a source first used while no server is reachable never
    // tries again.
    hasFixes_ = connection && speaksFixes(connection);
    return *hasFixes_;
}

// One round trip, after every warp sent before it.
std::optional<CursorImage> X11CursorImageSource::currentCursorImage() {
    if (!connect()) return std::nullopt;
    xcb_connection_t* connection = pointer_.connection();
    xcb_generic_error_t* error = nullptr;
    const Reply<xcb_xfixes_get_cursor_image_reply_t> image(
        xcb_xfixes_get_cursor_image_reply(connection, xcb_xfixes_get_cursor_image(connection), &error));
    // Any error is freed and dropped: an unreadable picture is reported as no picture.
    std::free(error);
    if (!image || image->width == 0 || image->height == 0) return std::nullopt;
    const std::uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(image.get());
    const int count = xcb_xfixes_get_cursor_image_cursor_image_length(image.get());
    // A reply whose item count disagrees with its size is refused: a 24×24 picture must carry
    // exactly 576 items.
    if (count != image->width * image->height) return std::nullopt;
    return CursorImage{image->width,
                       image->height,
                       {static_cast<double>(image->xhot), static_cast<double>(image->yhot)},
                       image->cursor_serial,
                       std::vector<std::uint32_t>(pixels, pixels + count)};
}

// "left_ptr" is the arrow's name in every theme: the one the X server's own
// cursor font gives it, which themes follow.
std::optional<CursorImage> X11CursorImageSource::defaultCursorImage() {
    // Opens the Xlib connection on first use; without one there is no arrow.
    Display* display = themeSettings_.get();
    if (!display) return std::nullopt;
    const std::unique_ptr<XcursorImage, XcursorImageFree> arrow(
        XcursorLibraryLoadImage("left_ptr", XcursorGetTheme(display), XcursorGetDefaultSize(display)));
    if (!arrow) return std::nullopt;
    // Widened before multiplying, so the product is computed in size_t.
    const std::size_t count = static_cast<std::size_t>(arrow->width) * arrow->height;
    // The serial is left at 0, since a loaded theme image carries none from the server.
    return CursorImage{static_cast<int>(arrow->width),
                       static_cast<int>(arrow->height),
                       {static_cast<double>(arrow->xhot), static_cast<double>(arrow->yhot)},
                       0,
                       std::vector<std::uint32_t>(arrow->pixels, arrow->pixels + count)};
}

}  // namespace platform
