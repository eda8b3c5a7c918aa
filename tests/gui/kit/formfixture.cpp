#include "formfixture.h"

#include "app/program.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

QStringList RoomIni(const QByteArray& roomUrl)
{
    return {"[system]",
            "tray=0",
            "[username]",
            "[room]",
            QStringLiteral("测试聊天室=") + QString::fromLatin1(roomUrl),
            "[website]"};
}

TFormFixture::TFormFixture()
{
    Maker::SetSiteForTesting(QString::fromLatin1(Server.Url("")));
    FLauncher = Maker::SetLauncherForTesting([this](const QUrl& url) { Launched.append(url); });
}

TFormFixture::~TFormFixture()
{
    Form.reset();
    Maker::SetLauncherForTesting(std::move(FLauncher));
    Maker::SetSiteForTesting(QString());
}

TMainWindow* TFormFixture::Start()
{
    Form = std::make_unique<TMainWindow>(TestProgram());
    return Form.get();
}

TMainWindow* TFormFixture::StartShown()
{
    Start()->show();
    return QTest::qWaitForWindowExposed(Form.get()) ? Form.get() : nullptr;
}

TMainWindow* TFormFixture::StartWithRoom(const QByteArray& roomPath, bool active)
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

TMainWindow* TFormFixture::LogInGuest(const QByteArray& roomUrl)
{
    if (!WriteIni(RoomIni(roomUrl)))
        return nullptr;
    TMainWindow* form = StartShown();
    if (!form)
        return nullptr;
    form->LoginPanel()->NameList()->setEditText(QStringLiteral("guest"));
    QTest::mouseClick(form->LoginPanel()->LoginBtn(), Qt::LeftButton);
    return form->MainPageCtrl()->count() == 2 ? form : nullptr;
}

void TFormFixture::ServeLoginScript()
{
    TRoomServer::TPage script;
    script.ContentType = "application/javascript";
    Server.SetPage(Maker::LoginScriptPath, script);
}

QTabWidget* TFormFixture::Strip() const
{
    return Form->MainPageCtrl();
}

QTabBar* TFormFixture::Bar() const
{
    return Form->MainPageCtrl()->tabBar();
}

QString TabLabel(const TMainWindow* form, int index)
{
    return form->MainPageCtrl()->widget(index) == form->HomeTab()
               ? QStringLiteral("H")
               : form->MainPageCtrl()->tabText(index).trimmed();
}

QStringList TabLabels(const TMainWindow* form)
{
    QStringList labels;
    for (int i = 0; i < form->MainPageCtrl()->count(); ++i)
        labels.append(TabLabel(form, i));
    return labels;
}

QStringList Captions(const QMenu* menu)
{
    QStringList out;
    for (const QAction* action : menu->actions())
        out.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return out;
}

void OpenAndClose(QMenu* menu)
{
    menu->popup(QPoint(10, 10));
    QTRY_VERIFY(menu->isVisible());
    menu->close();
    QTRY_VERIFY(!menu->isVisible());
}
