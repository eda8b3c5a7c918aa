// Tabs that heal by themselves: a server out of reach is tried again with growing pauses
// until it answers, a room whose page process ended is entered again, and a wait ends at
// once when the network comes back or the machine wakes. What the room server sees is
// what counts.

#include "app/program.h"
#include "app/tabs/manage.h"
#include "app/tabs/tabnotice.h"
#include "formfixture.h"
#include "platform/browser.h"
#include "platform/profiles.h"
#include "platform/wakewatch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <memory>

#include <algorithm>
#include <csignal>
#include <unistd.h>

namespace {

constexpr int Patience = 20000; // ms; a cold browser engine on a busy machine is slow
constexpr int HangPatience = 15000;

QByteArray RefusingUrl(quint16 port)
{
    return "http://127.0.0.1:" + QByteArray::number(port) + "/room";
}

bool NoticeShown(const TTab* tab)
{
    return tab && tab->Notice() && tab->Notice()->isVisibleTo(tab);
}

// The ints a spy of one int argument has seen.
QList<int> Values(const QSignalSpy& spy)
{
    QList<int> out;
    for (const QList<QVariant>& call : spy)
        out.append(call.at(0).toInt());
    return out;
}

// When each load of the page failed, in ms from the start of the clock.
class TFailures {
public:
    TFailures(TTab* tab, const QElapsedTimer& clock)
    {
        QObject::connect(tab->Browser()->page(), &QWebEnginePage::loadingChanged, tab,
                         [this, &clock](const QWebEngineLoadingInfo& info) {
                             if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
                                 At.append(clock.elapsed());
                         });
    }
    QList<qint64> At;
};

// What tells that the wait is over.
enum class TBack { Network, Wake, Logind };

} // namespace

Q_DECLARE_METATYPE(TBack)

class TestRetry : public QObject {
    Q_OBJECT

    // A system bus of the test's own, on which the test is logind.
    QProcess FSystemBus;
    QString FSystemBusAddress;
    bool FMarked = false;
    static inline const QString LogindName = QStringLiteral("logind");

    // Sends a signal of logind's on the test's system bus.
    static bool SendLogind(const QString& member, const QVariantList& arguments)
    {
        QDBusMessage message = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
            member);
        message.setArguments(arguments);
        return QDBusConnection(LogindName).send(message);
    }

private:
    // The window over one room at roomUrl; the room is entered as the guest or the address
    // opened in a web tab, which is tab 1.
    TTab* Open(TFormFixture& f, const QByteArray& url, bool room)
    {
        if (!f.WriteIni(RoomIni(url)))
            return nullptr;
        TMainWindow* form = f.StartShown();
        if (!form)
            return nullptr;
        if (room)
            form->Manage()->OpenRoom(Cp936::Encode(QStringLiteral("测试聊天室")), url, "guest",
                                     "pw 1");
        else
            form->Manage()->OpenUrl(url);
        return form->Manage()->Tab(1);
    }

private slots:
    // Before the first tab, so that the program's watch finds logind there.
    void initTestCase()
    {
        FSystemBus.start(QStringLiteral("dbus-daemon"),
                         {QStringLiteral("--config-file=") + QFINDTESTDATA("session-bus.conf"),
                          QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        QVERIFY(FSystemBus.waitForStarted());
        QVERIFY(FSystemBus.waitForReadyRead(10000));
        FSystemBusAddress = QString::fromUtf8(FSystemBus.readLine().trimmed());
        QVERIFY(!FSystemBusAddress.isEmpty());
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", FSystemBusAddress.toUtf8());
        QDBusConnection logind = QDBusConnection::connectToBus(FSystemBusAddress, LogindName);
        QVERIFY(logind.isConnected());
        QVERIFY(logind.registerService(QStringLiteral("org.freedesktop.login1")));
    }
    void init() { TTab::SetRetryTimes(TTab::FirstPauseMs, TTab::MinuteMs); }
    void cleanupTestCase()
    {
        TTab::SetRetryTimes(TTab::FirstPauseMs, TTab::MinuteMs);
        QDBusConnection::disconnectFromBus(LogindName);
        FSystemBus.kill();
        FSystemBus.waitForFinished();
    }

    // Nothing listens: the tab tries again after the first pause, then after twice the
    // last, never longer than the minute; once the server is there it is entered, with
    // the request a refresh makes, and the tries end.
    void RefusedUntilServed_data()
    {
        QTest::addColumn<bool>("room");
        QTest::newRow("room") << true;
        QTest::newRow("web") << false;
    }
    void RefusedUntilServed()
    {
        QFETCH(bool, room);
        // A minute of 1.2 s: pauses of 0.3, 0.6, 1.2 and 1.2 s.
        TTab::SetRetryTimes(300, 1200);
        TFormFixture f;
        const quint16 port = RefusingPort();
        QVERIFY(port);
        QElapsedTimer clock;
        clock.start();
        TTab* tab = Open(f, RefusingUrl(port), room);
        QVERIFY(tab);
        QSignalSpy planned(tab, &TTab::RetryPlanned);
        TFailures failures(tab, clock);

        QTRY_VERIFY_WITH_TIMEOUT(planned.count() >= 4, Patience);
        QCOMPARE(Values(planned).mid(0, 4), (QList<int>{300, 600, 1200, 1200}));
        QVERIFY(NoticeShown(tab));
        // Each try came no sooner than its pause after the failure before it.
        QTRY_VERIFY_WITH_TIMEOUT(failures.At.size() >= 4, Patience);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(failures.At.at(i + 1) - failures.At.at(i) >= Values(planned).at(i) * 9 / 10,
                     qPrintable(QStringLiteral("try %1 came %2 ms after the failure")
                                    .arg(i + 2)
                                    .arg(failures.At.at(i + 1) - failures.At.at(i))));

        TRoomServer late(port);
        late.SetPage("/room", GbPage(QStringLiteral("Room")));
        QTRY_COMPARE_WITH_TIMEOUT(late.Count("/room"), 1, Patience);
        QTRY_COMPARE_WITH_TIMEOUT(tab->Browser()->title(), QStringLiteral("Room"), Patience);
        QTRY_VERIFY_WITH_TIMEOUT(!NoticeShown(tab), Patience);
        QVERIFY(!tab->IsWaitingToRetry());
        const int plans = planned.count();

        // "刷新" sends what the tries sent, from the same browser and its profile.
        f.Form->Manage()->RefreshPage(tab);
        QTRY_COMPARE_WITH_TIMEOUT(late.Count("/room"), 2, Patience);
        const TRoomServer::TRequest tried = late.RequestsTo("/room").at(0);
        const TRoomServer::TRequest refreshed = late.RequestsTo("/room").at(1);
        QCOMPARE(tried.Method, room ? QByteArray("POST") : QByteArray("GET"));
        QCOMPARE(tried.Method, refreshed.Method);
        QCOMPARE(tried.Query, refreshed.Query);
        QCOMPARE(tried.Header("Content-Type"), refreshed.Header("Content-Type"));
        QCOMPARE(tried.Body, refreshed.Body);
        if (room) {
            QCOMPARE(tried.Body, QByteArray("USER=guest&PASS=pw+%31"));
            QCOMPARE(
                tab->Browser()->page()->profile(),
                TestProgram().Profiles().ForLogin(QString::fromLatin1(RefusingUrl(port)), "guest"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(tab->Browser()->title(), QStringLiteral("Room"), Patience);
        QCOMPARE(planned.count(), plans);
    }

    // An answer of the server, whatever its status, is the room's: no try follows, while
    // a tab beside it whose server is out of reach tries on.
    void HttpErrorNotRetried_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("500") << 500;
        QTest::newRow("404") << 404;
        QTest::newRow("503") << 503;
    }
    void HttpErrorNotRetried()
    {
        QFETCH(int, status);
        TTab::SetRetryTimes(200, 800);
        TFormFixture f;
        TRoomServer::TPage error;
        error.Status = status;
        error.Body = GbPage(QStringLiteral("Error page of the server"));
        f.Server.SetPage("/room", error);
        TTab* tab = Open(f, f.Server.Url("/room"), true);
        QVERIFY(tab);
        QSignalSpy planned(tab, &TTab::RetryPlanned);
        QTRY_VERIFY_WITH_TIMEOUT(NoticeShown(tab), Patience);
        QVERIFY2(tab->Notice()->Text().contains(QStringLiteral("HTTP %1").arg(status)),
                 qPrintable(tab->Notice()->Text()));
        QVERIFY(!tab->Notice()->Text().contains(QStringLiteral("秒后")));
        QVERIFY(!tab->IsWaitingToRetry());

        // The control: a refused room beside it has tried three times meanwhile.
        const quint16 port = RefusingPort();
        f.Form->Manage()->OpenRoom("other", RefusingUrl(port), "guest", "");
        QSignalSpy otherPlanned(f.Form->Manage()->Tab(2), &TTab::RetryPlanned);
        QTRY_VERIFY_WITH_TIMEOUT(otherPlanned.count() >= 4, Patience);
        QCOMPARE(f.Server.Count("/room"), 1);
        QCOMPARE(planned.count(), 0);
        QVERIFY(NoticeShown(tab));
    }

    // The notice counts the seconds to the next try down, and its button tries at once.
    void Countdown_data()
    {
        QTest::addColumn<bool>("room");
        QTest::addColumn<QString>("retry");
        QTest::newRow("room") << true << QStringLiteral("重新登录");
        QTest::newRow("web") << false << QStringLiteral("重新载入");
    }
    void Countdown()
    {
        QFETCH(bool, room);
        QFETCH(QString, retry);
        TFormFixture f;
        const quint16 port = RefusingPort();
        TTab* tab = Open(f, RefusingUrl(port), room);
        QVERIFY(tab);
        QTRY_VERIFY_WITH_TIMEOUT(NoticeShown(tab), Patience);
        TTabNotice* notice = tab->Notice();
        QVERIFY2(notice->Text().endsWith(QStringLiteral("\n\n5 秒后") + retry + u'。'),
                 qPrintable(notice->Text()));
        QVERIFY(notice->Text().startsWith(room ? QStringLiteral("聊天室的服务器没有应答")
                                               : QStringLiteral("网站的服务器没有应答")));
        QElapsedTimer clock;
        clock.start();
        // The seconds left as the notice shows them, down to 2. A busy machine may let a tick
        // come late and a number go by unseen; what is seen only ever goes down.
        QList<int> seen{5};
        const bool counted = QTest::qWaitFor(
            [&] {
                for (int left = 4; left >= 1; --left)
                    if (notice->Text().endsWith(QStringLiteral("%1 秒后").arg(left) + retry +
                                                u'。')) {
                        if (left != seen.last())
                            seen.append(left);
                        break;
                    }
                return seen.last() <= 2;
            },
            Patience);
        QVERIFY2(counted, qPrintable(notice->Text()));
        QVERIFY(std::is_sorted(seen.rbegin(), seen.rend()));
        QVERIFY(notice->isVisible());
        // Three ticks of a second each, at least.
        QVERIFY2(clock.elapsed() >= 1800, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(notice->ActionButton()->text(), retry);
        QVERIFY(notice->ActionButton()->isVisible());
        QVERIFY(tab->IsWaitingToRetry());

        TRoomServer late(port);
        late.SetPage("/room", GbPage(QStringLiteral("Room")));
        QTest::mouseClick(notice->ActionButton(), Qt::LeftButton);
        // The press is the try: the wait is over at once.
        QVERIFY(!tab->IsWaitingToRetry());
        QTRY_COMPARE_WITH_TIMEOUT(late.Count("/room"), 1, Patience);
        QTRY_COMPARE_WITH_TIMEOUT(tab->Browser()->title(), QStringLiteral("Room"), Patience);
        QVERIFY(!NoticeShown(tab));
        QCOMPARE(late.Count("/room"), 1);
        QCOMPARE(late.RequestsTo("/room").first().Method,
                 room ? QByteArray("POST") : QByteArray("GET"));
    }

    // A room whose page process is killed is entered again by itself at once; killed again
    // within the minute, it shows its notice and tries after the first pause.
    void KilledProcessLogsInAgain()
    {
        TTab::SetRetryTimes(400, 30000);
        TFormFixture f;
        f.Server.SetPage("/room", GbPage(QStringLiteral("Room")));
        TTab* tab = Open(f, f.Server.Url("/room"), true);
        QVERIFY(tab);
        QSignalSpy planned(tab, &TTab::RetryPlanned);
        TEmbeddedWB* browser = tab->Browser();
        QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("Room"), Patience);
        QTRY_VERIFY_WITH_TIMEOUT(browser->page()->renderProcessPid() > 0, Patience);
        qint64 pid = browser->page()->renderProcessPid();
        QCOMPARE(::kill(static_cast<pid_t>(pid), SIGKILL), 0);

        QTRY_COMPARE_WITH_TIMEOUT(f.Server.Count("/room"), 2, Patience);
        QCOMPARE(Values(planned), QList<int>{0});
        QCOMPARE(f.Server.RequestsTo("/room").at(1).Body, f.Server.RequestsTo("/room").at(0).Body);
        QCOMPARE(f.Server.RequestsTo("/room").at(1).Method, QByteArray("POST"));
        QTRY_VERIFY_WITH_TIMEOUT(browser->page()->renderProcessPid() > 0 &&
                                     browser->page()->renderProcessPid() != pid,
                                 Patience);
        QTRY_VERIFY_WITH_TIMEOUT(!tab->IsLoading(), Patience);
        QCOMPARE(browser->title(), QStringLiteral("Room"));
        QVERIFY(!NoticeShown(tab));

        // Again, soon after: now it waits, and says so.
        pid = browser->page()->renderProcessPid();
        QCOMPARE(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(NoticeShown(tab), Patience);
        QCOMPARE(tab->Notice()->Title(), QStringLiteral("页面已停止运行"));
        QCOMPARE(Values(planned), (QList<int>{0, 400}));
        QTRY_COMPARE_WITH_TIMEOUT(f.Server.Count("/room"), 3, Patience);
        QTRY_VERIFY_WITH_TIMEOUT(browser->page()->renderProcessPid() > 0 &&
                                     browser->page()->renderProcessPid() != pid,
                                 Patience);
        QTRY_VERIFY_WITH_TIMEOUT(!NoticeShown(tab), Patience);
        QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("Room"), Patience);

        // And again: the pause has grown.
        QTRY_VERIFY_WITH_TIMEOUT(!tab->IsLoading(), Patience);
        pid = browser->page()->renderProcessPid();
        QCOMPARE(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
        QTRY_COMPARE_WITH_TIMEOUT(Values(planned), (QList<int>{0, 400, 800}), Patience);
        QTRY_COMPARE_WITH_TIMEOUT(f.Server.Count("/room"), 4, Patience);
        QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("Room"), Patience);
    }

    // A page the user stopped stays stopped until the user asks for it again.
    void StoppedPageWaits()
    {
        TTab::SetRetryTimes(200, 30000);
        TQuickHangs quick;
        TFormFixture f;
        f.Server.SetPage("/room", GbPage(QStringLiteral("Hang"),
                                       "<script>onload = function () { setTimeout(function () "
                                       "{ for (;;) {} }, 0); };</script>"));
        TTab* tab = Open(f, f.Server.Url("/room"), true);
        QVERIFY(tab);
        QSignalSpy planned(tab, &TTab::RetryPlanned);
        QTRY_VERIFY_WITH_TIMEOUT(NoticeShown(tab), HangPatience + Patience);
        QCOMPARE(tab->Notice()->Title(), QStringLiteral("页面没有响应"));
        QTest::mouseClick(tab->Notice()->ActionButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(tab->Notice()->Title(), QStringLiteral("页面已停止"), Patience);
        QVERIFY(!tab->IsWaitingToRetry());
        QCOMPARE(planned.count(), 0);
        QVERIFY(!tab->Notice()->Text().contains(QStringLiteral("秒后")));
        QCOMPARE(f.Server.Count("/room"), 1);
    }

    // The network back, or the machine awake: every tab that waits tries at once, long
    // before its pause is over; a tab that waits for nothing is left alone.
    void TryAtOnce_data()
    {
        QTest::addColumn<TBack>("back");
        QTest::newRow("network back") << TBack::Network;
        QTest::newRow("woken from sleep") << TBack::Wake;
        QTest::newRow("logind tells of the wake") << TBack::Logind;
    }
    void TryAtOnce()
    {
        QFETCH(TBack, back);
        TTab::SetRetryTimes(TTab::MinuteMs, TTab::MinuteMs);
        TFormFixture f;
        f.Server.SetPage("/well", GbPage(QStringLiteral("Well")));
        const quint16 port = RefusingPort();
        TTab* waiting = Open(f, RefusingUrl(port), true);
        QVERIFY(waiting);
        f.Form->Manage()->OpenRoom("well", f.Server.Url("/well"), "guest", "");
        TTab* well = f.Form->Manage()->Tab(2);
        QTRY_COMPARE_WITH_TIMEOUT(well->Browser()->title(), QStringLiteral("Well"), Patience);
        QTRY_VERIFY_WITH_TIMEOUT(waiting->IsWaitingToRetry(), Patience);
        QVERIFY(waiting->Notice()->Text().contains(QStringLiteral("60 秒后重新登录")));
        QVERIFY(!well->IsWaitingToRetry());

        TRoomServer late(port);
        late.SetPage("/room", GbPage(QStringLiteral("Room")));
        QElapsedTimer clock;
        clock.start();
        switch (back) {
        case TBack::Network:
            TestProgram().WakeWatch().NetworkReturned();
            QVERIFY(!waiting->IsWaitingToRetry());
            break;
        case TBack::Wake:
            TestProgram().WakeWatch().Woke();
            QVERIFY(!waiting->IsWaitingToRetry());
            break;
        case TBack::Logind: {
            // Going to sleep ends no wait: the wait is still there once a signal sent after
            // it has come.
            FMarked = false;
            QVERIFY(QDBusConnection::systemBus().connect(
                QString(), QStringLiteral("/org/freedesktop/login1"),
                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Marker"), this,
                SLOT(Marked())));
            QVERIFY(SendLogind(QStringLiteral("PrepareForSleep"), {true}));
            QVERIFY(SendLogind(QStringLiteral("Marker"), {}));
            QTRY_VERIFY_WITH_TIMEOUT(FMarked, Patience);
            QVERIFY(waiting->IsWaitingToRetry());
            QVERIFY(SendLogind(QStringLiteral("PrepareForSleep"), {false}));
            QTRY_VERIFY_WITH_TIMEOUT(!waiting->IsWaitingToRetry(), Patience);
            break;
        }
        }
        QTRY_COMPARE_WITH_TIMEOUT(late.Count("/room"), 1, Patience);
        QTRY_COMPARE_WITH_TIMEOUT(waiting->Browser()->title(), QStringLiteral("Room"), Patience);
        QVERIFY2(clock.elapsed() < TTab::MinuteMs / 2, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(late.RequestsTo("/room").first().Body, QByteArray("USER=guest&PASS=pw+%31"));
        QVERIFY(!NoticeShown(waiting));
        QCOMPARE(f.Server.Count("/well"), 1);
    }

    // The network comes back only from a state known to be down.
    void NetworkCameBack_data()
    {
        using R = QNetworkInformation::Reachability;
        QTest::addColumn<R>("before");
        QTest::addColumn<R>("now");
        QTest::addColumn<bool>("back");
        QTest::newRow("disconnected, online") << R::Disconnected << R::Online << true;
        QTest::newRow("local, online") << R::Local << R::Online << true;
        QTest::newRow("site, online") << R::Site << R::Online << true;
        QTest::newRow("unknown, online") << R::Unknown << R::Online << false;
        QTest::newRow("online, online") << R::Online << R::Online << false;
        QTest::newRow("disconnected, local") << R::Disconnected << R::Local << false;
        QTest::newRow("online, disconnected") << R::Online << R::Disconnected << false;
    }
    void NetworkCameBack()
    {
        QFETCH(QNetworkInformation::Reachability, before);
        QFETCH(QNetworkInformation::Reachability, now);
        QFETCH(bool, back);
        QCOMPARE(TWakeWatch::CameBack(before, now), back);
    }

    // A closed tab tries no more, not even while the close waits for its pages to be
    // left (here for a hung page closed with it), while one that stays open tries on.
    void ClosedTabStopsTrying()
    {
        TTab::SetRetryTimes(50, 100);
        TFormFixture f;
        // An unload handler, so that the engine asks the hung page to be left.
        f.Server.SetPage("/hang", GbPage(QStringLiteral("Hang"),
                                       "<script>onunload = function () {};"
                                       " onload = function () { setTimeout(function () "
                                       "{ for (;;) {} }, 0); };</script>"));
        const quint16 port = RefusingPort();
        TTab* closing = Open(f, RefusingUrl(port), true);
        QVERIFY(closing);
        f.Form->Manage()->OpenRoom("hang", f.Server.Url("/hang"), "guest", "");
        TTab* hung = f.Form->Manage()->Tab(2);
        const quint16 otherPort = RefusingPort();
        QVERIFY(otherPort != port);
        f.Form->Manage()->OpenRoom("other", RefusingUrl(otherPort), "guest", "");
        TTab* staying = f.Form->Manage()->Tab(3);
        QTRY_VERIFY_WITH_TIMEOUT(closing->IsWaitingToRetry(), Patience);
        QTRY_COMPARE_WITH_TIMEOUT(hung->Browser()->title(), QStringLiteral("Hang"), Patience);
        // Loaded: its endless loop runs from now on.
        QTRY_VERIFY_WITH_TIMEOUT(!hung->IsLoading(), Patience);

        TRoomServer late(port);
        late.SetPage("/room", GbPage(QStringLiteral("Room")));
        // The close waits for the hung page to be left (the engine gives up on its unload
        // handlers after a while), longer than two of the longest pauses.
        QSignalSpy closingPlanned(closing, &TTab::RetryPlanned);
        QSignalSpy planned(staying, &TTab::RetryPlanned);
        QSignalSpy ended(f.Form->Manage(), &TManage::ClosesEnded);
        QElapsedTimer clock;
        clock.start();
        f.Form->Manage()->ClosePages({closing, hung});
        QVERIFY(f.Form->Manage()->ClosesPending());
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, Patience);
        QVERIFY2(clock.elapsed() >= 250, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(closingPlanned.count(), 0);
        QCOMPARE(f.Form->MainPageCtrl()->count(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(planned.count() >= 3, Patience);
        QCOMPARE(late.Count(), 0);
    }

public slots:
    void Marked() { FMarked = true; }
};

QUORVEX_GUI_TEST_MAIN(TestRetry)
#include "tst_retry.moc"
