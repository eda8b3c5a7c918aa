#pragma once
// A main window started over a chat.ini of the test's own, in a folder of its own. The
// maker's site points at a local room server and the page launcher is caught, so nothing
// leaves the machine and no outside browser starts.

#include "app/window/mainwindow.h"
#include "app/window/maker.h"
#include "core/cp936.h"
#include "core/paths.h"
#include "guitest.h"
#include "roomserver.h"
#include "testfiles.h"

#include <QDir>
#include <QMenu>
#include <QStringList>
#include <QUrl>
#include <memory>

class QTabBar;
class QTabWidget;

// A chat.ini with no tray, no users and one room, "测试聊天室", at roomUrl.
QStringList RoomIni(const QByteArray& roomUrl);

// chat.ini goes in the fixture's own folder (IniPath, WriteIni, IniBytes).
class TFormFixture : public TProgramFolder {
public:
    TFormFixture();
    ~TFormFixture();

    TMainWindow* Start();
    TMainWindow* StartShown();

    // Shown over a chat.ini with no tray and one room, "房间", at roomPath of the server;
    // with active, also the active window. nullptr when any of it failed.
    TMainWindow* StartWithRoom(const QByteArray& roomPath, bool active = false);

    // Shown over RoomIni(roomUrl), with the guest logged in from the panel; the room tab is
    // tab 1 and active. nullptr when any of it failed.
    TMainWindow* LogInGuest(const QByteArray& roomUrl);

    // The server answers the login panel's script with an empty one, so that a room's
    // login page asks nothing of the network.
    void ServeLoginScript();

    // The window's tab strip and its row of tabs.
    QTabWidget* Strip() const;
    QTabBar* Bar() const;

    TRoomServer Server;
    TBoxRecorder Boxes;
    QList<QUrl> Launched;
    std::unique_ptr<TMainWindow> Form;

private:
    Maker::TLauncher FLauncher;
};

// "H" for the home tab, the trimmed caption for any other.
QString TabLabel(const TMainWindow* form, int index);
QStringList TabLabels(const TMainWindow* form);

// The captions of a menu as it shows them, "-" for a separator.
QStringList Captions(const QMenu* menu);

// Opens a menu the way the user does and closes it again.
void OpenAndClose(QMenu* menu);
