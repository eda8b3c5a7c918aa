#pragma once
// The user's hands and eyes on an X display, for the journey tests and the benchmarks,
// which drive the program under a virtual X server: windows are found and driven with
// xdotool, and what xdotool has no command for (the close box, the screen's pixels, the
// window at a point) goes through Xlib, kept out of this header so its macros meet no Qt
// code.

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QStringList>

class TDesktop {
public:
    using TWindow = unsigned long;

    TDesktop();
    ~TDesktop();
    TDesktop(const TDesktop&) = delete;
    TDesktop& operator=(const TDesktop&) = delete;
    bool IsOpen() const { return FDisplay != nullptr; }

    // The first shown window whose name matches the pattern (an extended regular
    // expression, case-insensitive), or 0.
    static TWindow Find(const QString& namePattern);
    static QRect Geometry(TWindow window);
    // Moves the pointer to a place in the window and clicks there.
    static void Click(TWindow window, QPoint at, int button = 1);
    static void Key(const QString& keys);
    void Type(const QString& text);

    // What a window manager's close box asks of a window.
    void Close(TWindow window);

    // The pixel values of one row of a window, from x0 up to x1.
    QList<unsigned long> Row(TWindow window, int y, int x0, int x1) const;

    // The size of the screen; empty without a display.
    QSize ScreenSize() const;
    // The screen's colour at a point of it; 0 when it cannot be read.
    QRgb ScreenPixel(QPoint at) const;
    // The shown top-level window that holds a point of the screen, the topmost; 0 when none.
    TWindow TopLevelAt(QPoint at) const;

private:
    static QByteArray Xdotool(const QStringList& args);
    // Gives every character of the text that the keyboard lacks a key of its own.
    void BindKeys(const QString& text);
    void* FDisplay;
};
