#pragma once
// TTrayHost: a notification area on the X display, as a desktop's panel keeps one. It
// owns the display's system tray selection with a window of its own and takes in every
// icon that asks to be docked (the XEmbed system tray protocol), on a connection of its
// own that the event loop of this process serves. Xlib stays out of this header so its
// macros meet no Qt code.

#include <QList>
#include <QObject>

class QSocketNotifier;

class TTrayHost : public QObject {
public:
    TTrayHost();
    ~TTrayHost() override;
    TTrayHost(const TTrayHost&) = delete;
    TTrayHost& operator=(const TTrayHost&) = delete;

    // True once the selection is ours and announced.
    bool IsOpen() const { return FOpen; }
    // The icons docked so far, as X window ids.
    QList<unsigned long> Icons() const { return FIcons; }

private:
    void Process();

    void* FDisplay = nullptr;
    unsigned long FWindow = 0;
    unsigned long FOpcode = 0;
    unsigned long FXEmbed = 0;
    bool FOpen = false;
    QList<unsigned long> FIcons;
    QSocketNotifier* FNotifier = nullptr;
};
