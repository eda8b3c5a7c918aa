#pragma once
// What a window manager's close box sends to a window of an X display. The display is
// Xlib's, passed untyped so that Xlib's macros stay out of the callers' Qt code.

void SendCloseBox(void* display, unsigned long window);
