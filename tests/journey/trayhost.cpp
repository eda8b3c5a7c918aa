/*
 * Plays the system tray of an X screen: it claims the tray selection, takes in icons that ask to
 * be docked and lines them up in a strip window. The constructor must own the selection before it
 * announces itself, and FOpen turns true only after the last step. From then on Qt's event loop
 * calls Process whenever the X connection has data, and the size of FIcons gives the next icon's
 * place.
 */
#include "trayhost.h"

#include <QByteArray>
#include <QSocketNotifier>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

Display* Dpy(void* display)
{
    return static_cast<Display*>(display);
}

constexpr long SystemTrayRequestDock = 0;
constexpr long XEmbedEmbeddedNotify = 0;
constexpr int IconSize = 24;

// An icon that went away before it was docked is no reason for Xlib to end the process.
int IgnoreError(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

TTrayHost::TTrayHost()
    : FDisplay(XOpenDisplay(nullptr))
{
    if (!FDisplay)
        return;
    XSetErrorHandler(IgnoreError);
    Display* dpy = Dpy(FDisplay);
    const int screen = DefaultScreen(dpy);
    const Window root = RootWindow(dpy, screen);

    // The area: a strip at the top right of the screen.
    XSetWindowAttributes attributes{};
    // Keeps a window manager from framing or moving the strip.
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(dpy, screen);
    // Eight icons of 24 pixels make 192, so on a screen 1920 wide the strip starts at x 1728.
    FWindow = XCreateWindow(dpy, root, DisplayWidth(dpy, screen) - 8 * IconSize, 0, 8 * IconSize,
                            IconSize, 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(dpy, FWindow);

    const QByteArray selectionName = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
    const Atom selection = XInternAtom(dpy, selectionName.constData(), False);
    FOpcode = XInternAtom(dpy, "_NET_SYSTEM_TRAY_OPCODE", False);
    FXEmbed = XInternAtom(dpy, "_XEMBED", False);
    XSetSelectionOwner(dpy, selection, FWindow, CurrentTime);
    // XSetSelectionOwner returns no verdict of its own, so the owner is read back.
    if (XGetSelectionOwner(dpy, selection) != FWindow)
        return;

    // Tells the icons already waiting that an area is there.
    XClientMessageEvent manager{};
    manager.type = ClientMessage;
    manager.window = root;
    manager.message_type = XInternAtom(dpy, "MANAGER", False);
    manager.format = 32;
    manager.data.l[0] = CurrentTime;
    manager.data.l[1] = long(selection);
    manager.data.l[2] = long(FWindow);
    XSendEvent(dpy, root, False, StructureNotifyMask, reinterpret_cast<XEvent*>(&manager));
    XFlush(dpy);

    FNotifier = new QSocketNotifier(ConnectionNumber(dpy), QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TTrayHost::Process);
    FOpen = true;
}

TTrayHost::~TTrayHost()
{
    // The notifier watches the connection's socket, so it goes before XCloseDisplay closes that.
    delete FNotifier;
    if (FDisplay)
        XCloseDisplay(Dpy(FDisplay));
}

void TTrayHost::Process()
{
    Display* dpy = Dpy(FDisplay);
    // Drains the whole queue: events Xlib has already read no longer make the socket readable, so
    // one left here could wait unnoticed.
    while (XPending(dpy) > 0) {
        XEvent event;
        XNextEvent(dpy, &event);
        if (event.type != ClientMessage || event.xclient.message_type != FOpcode ||
            event.xclient.data.l[1] != SystemTrayRequestDock)
            continue;
        const Window icon = Window(event.xclient.data.l[2]);
        // With two icons docked, the third lands at x 48.
        XReparentWindow(dpy, icon, FWindow, int(FIcons.size()) * IconSize, 0);
        XResizeWindow(dpy, icon, IconSize, IconSize);
        XMapWindow(dpy, icon);

        XClientMessageEvent notify{};
        notify.type = ClientMessage;
        notify.window = icon;
        notify.message_type = FXEmbed;
        notify.format = 32;
        notify.data.l[0] = CurrentTime;
        notify.data.l[1] = XEmbedEmbeddedNotify;
        notify.data.l[3] = long(FWindow);
        XSendEvent(dpy, icon, False, NoEventMask, reinterpret_cast<XEvent*>(&notify));
        XFlush(dpy);
        FIcons.append(icon);
    }
}
