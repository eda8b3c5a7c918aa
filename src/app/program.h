#pragma once
// TProgram: what the program's parts share, one of each for the whole run: the browser
// profiles, the downloads, the limits of the pages' notifications, the state of quitting,
// the tabs' hang-watch clock, the alarms that tell it a page works, and the watch for the
// network's return.
// The entry makes it before the window and hands it down, to the window, the tab manager and
// the browsers they make; it outlives them all.

#include <QObject>
#include <memory>

class TDownloads;
class TPingClock;
class TProfiles;
class TWakeWatch;
class TWorkAlarms;

namespace WebNotify {
class TLimits;
}

// Where quitting stands.
struct TQuit {
    // The user agreed to quit with downloads running.
    bool Agreed = false;
    // Quitting was asked for (a window hidden in the tray must end the program itself).
    bool Asked = false;
    // A close of the window waits for its pages to be left; they have been.
    bool LeavingPages = false;
    bool PagesLeft = false;
};

class TProgram : public QObject {
    Q_OBJECT
public:
    explicit TProgram(QObject* parent = nullptr);
    ~TProgram() override;

    TDownloads& Downloads() const { return *FDownloads; }
    TProfiles& Profiles() const { return *FProfiles; }
    WebNotify::TLimits& NotifyLimits() const { return *FNotifyLimits; }
    TQuit& Quit() { return FQuit; }
    TPingClock& PingClock() const { return *FPingClock; }
    TWorkAlarms& WorkAlarms() const { return *FWorkAlarms; }
    // Made on first use: it asks the system for the network's state.
    TWakeWatch& WakeWatch();

private:
    // In this order: the profiles go first, their downloads and their notifications' limits
    // after them.
    std::unique_ptr<WebNotify::TLimits> FNotifyLimits;
    std::unique_ptr<TDownloads> FDownloads;
    std::unique_ptr<TProfiles> FProfiles;
    TQuit FQuit;
    std::unique_ptr<TPingClock> FPingClock;
    std::unique_ptr<TWorkAlarms> FWorkAlarms;
    std::unique_ptr<TWakeWatch> FWakeWatch;
};
