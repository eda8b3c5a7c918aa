// Xlib stays in this file, away from Qt's names.
#include "benchkit.h"
#include "closebox.h"

#include <QRect>
#include <cstdlib>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace Bench::X {
namespace {

// Xlib's default handler ends the process on a protocol error, and a window can vanish between
// being listed and being asked about. With this one, the call just reports failure.
int IgnoreError(Display*, XErrorEvent*)
{
    return 0;
}

Display* Dpy()
{
    // Opened on first use and kept; null without a display, which each caller tests.
    static Display* display = [] {
        XSetErrorHandler(IgnoreError);
        return XOpenDisplay(nullptr);
    }();
    return display;
}

} // namespace

QSize ScreenSize()
{
    Display* d = Dpy();
    if (!d)
        return {};
    return {DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
}

QRgb PixelAt(QPoint at)
{
    Display* d = Dpy();
    if (!d)
        return 0;
    XImage* image = XGetImage(d, DefaultRootWindow(d), at.x(), at.y(), 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    // Reads the pixel as 8-bit red, green and blue from the top down: 0x02627e gives 2, 98, 126.
    // The alpha is set, so real black differs from the 0 of a failure.
    return qRgb(int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff));
}

bool Shows(QPoint at, QRgb colour)
{
    // With room for rounding.
    const QRgb seen = PixelAt(at);
    // The three differences share one allowance: 4 off in each channel still passes, 5 doesn't.
    return std::abs(qRed(seen) - qRed(colour)) + std::abs(qGreen(seen) - qGreen(colour)) +
               std::abs(qBlue(seen) - qBlue(colour)) <=
           12;
}

bool IsTeal(QPoint at)
{
    // The home page's colour.
    return Shows(at, qRgb(0x02, 0x62, 0x7e));
}

unsigned long TopLevelAt(QPoint at)
{
    Display* d = Dpy();
    if (!d)
        return 0;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    unsigned long found = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return 0;
    // Stacking order, bottom first: the last mapped window that holds the point is on top.
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        // Menus and tooltips bypass the window manager with override_redirect; skipping them finds
        // the program's own window beneath.
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable ||
            a.override_redirect)
            continue;
        if (QRect(a.x, a.y, a.width, a.height).contains(at))
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

void Close(unsigned long window)
{
    // A window of 0, as TopLevelAt gives when nothing is found, is ignored.
    if (Display* d = Dpy(); d && window)
        SendCloseBox(d, window);
}

} // namespace Bench::X
