/*
 * Drives an X server for screen tests through one display connection opened by name. It paints the
 * root with a solid colour tile and publishes that pixmap as the root background property, sets
 * pointers on the root or on new override-redirect windows from a solid bitmap, an ARGB picture or
 * a named theme cursor, and reads back root pixels, the current pointer's hot-spot pixel, a theme
 * cursor's image and whether a compositing manager owns its selection. The probe keeps the root's
 * background pixmap and cursor and frees each before replacing it. When the connection did not
 * open, methods other than the openWindow taking a cursor handle return false, empty or nullopt.
 */
#include "tests/support/X11ScreenProbe.h"

#include <cstring>

#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrender.h>

#include <memory>
#include <string>

namespace tessivar::testing {
namespace {

// The server tiles this 8 by 8 pixmap across the whole root, so the tile's size does not change
// the colour a grab sees.
constexpr int kBackgroundTile = 8;

// Deleter for the grabbed image, so every return path in grab frees it.
struct ImageDestroy {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

// Widens each 8-bit channel to X's 16 bits by multiplying by 257, e.g. 0xff becomes 0xffff and
// 0x80 becomes 0x8080; the flags make XAllocColor match all three channels.
XColor xColour(std::uint32_t rgb) {
    XColor colour{};
    colour.red = static_cast<unsigned short>(((rgb >> 16) & 0xff) * 257);
    colour.green = static_cast<unsigned short>(((rgb >> 8) & 0xff) * 257);
    colour.blue = static_cast<unsigned short>((rgb & 0xff) * 257);
    colour.flags = DoRed | DoGreen | DoBlue;
    return colour;
}

// A depth-1 pixmap with every bit set: the pointer's shape and mask.
Pixmap solidBitmap(Display* display, Window root, int width, int height) {
    const Pixmap bitmap = XCreatePixmap(display, root, static_cast<unsigned>(width), static_cast<unsigned>(height), 1);
    GC gc = XCreateGC(display, bitmap, 0, nullptr);
    XSetForeground(display, gc, 1);
    XFillRectangle(display, bitmap, gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFreeGC(display, gc);
    return bitmap;
}

// The one all-set bitmap serves as both shape and mask, so every pixel of the width by height box
// shows in the foreground colour and the black background colour is never seen; the pixmap can be
// freed once the cursor is made.
Cursor solidCursor(Display* display, const SolidCursor& cursor) {
    const Pixmap shape = solidBitmap(display, DefaultRootWindow(display), cursor.width, cursor.height);
    XColor foreground = xColour(cursor.rgb);
    XColor background = xColour(0);
    const Cursor made = XCreatePixmapCursor(display, shape, shape, &foreground, &background,
                                            static_cast<unsigned>(cursor.hotX), static_cast<unsigned>(cursor.hotY));
    XFreePixmap(display, shape);
    return made;
}

// Through XRender, which takes a picture with an alpha channel as a pointer.
Cursor argbCursor(Display* display, const ArgbCursor& cursor) {
    const Window root = DefaultRootWindow(display);
    XRenderPictFormat* format = XRenderFindStandardFormat(display, PictStandardARGB32);
    // Returns 0, the value callers read as no cursor, when the server offers no standard ARGB32
    // format.
    if (!format) return 0;
    const auto width = static_cast<unsigned>(cursor.width);
    const auto height = static_cast<unsigned>(cursor.height);
    const Pixmap pixmap = XCreatePixmap(display, root, width, height, 32);
    // A copy, because XCreateImage takes a writable pointer; rows are width times 4 bytes with no
    // padding.
    std::vector<std::uint32_t> pixels = cursor.pixels;
    XImage* image = XCreateImage(display, nullptr, 32, ZPixmap, 0, reinterpret_cast<char*>(pixels.data()), width,
                                 height, 32, cursor.width * 4);
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, width, height);
    XFreeGC(display, gc);
    // The pixels are the vector's: the image must not free them.
    image->data = nullptr;
    XDestroyImage(image);
    // The cursor is made from a picture over the filled pixmap; both can be freed once
    // XRenderCreateCursor has run.
    const Picture picture = XRenderCreatePicture(display, pixmap, format, 0, nullptr);
    const Cursor made =
        XRenderCreateCursor(display, picture, static_cast<unsigned>(cursor.hotX), static_cast<unsigned>(cursor.hotY));
    XRenderFreePicture(display, picture);
    XFreePixmap(display, pixmap);
    return made;
}

}  // namespace

// XOpenDisplay gives null on failure, and a null display_ is what every checked method tests.
X11ScreenProbe::X11ScreenProbe(const std::string& displayName) : display_(XOpenDisplay(displayName.c_str())) {}

X11ScreenProbe::~X11ScreenProbe() {
    if (display_) XCloseDisplay(display_);
}

bool X11ScreenProbe::setRootColour(std::uint32_t rgb) {
    if (!display_) return false;
    const Window root = DefaultRootWindow(display_);
    const int screen = DefaultScreen(display_);
    XColor colour = xColour(rgb);
    // The colour must be allocated in the default colormap to learn the pixel value that paints
    // it.
    if (!XAllocColor(display_, DefaultColormap(display_, screen), &colour)) return false;
    if (background_) XFreePixmap(display_, background_);
    background_ = XCreatePixmap(display_, root, kBackgroundTile, kBackgroundTile,
                                static_cast<unsigned>(DefaultDepth(display_, screen)));
    GC gc = XCreateGC(display_, background_, 0, nullptr);
    XSetForeground(display_, gc, colour.pixel);
    XFillRectangle(display_, background_, gc, 0, 0, kBackgroundTile, kBackgroundTile);
    XFreeGC(display_, gc);
    XSetWindowBackgroundPixmap(display_, root, background_);
    // Also stored in _XROOTPMAP_ID, the property through which other clients find the desktop
    // background pixmap.
    const Atom property = XInternAtom(display_, "_XROOTPMAP_ID", False);
    XChangeProperty(display_, root, property, XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&background_), 1);
    // Repaints the root with the new background; XSync then waits for the server, so a grab made
    // right after sees the colour.
    XClearWindow(display_, root);
    XSync(display_, False);
    return true;
}

bool X11ScreenProbe::setRootCursor(const SolidCursor& cursor) {
    if (!display_) return false;
    // The old cursor is freed first; a new one of 0 is still defined on the root but reported as
    // failure.
    if (cursor_) XFreeCursor(display_, cursor_);
    cursor_ = solidCursor(display_, cursor);
    XDefineCursor(display_, DefaultRootWindow(display_), cursor_);
    XSync(display_, False);
    return cursor_ != 0;
}

bool X11ScreenProbe::setRootCursor(const ArgbCursor& cursor) {
    if (!display_) return false;
    if (cursor_) XFreeCursor(display_, cursor_);
    cursor_ = argbCursor(display_, cursor);
    XDefineCursor(display_, DefaultRootWindow(display_), cursor_);
    XSync(display_, False);
    return cursor_ != 0;
}

bool X11ScreenProbe::setRootThemeCursor(const std::string& name) {
    if (!display_) return false;
    if (cursor_) XFreeCursor(display_, cursor_);
    // Looked up by name in the current Xcursor theme; an unknown name gives 0.
    cursor_ = XcursorLibraryLoadCursor(display_, name.c_str());
    XDefineCursor(display_, DefaultRootWindow(display_), cursor_);
    XSync(display_, False);
    return cursor_ != 0;
}

bool X11ScreenProbe::openWindow(int x, int y, int width, int height, std::uint32_t rgb, const SolidCursor& cursor) {
    return display_ && openWindow(x, y, width, height, rgb, solidCursor(display_, cursor));
}

bool X11ScreenProbe::openWindow(int x, int y, int width, int height, std::uint32_t rgb, const ArgbCursor& cursor) {
    return display_ && openWindow(x, y, width, height, rgb, argbCursor(display_, cursor));
}

// Override-redirect keeps a window manager from moving or decorating the window, so it sits
// exactly at x, y; false when the colour cannot be allocated or the cursor passed in is 0.
bool X11ScreenProbe::openWindow(int x, int y, int width, int height, std::uint32_t rgb, unsigned long cursor) {
    const int screen = DefaultScreen(display_);
    XColor colour = xColour(rgb);
    if (!XAllocColor(display_, DefaultColormap(display_, screen), &colour)) return false;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = colour.pixel;
    attributes.override_redirect = True;
    attributes.cursor = cursor;
    const Window window = XCreateWindow(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                                        static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                        CWBackPixel | CWOverrideRedirect | CWCursor, &attributes);
    XMapRaised(display_, window);
    XSync(display_, False);
    return window != 0 && attributes.cursor != 0;
}

ScreenGrab X11ScreenProbe::grab(int x, int y, int width, int height) const {
    if (!display_) return {};
    // Only a rectangle within the root can be read (another is a BadMatch that
    // ends the test program): a window seen mid-move reads as nothing.
    const int screen = DefaultScreen(display_);
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > DisplayWidth(display_, screen) ||
        y + height > DisplayHeight(display_, screen))
        return {};
    const std::unique_ptr<XImage, ImageDestroy> image(XGetImage(display_, DefaultRootWindow(display_), x, y,
                                                                static_cast<unsigned>(width),
                                                                static_cast<unsigned>(height), AllPlanes, ZPixmap));
    if (!image) return {};
    // The result carries the rectangle it was read from along with the pixels.
    ScreenGrab result{x, y, width, height, {}};
    result.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // A 32-bit picture in this machine's byte order is read row by row: one
    // call per pixel made a grab too slow to catch a fade on a busy machine.
    if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst) {
        for (int row = 0; row < height; ++row) {
            // Rows start bytes_per_line apart, which can exceed width times 4 when the server pads
            // rows.
            const char* line = image->data + static_cast<std::ptrdiff_t>(row) * image->bytes_per_line;
            for (int column = 0; column < width; ++column) {
                std::uint32_t pixel = 0;
                std::memcpy(&pixel, line + static_cast<std::ptrdiff_t>(column) * 4, sizeof pixel);
                // Keeps only the low 24 bits, the RGB, so pixels compare the same whatever the top
                // byte holds.
                result.pixels.push_back(pixel & 0xffffff);
            }
        }
        return result;
    }
    // Any other depth or byte order goes through XGetPixel, which decodes each format.
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            result.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image.get(), column, row) & 0xffffff));
        }
    }
    return result;
}

bool X11ScreenProbe::hasCompositingManager() const {
    if (!display_) return false;
    // A compositing manager owns the selection _NET_WM_CM_S followed by the screen number, e.g.
    // _NET_WM_CM_S0 for screen 0.
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display_));
    return XGetSelectionOwner(display_, XInternAtom(display_, name.c_str(), False)) != None;
}

std::optional<std::uint32_t> X11ScreenProbe::cursorHotSpotPixel() const {
    if (!display_) return std::nullopt;
    XFixesCursorImage* image = XFixesGetCursorImage(display_);
    if (!image) return std::nullopt;
    // Pixels are stored row by row, width per row, so for a 32-wide image with the hot spot at (3,
    // 5) the index is 5 * 32 + 3 = 163.
    const auto pixel = static_cast<std::uint32_t>(image->pixels[image->yhot * image->width + image->xhot]);
    XFree(image);
    return pixel;
}

std::optional<ArgbCursor> X11ScreenProbe::themeCursorImage(const std::string& name) const {
    if (!display_) return std::nullopt;
    XcursorImage* image =
        XcursorLibraryLoadImage(name.c_str(), XcursorGetTheme(display_), XcursorGetDefaultSize(display_));
    if (!image) return std::nullopt;
    // The width times height pixels are copied out before the Xcursor image is destroyed, so the
    // result can be passed back to setRootCursor or openWindow.
    ArgbCursor cursor{static_cast<int>(image->width), static_cast<int>(image->height), static_cast<int>(image->xhot),
                      static_cast<int>(image->yhot),
                      std::vector<std::uint32_t>(image->pixels, image->pixels + image->width * image->height)};
    XcursorImageDestroy(image);
    return cursor;
}

}  // namespace tessivar::testing
