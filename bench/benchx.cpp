// Xlib stays in this file, away from Qt's names.
#include "benchkit.h"
#include "closebox.h"

#include <QRect>
#include <cstdlib>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace Bench::X {
namespace {

int IgnoreError(Display*, XErrorEvent*)
{
    return 0;
}

Display* Dpy()
{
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

bool IsTeal(QPoint at)
{
    Display* d = Dpy();
    if (!d)
        return false;
    XImage* image = XGetImage(d, DefaultRootWindow(d), at.x(), at.y(), 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return false;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    // The home page's colour #02627e, with room for rounding.
    const int r = int((pixel >> 16) & 0xff);
    const int g = int((pixel >> 8) & 0xff);
    const int b = int(pixel & 0xff);
    return std::abs(r - 0x02) + std::abs(g - 0x62) + std::abs(b - 0x7e) <= 12;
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
    if (Display* d = Dpy(); d && window)
        SendCloseBox(d, window);
}

} // namespace Bench::X
