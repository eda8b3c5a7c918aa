/*
 * Builds a WM_DELETE_WINDOW client message by hand and sends it straight to the window.
 */
#include "closebox.h"

#include <X11/Xlib.h>

void SendCloseBox(void* display, unsigned long window)
{
    auto* d = static_cast<Display*>(display);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &e);
    // Xlib buffers requests, so without the flush the event could wait unsent.
    XFlush(d);
}
