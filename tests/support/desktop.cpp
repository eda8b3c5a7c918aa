#include "desktop.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

Display* Dpy(void* display)
{
    return static_cast<Display*>(display);
}

// A window that went away between a look and a request is the test's to notice, not a
// reason for Xlib to end the process.
int IgnoreError(Display*, XErrorEvent*)
{
    return 0;
}

// A virtual X server whose last client has just left resets itself, and takes no
// connection for a moment: a display the environment names is tried again for a while.
Display* OpenDisplay()
{
    const QDeadlineTimer deadline(5000);
    for (;;) {
        if (Display* d = XOpenDisplay(nullptr))
            return d;
        if (qEnvironmentVariableIsEmpty("DISPLAY") || deadline.hasExpired())
            return nullptr;
        QThread::msleep(20);
    }
}

} // namespace

TDesktop::TDesktop()
    : FDisplay(OpenDisplay())
{
    XSetErrorHandler(IgnoreError);
}

TDesktop::~TDesktop()
{
    if (FDisplay)
        XCloseDisplay(Dpy(FDisplay));
}

QByteArray TDesktop::Xdotool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished())
        p.kill();
    return p.readAllStandardOutput();
}

TDesktop::TWindow TDesktop::Find(const QString& namePattern)
{
    const QByteArray out = Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--name"), namePattern});
    return out.split('\n').first().trimmed().toULong();
}

QRect TDesktop::Geometry(TWindow window)
{
    const QByteArray out = Xdotool(
        {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window)});
    QRect r;
    for (const QByteArray& line : out.split('\n')) {
        const QByteArrayList pair = line.split('=');
        if (pair.size() != 2)
            continue;
        const int v = pair.at(1).toInt();
        if (pair.at(0) == "X")
            r.moveLeft(v);
        else if (pair.at(0) == "Y")
            r.moveTop(v);
        else if (pair.at(0) == "WIDTH")
            r.setWidth(v);
        else if (pair.at(0) == "HEIGHT")
            r.setHeight(v);
    }
    return r;
}

void TDesktop::Click(TWindow window, QPoint at, int button)
{
    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
             QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
             QString::number(button)});
}

void TDesktop::Key(const QString& keys)
{
    Xdotool({QStringLiteral("key"), keys});
}

void TDesktop::Type(const QString& text)
{
    BindKeys(text);
    Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

void TDesktop::BindKeys(const QString& text)
{
    if (!FDisplay)
        return;
    // xdotool lends a spare key to a character the keyboard lacks and takes it back at
    // once; a program that reads the keyboard map only when told of the change may read it
    // after the take-back and lose the character. A key bound here stays bound, so the
    // map any program reads has it.
    Display* d = Dpy(FDisplay);
    int first = 0;
    int last = 0;
    XDisplayKeycodes(d, &first, &last);
    int width = 0;
    KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(first), last - first + 1, &width);
    if (!map)
        return;
    const auto bound = [&](KeySym sym) {
        for (int i = 0; i < (last - first + 1) * width; ++i)
            if (map[i] == sym)
                return true;
        return false;
    };
    int spare = last;
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x80)
            continue;
        const KeySym sym = 0x01000000 + c;
        if (bound(sym))
            continue;
        const auto unused = [&](int code) {
            for (int i = 0; i < width; ++i)
                if (map[(code - first) * width + i] != NoSymbol)
                    return false;
            return true;
        };
        while (spare >= first && !unused(spare))
            --spare;
        if (spare < first)
            break;
        QList<KeySym> syms(width, NoSymbol);
        syms[0] = sym;
        if (width > 1)
            syms[1] = sym;
        XChangeKeyboardMapping(d, spare, width, syms.data(), 1);
        for (int i = 0; i < width; ++i)
            map[(spare - first) * width + i] = syms.at(i);
    }
    XFree(map);
    XSync(d, False);
}

void TDesktop::Close(TWindow window)
{
    if (!FDisplay || !window)
        return;
    Display* d = Dpy(FDisplay);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &e);
    XFlush(d);
}

QSize TDesktop::ScreenSize() const
{
    if (!FDisplay)
        return {};
    Display* d = Dpy(FDisplay);
    return {DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
}

QList<unsigned long> TDesktop::Row(TWindow window, int y, int x0, int x1) const
{
    QList<unsigned long> row;
    if (!FDisplay)
        return row;
    XImage* image = XGetImage(Dpy(FDisplay), window, x0, y, static_cast<unsigned>(x1 - x0), 1,
                              AllPlanes, ZPixmap);
    if (!image)
        return row;
    for (int x = 0; x < x1 - x0; ++x)
        row.append(XGetPixel(image, x, 0));
    XDestroyImage(image);
    return row;
}

QRgb TDesktop::ScreenPixel(QPoint at) const
{
    if (!FDisplay)
        return 0;
    const QList<unsigned long> row =
        Row(DefaultRootWindow(Dpy(FDisplay)), at.y(), at.x(), at.x() + 1);
    if (row.isEmpty())
        return 0;
    const unsigned long pixel = row.first();
    return qRgb(int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff));
}

TDesktop::TWindow TDesktop::TopLevelAt(QPoint at) const
{
    if (!FDisplay)
        return 0;
    Display* d = Dpy(FDisplay);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    TWindow found = 0;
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
