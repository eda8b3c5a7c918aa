#pragma once
// A main window started over a chat.ini of the test's own, in a folder of its own. The
// maker's site points at a local room server and the page launcher is caught, so nothing
// leaves the machine and no outside browser starts.

#include "app/program.h"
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

// A chat.ini with no tray, no users and one room, "测试聊天室", at roomUrl.
inline QStringList RoomIni(const QByteArray& roomUrl)
{
    return {"[system]",
            "tray=0",
            "[username]",
            "[room]",
            QStringLiteral("测试聊天室=") + QString::fromLatin1(roomUrl),
            "[website]"};
}

// chat.ini goes in the fixture's own folder (IniPath, WriteIni, IniBytes).
class TFormFixture : public TProgramFolder {
public:
    TFormFixture()
    {
        Maker::SetSiteForTesting(QString::fromLatin1(Server.Url("")));
        FLauncher = Maker::SetLauncherForTesting([this](const QUrl& url) { Launched.append(url); });
    }
    ~TFormFixture()
    {
        Form.reset();
        Maker::SetLauncherForTesting(std::move(FLauncher));
        Maker::SetSiteForTesting(QString());
    }

    TMainWindow* Start()
    {
        Form = std::make_unique<TMainWindow>(TestProgram());
        return Form.get();
    }

    TMainWindow* StartShown()
    {
        Start()->show();
        return QTest::qWaitForWindowExposed(Form.get()) ? Form.get() : nullptr;
    }

    // Shown over a chat.ini with no tray and one room, "房间", at roomPath of the server;
    // with active, also the active window. nullptr when any of it failed.
    TMainWindow* StartWithRoom(const QByteArray& roomPath, bool active = false)
    {
        if (!WriteIni({"[system]", "tray=0", "[username]", "user=", "[room]",
                       QStringLiteral("房间=") + QString::fromLatin1(Server.Url(roomPath))}))
            return nullptr;
        TMainWindow* form = StartShown();
        if (!form || !active)
            return form;
        form->activateWindow();
        return QTest::qWaitForWindowActive(form) ? form : nullptr;
    }

    TRoomServer Server;
    TBoxRecorder Boxes;
    QList<QUrl> Launched;
    std::unique_ptr<TMainWindow> Form;

private:
    Maker::TLauncher FLauncher;
};

// "H" for the home tab, the trimmed caption for any other.
inline QString TabLabel(const TMainWindow* form, int index)
{
    return form->MainPageCtrl()->widget(index) == form->HomeTab()
               ? QStringLiteral("H")
               : form->MainPageCtrl()->tabText(index).trimmed();
}
inline QStringList TabLabels(const TMainWindow* form)
{
    QStringList labels;
    for (int i = 0; i < form->MainPageCtrl()->count(); ++i)
        labels.append(TabLabel(form, i));
    return labels;
}

// The captions of a menu as it shows them, "-" for a separator.
inline QStringList Captions(const QMenu* menu)
{
    QStringList out;
    for (const QAction* action : menu->actions())
        out.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return out;
}

// Opens a menu the way the user does and closes it again.
inline void OpenAndClose(QMenu* menu)
{
    menu->popup(QPoint(10, 10));
    QTRY_VERIFY(menu->isVisible());
    menu->close();
    QTRY_VERIFY(!menu->isVisible());
}
