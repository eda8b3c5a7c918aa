#pragma once
// A main window started over a chat.ini of the test's own, in a folder of its own. The
// maker's site points at a local room server and the page launcher is caught, so nothing
// leaves the machine and no outside browser starts.

#include "app/main.h"
#include "app/maker.h"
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

    TForm1* Start()
    {
        Form = std::make_unique<TForm1>();
        return Form.get();
    }

    TForm1* StartShown()
    {
        Start()->show();
        return QTest::qWaitForWindowExposed(Form.get()) ? Form.get() : nullptr;
    }

    TRoomServer Server;
    TBoxRecorder Boxes;
    QList<QUrl> Launched;
    std::unique_ptr<TForm1> Form;

private:
    Maker::TLauncher FLauncher;
};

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
