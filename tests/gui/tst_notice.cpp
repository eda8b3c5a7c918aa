// What a tab tells about its page, seen in the main window: the busy mark in the strip
// and the progress in the status bar while a page loads, and the notice over the tab when
// the room's server does not answer or answers with an error, when the page's process
// has gone, and when the page hangs. Each notice's button is followed to what the room
// server sees.

#include "app/tabs/manage.h"
#include "app/tabs/tabnotice.h"
#include "app/window/loadmeter.h"
#include "app/window/statusarea.h"
#include "app/window/tabcommands.h"
#include "formfixture.h"
#include "platform/browser.h"
#include "platform/elidedlabel.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWebEnginePage>
#include <memory>

#include <csignal>
#include <unistd.h>

namespace {

constexpr int Patience = 20000; // ms; a cold browser engine on a busy machine is slow
// The hang bound plus a tick and room for a busy machine.
constexpr int HangPatience = 15000;

QImage Image(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage();
}

TTab* Tab(TMainWindow* form, int index)
{
    return form->Manage()->Tab(index);
}

TTabNotice* NoticeOf(TMainWindow* form, int index)
{
    const TTab* tab = Tab(form, index);
    return tab ? tab->Notice() : nullptr;
}

// The notice lies over the tab, whether or not the tab is the active one.
bool NoticeShown(TMainWindow* form, int index)
{
    const TTabNotice* notice = NoticeOf(form, index);
    return notice && notice->isVisibleTo(form->MainPageCtrl()->widget(index));
}

// The notice's text has the room its wrapped lines need: none is cut off.
bool TextShownWhole(const TTabNotice* notice)
{
    const auto* text = notice->findChild<QLabel*>(QStringLiteral("TabNoticeText"));
    return text && text->isVisible() && text->height() >= text->heightForWidth(text->width());
}

bool ShowsBusyMark(TMainWindow* form, int index)
{
    return Image(form->MainPageCtrl()->tabIcon(index)) == Image(TTab::BusyIcon());
}

bool ShowsPicture(TMainWindow* form, int index)
{
    return Image(form->MainPageCtrl()->tabIcon(index)) == Image(Tab(form, index)->Picture());
}

// A press on a tab in the strip, as the user makes it.
void ClickTab(TMainWindow* form, int index)
{
    QTabBar* bar = form->MainPageCtrl()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

// The page's answer to a script, or an invalid value when none came.
QVariant Evaluate(TEmbeddedWB* browser, const QString& script)
{
    QVariant result;
    bool answered = false;
    browser->page()->runJavaScript(script, 0, [&](const QVariant& value) {
        result = value;
        answered = true;
    });
    return QTest::qWaitFor([&] { return answered; }, Patience) ? result : QVariant();
}

// True while the process runs (a process ended but not yet reaped counts as gone).
bool ProcessLives(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    const char state = close >= 0 && close + 2 < line.size() ? line.at(close + 2) : 'X';
    return state != 'Z' && state != 'X';
}

} // namespace

class TestNotice : public QObject {
    Q_OBJECT

private slots:
    // The tries a tab makes by itself have tests of their own; here they wait a minute,
    // so that whatever the server sees comes from the notice's button.
    void initTestCase() { TTab::SetRetryTimes(TTab::MinuteMs, TTab::MinuteMs); }

    // A room tab is busy until its page is complete, the page's own parts included; the
    // status bar's meter shows the active tab's progress only.
    void BusyUntilComplete_data()
    {
        QTest::addColumn<QByteArray>("held");
        QTest::newRow("the room's answer") << QByteArray("/room");
        QTest::newRow("a picture of the page") << QByteArray("/picture.png");
    }
    void BusyUntilComplete()
    {
        QFETCH(QByteArray, held);
        TFormFixture f;
        // A room page with a picture; the chosen answer is held until the test lets it go.
        TRoomServer::TPage room;
        room.Body = GbPage(QStringLiteral("Room"), QStringLiteral("<img src=\"/picture.png\">"));
        room.Held = held == "/room";
        f.Server.SetPage("/room", room);
        TRoomServer::TPage picture;
        picture.ContentType = "image/png";
        picture.Held = held == "/picture.png";
        f.Server.SetPage("/picture.png", picture);

        TMainWindow* form = f.LogInGuest(f.Server.Url("/room"));
        QVERIFY(form);
        QTRY_COMPARE_WITH_TIMEOUT(f.Server.Count(held), 1, Patience);
        QCOMPARE(form->MainPageCtrl()->currentIndex(), 1);
        QVERIFY(ShowsBusyMark(form, 1));
        QVERIFY(!ShowsPicture(form, 1));
        QVERIFY(form->StatusArea()->LoadMeter()->isVisible());
        QVERIFY2(form->StatusArea()->LoadMeter()->Text().startsWith(QStringLiteral("载入 ")),
                 qPrintable(form->StatusArea()->LoadMeter()->Text()));
        QVERIFY(form->StatusArea()->LoadMeter()->Text().endsWith(u'%'));
        // At the bar's right, beside the link panel, which stays.
        QVERIFY(form->StatusArea()->Panel()->isVisible());
        QTRY_VERIFY(form->StatusArea()->LoadMeter()->geometry().left() >=
                    form->StatusArea()->Panel()->geometry().right());

        // The home tab loads nothing: no progress while it is active.
        ClickTab(form, 0);
        QCOMPARE(form->MainPageCtrl()->currentIndex(), 0);
        QVERIFY(!form->StatusArea()->LoadMeter()->isVisible());
        QVERIFY(ShowsBusyMark(form, 1));
        ClickTab(form, 1);
        QCOMPARE(form->MainPageCtrl()->currentIndex(), 1);
        QVERIFY(form->StatusArea()->LoadMeter()->isVisible());

        f.Server.Release(held);
        QTRY_VERIFY_WITH_TIMEOUT(ShowsPicture(form, 1), Patience);
        QCOMPARE(Tab(form, 1)->Browser()->title(), QStringLiteral("Room"));
        QCOMPARE(f.Server.Count("/picture.png"), 1);
        QVERIFY(!form->StatusArea()->LoadMeter()->isVisible());
        QTRY_VERIFY(form->StatusArea()->Panel()->width() >= form->StatusArea()->Bar()->width() - 4);
        QVERIFY(!NoticeShown(form, 1));
        // The home tab kept its own picture throughout.
        QCOMPARE(Image(form->MainPageCtrl()->tabIcon(0)),
                 Image(QIcon(QStringLiteral(":/resources/tab_home.svg"))));
    }

    // A login's tab shows itself busy from the press, drawn with its mark at once rather
    // than again when the engine gets the load going; the mark goes with the load, also
    // when the engine cannot make anything of the address.
    void BusyFromThePress_data()
    {
        QTest::addColumn<bool>("loads");
        QTest::newRow("a room") << true;
        QTest::newRow("an address the engine cannot load") << false;
    }
    void BusyFromThePress()
    {
        QFETCH(bool, loads);
        TFormFixture f;
        TRoomServer::TPage room;
        room.Body = GbPage(QStringLiteral("Room"), QString());
        room.Held = true;
        f.Server.SetPage("/room", room);
        QVERIFY(f.WriteIni(RoomIni(loads ? f.Server.Url("/room") : QByteArray("http://127.0.0.1:0/room"))));
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        form->LoginPanel()->NameList()->setEditText(QStringLiteral("guest"));

        form->LoginPanel()->LoginBtn()->click();
        QCOMPARE(form->MainPageCtrl()->count(), 2);
        QCOMPARE(form->MainPageCtrl()->currentIndex(), 1);
        QVERIFY(ShowsBusyMark(form, 1));
        QVERIFY(form->StatusArea()->LoadMeter()->isVisible());

        if (loads) {
            QTRY_COMPARE_WITH_TIMEOUT(f.Server.Count("/room"), 1, Patience);
            QVERIFY(ShowsBusyMark(form, 1));
            f.Server.Release("/room");
        }
        QTRY_VERIFY_WITH_TIMEOUT(ShowsPicture(form, 1), Patience);
        QVERIFY(!form->StatusArea()->LoadMeter()->isVisible());
        QCOMPARE(NoticeShown(form, 1), !loads);
        if (loads)
            QCOMPARE(Tab(form, 1)->Browser()->title(), QStringLiteral("Room"));
    }

    // A server that refuses or answers with an error: the tab says so in Chinese, and its
    // button tries again, a room by posting its login again, a web tab by loading again.
    void FailedLoad_data()
    {
        QTest::addColumn<bool>("room");
        QTest::addColumn<int>("status"); // 0: nothing listens on the port
        QTest::addColumn<QString>("reason");
        QTest::newRow("room, port refused") << true << 0 << "没有应答（连接被拒绝）";
        QTest::newRow("room, HTTP 500") << true << 500 << "答复了错误（HTTP 500）";
        QTest::newRow("room, HTTP 404") << true << 404 << "答复了错误（HTTP 404）";
        QTest::newRow("web, port refused") << false << 0 << "没有应答（连接被拒绝）";
        QTest::newRow("web, HTTP 503") << false << 503 << "答复了错误（HTTP 503）";
    }
    void FailedLoad()
    {
        QFETCH(bool, room);
        QFETCH(int, status);
        QFETCH(QString, reason);
        TFormFixture f;
        std::unique_ptr<TRoomServer> late;
        const quint16 refusing = status == 0 ? RefusingPort() : 0;
        const QByteArray url = status == 0
                                   ? "http://127.0.0.1:" + QByteArray::number(refusing) + "/room"
                                   : f.Server.Url("/room");
        if (status != 0) {
            TRoomServer::TPage error;
            error.Status = status;
            error.Body = GbPage(QStringLiteral("Error page of the server"));
            f.Server.SetPage("/room", error);
        }

        TMainWindow* form = nullptr;
        if (room) {
            form = f.LogInGuest(url);
        } else {
            QVERIFY(f.WriteIni(RoomIni(url)));
            form = f.StartShown();
            QVERIFY(form);
            form->Manage()->OpenUrl(url);
        }
        QVERIFY(form);
        QCOMPARE(form->MainPageCtrl()->currentIndex(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(NoticeShown(form, 1), Patience);
        TTabNotice* notice = NoticeOf(form, 1);
        QCOMPARE(notice->Title(),
                 room ? QStringLiteral("无法进入聊天室") : QStringLiteral("无法打开网页"));
        const QString serverText =
            room ? QStringLiteral("聊天室的服务器") : QStringLiteral("网站的服务器");
        QVERIFY2(notice->Text().startsWith(serverText + reason + u'。'),
                 qPrintable(notice->Text()));
        QVERIFY2(notice->Text().contains(QString::fromLatin1(url)), qPrintable(notice->Text()));
        QCOMPARE(notice->ActionButton()->text(),
                 room ? QStringLiteral("重新登录") : QStringLiteral("重新载入"));
        // A server out of reach is tried again by itself; one that answered is not.
        QCOMPARE(notice->Text().contains(QStringLiteral("秒后") + notice->ActionButton()->text()),
                 status == 0);
        QCOMPARE(Tab(form, 1)->IsWaitingToRetry(), status == 0);
        QVERIFY(!notice->OtherButton()->isVisible());
        QVERIFY(TextShownWhole(notice));
        // The notice covers the tab, the engine's own error page under it.
        QCOMPARE(notice->geometry(), Tab(form, 1)->rect());
        QTRY_VERIFY_WITH_TIMEOUT(ShowsPicture(form, 1), Patience);
        QVERIFY(!form->StatusArea()->LoadMeter()->isVisible());

        // The server comes back; the button reaches it.
        TRoomServer* server = &f.Server;
        if (status == 0) {
            late = std::make_unique<TRoomServer>(refusing);
            server = late.get();
        }
        const int before = server->Count("/room");
        server->SetPage("/room", GbPage(QStringLiteral("Room")));
        QTest::mouseClick(notice->ActionButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(server->Count("/room"), before + 1, Patience);
        const TRoomServer::TRequest again = server->RequestsTo("/room").last();
        if (room) {
            QCOMPARE(again.Method, QByteArray("POST"));
            QCOMPARE(again.Body, QByteArray("USER=guest&PASS="));
        } else {
            QCOMPARE(again.Method, QByteArray("GET"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(Tab(form, 1)->Browser()->title(), QStringLiteral("Room"),
                                  Patience);
        QVERIFY(!notice->isVisible());
        QCOMPARE(form->MainPageCtrl()->count(), 2);
    }

    // A room whose stored address is no web address says so, naming the room and the
    // address, and is never sent anywhere: not at the login, not by itself later, not by
    // the notice's button.
    void BadRoomAddress_data()
    {
        QTest::addColumn<QByteArray>("address"); // "<server>" stands for the server's address
        QTest::newRow("words") << QByteArray("abc def");
        QTest::newRow("no host") << QByteArray("http:///room");
        QTest::newRow("broken") << QByteArray("http://[");
        QTest::newRow("another scheme") << QByteArray("ftp://<server>/room");
    }
    void BadRoomAddress()
    {
        QFETCH(QByteArray, address);
        TFormFixture f;
        f.Server.SetPage("/room", GbPage(QStringLiteral("Room")));
        address.replace("<server>", f.Server.Url("").mid(int(qstrlen("http://"))));
        // Tries by itself would come at once.
        TTab::SetRetryTimes(1, TTab::MinuteMs);
        struct TRestore {
            ~TRestore() { TTab::SetRetryTimes(TTab::MinuteMs, TTab::MinuteMs); }
        } restore;

        TMainWindow* form = f.LogInGuest(address);
        QVERIFY(form);
        QSignalSpy retries(Tab(form, 1), &TTab::RetryPlanned);
        QVERIFY(NoticeShown(form, 1));
        TTabNotice* notice = NoticeOf(form, 1);
        QCOMPARE(notice->Title(), QStringLiteral("无法进入聊天室"));
        QCOMPARE(notice->Text(), QStringLiteral("聊天室“测试聊天室”的地址“%1”不是有效的网址，"
                                                "请在设置中修改。")
                                     .arg(QString::fromLatin1(address)));
        QCOMPARE(Tab(form, 1)->Trouble(), TTab::TTrouble::BadAddress);
        QVERIFY(!Tab(form, 1)->IsWaitingToRetry());
        QVERIFY(ShowsPicture(form, 1));
        QVERIFY(!form->StatusArea()->LoadMeter()->isVisible());

        // The button finds the same address.
        QTest::mouseClick(notice->ActionButton(), Qt::LeftButton);
        QVERIFY(NoticeShown(form, 1));
        QCOMPARE(Tab(form, 1)->Trouble(), TTab::TTrouble::BadAddress);
        QVERIFY(!Tab(form, 1)->IsWaitingToRetry());

        // A page the same window opens from the server is served, so the server would have
        // seen the room's request by then.
        form->Manage()->OpenUrl(f.Server.Url("/room"));
        QTRY_COMPARE_WITH_TIMEOUT(f.Server.Count("/room"), 1, Patience);
        QCOMPARE(f.Server.RequestsTo("/room").first().Method, QByteArray("GET"));
        // Only the page's own requests (itself, its icon): the room's login never came.
        for (const TRoomServer::TRequest& request : f.Server.Requests())
            QCOMPARE(request.Method, QByteArray("GET"));
        QCOMPARE(retries.count(), 0);
        QVERIFY(Tab(form, 1)->Browser()->url().isEmpty() ||
                Tab(form, 1)->Browser()->url() == QUrl(QStringLiteral("about:blank")));
    }

    // An address kept without its scheme, as chat.ini files of old hold them, is completed to
    // http:// and entered as before.
    void RoomAddressWithoutScheme()
    {
        TFormFixture f;
        f.Server.SetPage("/room", GbPage(QStringLiteral("Room")));
        TMainWindow* form = f.LogInGuest(f.Server.Url("/room").mid(int(qstrlen("http://"))));
        QVERIFY(form);
        QTRY_COMPARE_WITH_TIMEOUT(f.Server.Count("/room"), 1, Patience);
        QCOMPARE(f.Server.RequestsTo("/room").first().Method, QByteArray("POST"));
        QCOMPARE(Tab(form, 1)->Trouble(), TTab::TTrouble::None);
    }

    // The page process of one tab ends: that tab says so and can be brought back; the
    // other tab's page goes on as before.
    void ProcessGone_data()
    {
        QTest::addColumn<bool>("room");
        QTest::newRow("room tab") << true;
        QTest::newRow("web tab") << false;
    }
    void ProcessGone()
    {
        QFETCH(bool, room);
        TFormFixture f;
        TRoomServer other;
        f.Server.SetPage("/room", GbPage(QStringLiteral("Room")));
        other.SetPage("/other", GbPage(QStringLiteral("Other")));
        TMainWindow* form = nullptr;
        if (room) {
            form = f.LogInGuest(f.Server.Url("/room"));
        } else {
            QVERIFY(f.WriteIni(RoomIni(f.Server.Url("/room"))));
            form = f.StartShown();
            QVERIFY(form);
            form->Manage()->OpenUrl(f.Server.Url("/room"));
        }
        QVERIFY(form);
        form->Manage()->OpenRoom("other", other.Url("/other"), "guest", "");
        TEmbeddedWB* crashing = Tab(form, 1)->Browser();
        TEmbeddedWB* going = Tab(form, 2)->Browser();
        QTRY_COMPARE_WITH_TIMEOUT(crashing->title(), QStringLiteral("Room"), Patience);
        QTRY_COMPARE_WITH_TIMEOUT(going->title(), QStringLiteral("Other"), Patience);
        ClickTab(form, 1);
        QCOMPARE(form->MainPageCtrl()->currentIndex(), 1);

        qint64 pid = crashing->page()->renderProcessPid();
        QVERIFY(pid > 0);
        QVERIFY2(pid != going->page()->renderProcessPid(), "the two pages share their process");
        QCOMPARE(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
        if (room) {
            // A room is entered again by itself the first time; the notice comes when its
            // page ends again within the minute.
            QTRY_COMPARE_WITH_TIMEOUT(f.Server.Count("/room"), 2, Patience);
            QTRY_VERIFY_WITH_TIMEOUT(crashing->page()->renderProcessPid() > 0 &&
                                         crashing->page()->renderProcessPid() != pid,
                                     Patience);
            QTRY_COMPARE_WITH_TIMEOUT(Evaluate(crashing, QStringLiteral("document.title")),
                                      QVariant(QStringLiteral("Room")), Patience);
            QVERIFY(!NoticeShown(form, 1));
            pid = crashing->page()->renderProcessPid();
            QCOMPARE(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
        }

        QTRY_VERIFY_WITH_TIMEOUT(NoticeShown(form, 1), Patience);
        TTabNotice* notice = NoticeOf(form, 1);
        QCOMPARE(notice->Title(), QStringLiteral("页面已停止运行"));
        QVERIFY2(notice->Text().contains(QStringLiteral("页面进程意外结束了")),
                 qPrintable(notice->Text()));
        const QString retry = room ? QStringLiteral("重新登录") : QStringLiteral("重新载入");
        QCOMPARE(notice->ActionButton()->text(), retry);
        QVERIFY(notice->Text().contains(retry));

        // The other tab's page answers as before, with no notice.
        QCOMPARE(Evaluate(going, QStringLiteral("document.title")),
                 QVariant(QStringLiteral("Other")));
        QVERIFY(!NoticeShown(form, 2));
        QCOMPARE(form->MainPageCtrl()->count(), 3);

        const int before = f.Server.Count("/room");
        QTest::mouseClick(notice->ActionButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.Server.Count("/room"), before + 1, Patience);
        const TRoomServer::TRequest again = f.Server.RequestsTo("/room").last();
        QCOMPARE(again.Method, room ? QByteArray("POST") : QByteArray("GET"));
        if (room)
            QCOMPARE(again.Body, QByteArray("USER=guest&PASS="));
        QTRY_VERIFY_WITH_TIMEOUT(!notice->isVisible(), Patience);
        QTRY_COMPARE_WITH_TIMEOUT(Evaluate(crashing, QStringLiteral("document.title")),
                                  QVariant(QStringLiteral("Room")), Patience);
        QCOMPARE(Evaluate(going, QStringLiteral("document.title")),
                 QVariant(QStringLiteral("Other")));
    }

    // A page in an endless loop is noticed within the bound while the window goes on
    // handling input; waiting on brings the notice back, stopping ends the page's process
    // and the tab then offers to log in again.
    void HungPage_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("loop after load")
            << "<script>onload = function () { setTimeout(function () { for (;;) {} }, 0); };"
               "</script>";
        QTest::newRow("loop while loading") << "<script>for (;;) {}</script>";
    }
    void HungPage()
    {
        QFETCH(QString, script);
        TQuickHangs quick;
        TFormFixture f;
        f.Server.SetPage("/room", GbPage(QStringLiteral("Hang"), script));
        TMainWindow* form = f.LogInGuest(f.Server.Url("/room"));
        QVERIFY(form);
        QTRY_COMPARE_WITH_TIMEOUT(f.Server.Count("/room"), 1, Patience);

        // The window keeps handling timers and input while the page hangs.
        int ticks = 0;
        QTimer ticker;
        ticker.callOnTimeout([&ticks] { ++ticks; });
        ticker.start(20);
        ClickTab(form, 0);
        QCOMPARE(form->MainPageCtrl()->currentIndex(), 0);
        form->LoginPanel()->Pass()->clear();
        QTest::keyClicks(form->LoginPanel()->Pass(), QStringLiteral("typed while it hangs"));
        QCOMPARE(form->LoginPanel()->Pass()->text(), QStringLiteral("typed while it hangs"));

        QTRY_VERIFY_WITH_TIMEOUT(NoticeShown(form, 1), HangPatience);
        TTabNotice* notice = NoticeOf(form, 1);
        // The hang bound at least went by: a blocked window would have ticked once at most.
        QVERIFY2(ticks >= 20, qPrintable(QString::number(ticks)));
        ClickTab(form, 1);
        QCOMPARE(form->MainPageCtrl()->currentIndex(), 1);
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->Title(), QStringLiteral("页面没有响应"));
        QVERIFY2(notice->Text().contains(QStringLiteral("死循环")), qPrintable(notice->Text()));
        QVERIFY(TextShownWhole(notice));
        QCOMPARE(notice->ActionButton()->text(), QStringLiteral("停止页面"));
        QCOMPARE(notice->OtherButton()->text(), QStringLiteral("继续等待"));
        QVERIFY(notice->OtherButton()->isVisible());

        // Waiting on: the notice goes, and comes back as the page still does not answer.
        QTest::mouseClick(notice->OtherButton(), Qt::LeftButton);
        QVERIFY(!notice->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), HangPatience);
        QCOMPARE(notice->Title(), QStringLiteral("页面没有响应"));

        TEmbeddedWB* browser = Tab(form, 1)->Browser();
        const qint64 pid = browser->page()->renderProcessPid();
        QVERIFY(pid > 0);
        QVERIFY(ProcessLives(pid));
        QTest::mouseClick(notice->ActionButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!ProcessLives(pid), Patience);
        QTRY_COMPARE_WITH_TIMEOUT(notice->Title(), QStringLiteral("页面已停止"), Patience);
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->ActionButton()->text(), QStringLiteral("重新登录"));
        QVERIFY(!notice->OtherButton()->isVisible());
        QVERIFY(!ShowsBusyMark(form, 1));

        f.Server.SetPage("/room", GbPage(QStringLiteral("Room")));
        QTest::mouseClick(notice->ActionButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.Server.Count("/room"), 2, Patience);
        QCOMPARE(f.Server.RequestsTo("/room").last().Body, QByteArray("USER=guest&PASS="));
        QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("Room"), Patience);
        QVERIFY(!notice->isVisible());
        QCOMPARE(Evaluate(browser, QStringLiteral("1 + 1")), QVariant(2));
    }

    // Closing a tab whose page hangs: the close loads a blank page first, which a hung
    // page never takes, so the page's process is ended and the tab goes all the same,
    // whether the hang was already found or is found while the close waits.
    void CloseHungTab_data()
    {
        QTest::addColumn<bool>("found");
        QTest::newRow("hang already found") << true;
        QTest::newRow("hang found during the close") << false;
    }
    void CloseHungTab()
    {
        QFETCH(bool, found);
        TQuickHangs quick;
        TFormFixture f;
        f.Server.SetPage("/room", GbPage(QStringLiteral("Hang"),
                                       "<script>onload = function () { setTimeout(function () "
                                       "{ for (;;) {} }, 0); };</script>"));
        TMainWindow* form = f.LogInGuest(f.Server.Url("/room"));
        QVERIFY(form);
        TEmbeddedWB* browser = Tab(form, 1)->Browser();
        QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("Hang"), Patience);
        if (found)
            QTRY_VERIFY_WITH_TIMEOUT(NoticeShown(form, 1), HangPatience);
        const qint64 pid = browser->page()->renderProcessPid();
        QVERIFY(pid > 0);

        // "关闭" from the tab menu; the tab goes once the close has ended.
        form->TabCommands()->CloseClick();
        QTRY_COMPARE_WITH_TIMEOUT(form->MainPageCtrl()->count(), 1, HangPatience + Patience);
        QCOMPARE(form->MainPageCtrl()->currentIndex(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!ProcessLives(pid), Patience);
    }

    // A web page that hangs while it opens holds nothing: the opening returns at once, its
    // notice comes, and stopping the page ends its load.
    void StopPageThatHangsWhileOpening()
    {
        TQuickHangs quick;
        TFormFixture f;
        f.Server.SetPage("/site", GbPage(QStringLiteral("Hang"), "<script>for (;;) {}</script>"));
        QVERIFY(f.WriteIni(RoomIni(f.Server.Url("/room"))));
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        QVERIFY(form->Manage()->OpenUrl(f.Server.Url("/site")));
        QCOMPARE(form->MainPageCtrl()->currentIndex(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(NoticeShown(form, 1), HangPatience + Patience);
        QCOMPARE(NoticeOf(form, 1)->Title(), QStringLiteral("页面没有响应"));
        QTest::mouseClick(NoticeOf(form, 1)->ActionButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(NoticeOf(form, 1)->Title(), QStringLiteral("页面已停止"),
                                  Patience);
        QCOMPARE(NoticeOf(form, 1)->ActionButton()->text(), QStringLiteral("重新载入"));
    }

    // A page that is only busy for a while answers again, and its notice goes by itself.
    void BusyPageAnswersAgain()
    {
        TQuickHangs quick;
        TFormFixture f;
        f.Server.SetPage("/room", GbPage(QStringLiteral("Busy"),
                                       "<script>onload = function () { setTimeout(function () {"
                                       " var end = Date.now() + 8000; while (Date.now() < end) {}"
                                       " document.title = 'Awake'; }, 0); };</script>"));
        TMainWindow* form = f.LogInGuest(f.Server.Url("/room"));
        QVERIFY(form);
        QTRY_VERIFY_WITH_TIMEOUT(NoticeShown(form, 1), HangPatience);
        TTabNotice* notice = NoticeOf(form, 1);
        QCOMPARE(notice->Title(), QStringLiteral("页面没有响应"));
        TEmbeddedWB* browser = Tab(form, 1)->Browser();
        QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("Awake"), Patience);
        QTRY_VERIFY_WITH_TIMEOUT(!notice->isVisible(), Patience);
        QCOMPARE(f.Server.Count("/room"), 1);
    }
};

QUORVEX_GUI_TEST_MAIN(TestNotice)
#include "tst_notice.moc"
