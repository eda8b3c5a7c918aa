// Page messages on a desktop with no notification area but with a notification service,
// as the service sees them: run on a private session bus (dbus-run-session), where this
// test owns org.freedesktop.Notifications on a connection of its own. The message names
// its room or site; a click on it, wherever it was shown, brings back the window with
// that tab active; the in-program popup stays the last fallback. Each tab has one
// notification at a time, withdrawn once the tab is in front; silenced tabs and "do not
// disturb" keep them off the desktop while the tabs are still marked.

#include "formfixture.h"

#include "app/tabs/attention.h"
#include "app/tabs/manage.h"
#include "app/window/tabcommands.h"
#include "app/window/traywiring.h"
#include "core/programstate.h"
#include "platform/browser.h"
#include "platform/notifier.h"
#include "platform/tray.h"

#include <QComboBox>
#include <QDBusAbstractInterface>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QWebEnginePage>
#include <memory>
#include <optional>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString ObjectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
constexpr int Patience = 20000;

QByteArray Gbk(const QString& text)
{
    return Cp936::Encode(text);
}

QByteArray Page(const QString& script = QString())
{
    QString html = QStringLiteral("<html><head><title>Room</title></head><body>in");
    if (!script.isEmpty())
        html += QStringLiteral("<script>%1</script>").arg(script);
    return Gbk(html + QStringLiteral("</body></html>"));
}

QString MessageTitle()
{
    return QStringLiteral("消息提示") + QString(26, u' ');
}

QPixmap RedPixmap()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::red);
    return pixmap;
}

QWidget* VisiblePopup(TCoolTrayIcon* tray)
{
    QWidget* popup = tray->BalloonPopup();
    return popup && popup->isVisible() ? popup : nullptr;
}

} // namespace

// A notification service as small as the desktop's: it records what it is asked,
// answers with ids of its own, and can refuse or hold its answers.
class TNotificationService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct TCall {
        QString AppName;
        uint ReplacesId = 0;
        QString AppIcon;
        QString Summary;
        QString Body;
        QStringList Actions;
        QVariantMap Hints;
        int Timeout = 0;
        uint Id = 0;
    };

    QList<TCall> Calls;
    // The ids the program asked to take off the desktop, in order.
    QList<uint> Closed;
    int Attempts = 0;
    QStringList Capabilities{QStringLiteral("body"), QStringLiteral("actions")};
    bool Refuse = false;
    bool Hold = false;

    void Reset()
    {
        Calls.clear();
        Closed.clear();
        Attempts = 0;
        Capabilities = {QStringLiteral("body"), QStringLiteral("actions")};
        Refuse = false;
        Hold = false;
        FHeld.clear();
    }

    // Answers the calls held so far, on the connection each came in on.
    void Answer()
    {
        const QList<THeld> held = FHeld;
        FHeld.clear();
        for (const THeld& call : held)
            QDBusConnection(call.Connection).send(call.Message.createReply(call.Id));
    }

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int timeout)
    {
        ++Attempts;
        if (Refuse) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("not now"));
            return 0;
        }
        const uint id = replacesId != 0 ? replacesId : ++FLastId;
        Calls.append({appName, replacesId, appIcon, summary, body, actions, hints, timeout, id});
        if (Hold) {
            setDelayedReply(true);
            FHeld.append({message(), connection().name(), id});
        }
        return id;
    }

    QStringList GetCapabilities() { return Capabilities; }

    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion)
    {
        vendor = QStringLiteral("Quorvex tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("test-notifications");
    }

    void CloseNotification(uint id) { Closed.append(id); }

private:
    struct THeld {
        QDBusMessage Message;
        QString Connection;
        uint Id = 0;
    };
    uint FLastId = 0;
    QList<THeld> FHeld;
};

// What the program's own connection hears of the service's clicks: a signal sent after
// another one arrives after it, so its arrival says the first has been handled.
class TActionProbe : public QDBusAbstractInterface {
    Q_OBJECT
public:
    explicit TActionProbe(QObject* parent)
        : QDBusAbstractInterface(Service, ObjectPath, "org.freedesktop.Notifications",
                                 QDBusConnection::sessionBus(), parent)
    {
    }

signals:
    void ActionInvoked(uint id, const QString& actionKey);
};

class TestNotify : public QObject {
    Q_OBJECT

private:
    QDBusConnection FBus{QStringLiteral("unset")};
    TNotificationService FService;
    // The program's clock: from FClockAt on, as time goes.
    QDateTime FClockAt;
    QElapsedTimer FClockRunning;

    void SetClock(const QDateTime& at)
    {
        FClockAt = at;
        FClockRunning.restart();
    }

    static QDateTime Today(int h, int m, int s, int ms = 0)
    {
        return QDateTime(QDate::currentDate(), QTime(h, m, s, ms));
    }

    // The service says the user clicked (or closed) notification id. A targeted signal
    // goes to the program's connection only, as the desktop's services send it.
    void Emit(const QString& name, const QVariantList& arguments, bool targeted = true)
    {
        QDBusMessage signal =
            targeted ? QDBusMessage::createTargetedSignal(
                           QDBusConnection::sessionBus().baseService(), ObjectPath, Interface, name)
                     : QDBusMessage::createSignal(ObjectPath, Interface, name);
        signal.setArguments(arguments);
        QVERIFY(FBus.send(signal));
    }

    // Returns once the program has heard every signal the service sent before.
    void Settle()
    {
        TActionProbe probe(nullptr);
        bool heard = false;
        connect(&probe, &TActionProbe::ActionInvoked, &probe,
                [&heard](uint id, const QString& key) {
                    if (id == 0 && key == QStringLiteral("settle"))
                        heard = true;
                });
        Emit(QStringLiteral("ActionInvoked"), {0u, QStringLiteral("settle")});
        QTRY_VERIFY_WITH_TIMEOUT(heard, Patience);
    }

    // The notification showing, once the program knows its id.
    static bool KnowsId(TMainWindow* form, uint id)
    {
        auto* notifier = form->TrayWiring()->Tray()->findChild<TDesktopNotifier*>();
        return notifier && QTest::qWaitFor([&] { return notifier->CurrentId() == id; }, Patience);
    }

    static QWidget* OpenRoom(TFormFixture& f, const QString& name, const QByteArray& path)
    {
        f.Form->Manage()->OpenRoom(Gbk(name), f.Server.Url(path), "user", "pw");
        return f.Form->MainPageCtrl()->currentWidget();
    }

    // The window sent away, the home tab showing.
    static void SendAway(TMainWindow* form, bool hide)
    {
        form->MainPageCtrl()->setCurrentIndex(0);
        if (hide)
            form->hide();
        else
            form->showMinimized();
        QVERIFY(hide ? !form->isVisible() : form->isMinimized());
    }

    // A tab whose quiet page has loaded; it is the active one.
    static QWidget* OpenQuiet(TFormFixture& f, const QString& name, bool web = false)
    {
        if (web)
            f.Form->Manage()->OpenUrl(f.Server.Url("/quiet"));
        else
            f.Form->Manage()->OpenRoom(Gbk(name), f.Server.Url("/quiet"), "user", "pw");
        QWidget* tab = f.Form->MainPageCtrl()->currentWidget();
        TTab* page = f.Form->Manage()->Tab(tab);
        const bool loaded =
            page && QTest::qWaitFor(
                        [page] { return page->Browser() && page->Browser()->title() == u"Room"; },
                        Patience);
        return loaded ? tab : nullptr;
    }

    // The window shown, and in it two room tabs on the quiet page, "大厅" and then "小屋",
    // each loaded; nullptr for what failed.
    struct TTwoQuiet {
        TMainWindow* Form = nullptr;
        QWidget* First = nullptr;
        QWidget* Second = nullptr;
    };
    static TTwoQuiet StartWithTwoQuiet(TFormFixture& f)
    {
        f.Server.SetPage("/quiet", Page());
        TTwoQuiet shown;
        shown.Form = f.StartShown();
        if (!shown.Form)
            return shown;
        shown.First = OpenQuiet(f, QStringLiteral("大厅"));
        shown.Second = OpenQuiet(f, QStringLiteral("小屋"));
        return shown;
    }

    // The tab's page raises the message; true once the program has taken it (an alert
    // returns to its script only then).
    static bool Alerted(TMainWindow* form, QWidget* tab, const QString& text)
    {
        auto done = std::make_shared<bool>(false);
        form->Manage()->Tab(tab)->Browser()->page()->runJavaScript(
            QStringLiteral("alert('%1'); 1;").arg(text), [done](const QVariant&) { *done = true; });
        return QTest::qWaitFor([done] { return *done; }, Patience);
    }

    // What the tab's page script gives back.
    static QVariant Evaluate(TMainWindow* form, QWidget* tab, const QString& script)
    {
        auto result = std::make_shared<std::optional<QVariant>>();
        form->Manage()->Tab(tab)->Browser()->page()->runJavaScript(
            script, [result](const QVariant& value) { *result = value; });
        if (!QTest::qWaitFor([result] { return result->has_value(); }, Patience))
            return QVariant();
        return result->value_or(QVariant());
    }

    static bool SaysQuiet(TMainWindow* form)
    {
        return form->TrayWiring()->Tray()->Hint().split(u'\n').contains(QStringLiteral("免打扰"));
    }

    static QAction* QuietAction(TMainWindow* form, const QString& kind)
    {
        return kind == u"on"     ? form->TrayWiring()->QuietOnAction()
               : kind == u"hour" ? form->TrayWiring()->QuietHourAction()
               : kind == u"off"  ? form->TrayWiring()->QuietOffAction()
                                 : form->TrayWiring()->QuietTomorrowAction();
    }

    // The window again over the same state folder, its home tab alone.
    static TMainWindow* Restart(TFormFixture& f)
    {
        f.Form.reset();
        TMainWindow* form = f.StartShown();
        return form && form->MainPageCtrl()->count() == 1 ? form : nullptr;
    }

    void WithdrawService()
    {
        FBus.unregisterService(Service);
        QTRY_VERIFY_WITH_TIMEOUT(
            !QDBusConnection::sessionBus().interface()->isServiceRegistered(Service).value(),
            Patience);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
        FBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                             QStringLiteral("notification-service"));
        QVERIFY(FBus.isConnected());
        QVERIFY(FBus.registerObject(ObjectPath, &FService, QDBusConnection::ExportAllSlots));
    }

    void init()
    {
        SetClock(Today(12, 0, 0));
        TAttention::SetClockForTesting(
            [this] { return FClockAt.addMSecs(FClockRunning.elapsed()); });
        FService.Reset();
        QVERIFY(FBus.registerService(Service));
    }

    void cleanup()
    {
        WithdrawService();
        TAttention::SetClockForTesting(nullptr);
    }

    void cleanupTestCase() { QDBusConnection::disconnectFromBus(FBus.name()); }

    // The login from the panel; the room's alert goes to the service, named by the room.
    void RoomMessageReachesService()
    {
        TFormFixture f;
        f.Server.SetPage("/room", Page(QStringLiteral("alert('欢迎光临')")));
        QVERIFY(
            f.WriteIni({"[system]", "tray=0", "[username]", "[room]",
                        QStringLiteral("测试聊天室=") + QString::fromLatin1(f.Server.Url("/room")),
                        "[website]"}));
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        form->LoginPanel()->NameList()->setEditText(QStringLiteral("张三"));
        QTest::mouseClick(form->LoginPanel()->LoginBtn(), Qt::LeftButton);

        QTRY_COMPARE_WITH_TIMEOUT(FService.Calls.size(), 1, Patience);
        const TNotificationService::TCall call = FService.Calls.first();
        QCOMPARE(call.AppName, QStringLiteral("Quorvex"));
        QCOMPARE(call.ReplacesId, 0u);
        QCOMPARE(call.Summary, MessageTitle());
        QCOMPARE(call.Body, QStringLiteral("【测试聊天室】欢迎光临"));
        QVERIFY(call.Actions.contains(QStringLiteral("default")));
        QCOMPARE(call.Timeout, 10000);
        // The program's own picture goes along, as the balloon's icon kind 4 asks.
        QVERIFY(call.Hints.contains(QStringLiteral("image-data")));
        // The balloon as the program keeps it, and no popup besides.
        QCOMPARE(form->TrayWiring()->Tray()->BalloonText(),
                 QStringLiteral("【测试聊天室】欢迎光临"));
        QVERIFY(!VisiblePopup(form->TrayWiring()->Tray()));
        QVERIFY(f.Boxes.Boxes.isEmpty());
    }

    void ClickMakesThatTabActive_data()
    {
        QTest::addColumn<bool>("hide");
        QTest::addColumn<bool>("targeted");
        QTest::newRow("minimised, signal to the program") << false << true;
        QTest::newRow("hidden, signal to the program") << true << true;
        QTest::newRow("minimised, signal to all") << false << false;
        QTest::newRow("hidden, signal to all") << true << false;
    }

    void ClickMakesThatTabActive()
    {
        QFETCH(bool, hide);
        QFETCH(bool, targeted);
        TFormFixture f;
        f.Server.SetPage("/loud", Page(QStringLiteral("alert('hello')")));
        f.Server.SetPage("/quiet", Page());
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        QWidget* loud = OpenRoom(f, QStringLiteral("大厅"), "/loud");
        QTRY_COMPARE_WITH_TIMEOUT(FService.Calls.size(), 1, Patience);
        QWidget* quiet = OpenRoom(f, QStringLiteral("小屋"), "/quiet");
        QCOMPARE(form->MainPageCtrl()->currentWidget(), quiet);
        const uint id = FService.Calls.first().Id;
        QVERIFY(KnowsId(form, id));
        SendAway(form, hide);

        Emit(QStringLiteral("ActionInvoked"), {id, QStringLiteral("default")}, targeted);

        QTRY_COMPARE_WITH_TIMEOUT(form->MainPageCtrl()->currentWidget(), loud, Patience);
        QVERIFY(form->isVisible());
        QVERIFY(!form->isMinimized());
        QCOMPARE(form->MainPageCtrl()->count(), 3);
    }

    // The tab is gone by the time of the click: the window comes back, nothing else.
    void ClickAfterTabClosedShowsWindow()
    {
        TFormFixture f;
        f.Server.SetPage("/loud", Page(QStringLiteral("alert('hello')")));
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        QWidget* loud = OpenRoom(f, QStringLiteral("大厅"), "/loud");
        QTRY_COMPARE_WITH_TIMEOUT(FService.Calls.size(), 1, Patience);
        const uint id = FService.Calls.first().Id;
        QVERIFY(KnowsId(form, id));
        form->Manage()->ClosePage(loud);
        QTRY_COMPARE(form->MainPageCtrl()->count(), 1);
        SendAway(form, true);

        Emit(QStringLiteral("ActionInvoked"), {id, QStringLiteral("default")});

        QTRY_VERIFY_WITH_TIMEOUT(form->isVisible(), Patience);
        QCOMPARE(form->MainPageCtrl()->count(), 1);
        QCOMPARE(form->MainPageCtrl()->currentIndex(), 0);
    }

    void ClickThatIsNotOnTheShowingOneDoesNothing_data()
    {
        QTest::addColumn<bool>("closedFirst"); // the service closed the one showing first
        QTest::addColumn<int>("idOffset");     // from the id of the notification showing
        QTest::addColumn<QString>("action");
        QTest::newRow("closed by the service") << true << 0 << "default";
        QTest::newRow("another notification's") << false << 1 << "default";
        QTest::newRow("another action") << false << 0 << "other";
    }

    void ClickThatIsNotOnTheShowingOneDoesNothing()
    {
        QFETCH(bool, closedFirst);
        QFETCH(int, idOffset);
        QFETCH(QString, action);
        TFormFixture f;
        f.Server.SetPage("/loud", Page(QStringLiteral("alert('hello')")));
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        OpenRoom(f, QStringLiteral("大厅"), "/loud");
        QTRY_COMPARE_WITH_TIMEOUT(FService.Calls.size(), 1, Patience);
        const uint id = FService.Calls.first().Id;
        QVERIFY(KnowsId(form, id));
        SendAway(form, true);

        if (closedFirst)
            Emit(QStringLiteral("NotificationClosed"), {id, 2u});
        Emit(QStringLiteral("ActionInvoked"), {uint(id + idOffset), action});
        Settle();

        QVERIFY(!form->isVisible());
        QCOMPARE(form->MainPageCtrl()->currentIndex(), 0);
    }

    // A tab's next message replaces its last on the desktop; another tab's stands beside
    // it, and each click leads to its own tab.
    void EachTabReplacesItsOwn()
    {
        TFormFixture f;
        const auto [form, first, second] = StartWithTwoQuiet(f);
        QVERIFY(form);
        QVERIFY(first && second);
        form->MainPageCtrl()->setCurrentIndex(0);

        QVERIFY(Alerted(form, first, QStringLiteral("one")));
        QTRY_COMPARE_WITH_TIMEOUT(FService.Calls.size(), 1, Patience);
        const uint firstId = FService.Calls.at(0).Id;
        QVERIFY(KnowsId(form, firstId));
        QVERIFY(Alerted(form, second, QStringLiteral("two")));
        QTRY_COMPARE_WITH_TIMEOUT(FService.Calls.size(), 2, Patience);
        QCOMPARE(FService.Calls.at(1).ReplacesId, 0u);
        const uint secondId = FService.Calls.at(1).Id;
        QVERIFY(secondId != firstId);
        QVERIFY(KnowsId(form, secondId));
        QVERIFY(Alerted(form, first, QStringLiteral("three")));
        QTRY_COMPARE_WITH_TIMEOUT(FService.Calls.size(), 3, Patience);
        QCOMPARE(FService.Calls.at(2).ReplacesId, firstId);
        QCOMPARE(FService.Calls.at(2).Body, QStringLiteral("【大厅】three"));
        QVERIFY(KnowsId(form, firstId));
        QVERIFY(FService.Closed.isEmpty());
        SendAway(form, true);

        Emit(QStringLiteral("ActionInvoked"), {secondId, QStringLiteral("default")});
        QTRY_COMPARE_WITH_TIMEOUT(form->MainPageCtrl()->currentWidget(), second, Patience);
        QVERIFY(form->isVisible());
        Emit(QStringLiteral("ActionInvoked"), {firstId, QStringLiteral("default")});
        QTRY_COMPARE_WITH_TIMEOUT(form->MainPageCtrl()->currentWidget(), first, Patience);
    }

    // A web tab is named by its site, which its page cannot choose as it can its title.
    void WebTabMessageNamesSite()
    {
        TFormFixture f;
        f.Server.SetPage("/site", Page(QStringLiteral("document.title = '大厅'; alert('hi')")));
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        QVERIFY(form->Manage()->OpenUrl(f.Server.Url("/site")));
        QTRY_COMPARE_WITH_TIMEOUT(FService.Calls.size(), 1, Patience);
        QCOMPARE(FService.Calls.first().Body,
                 QStringLiteral("【127.0.0.1:%1】hi").arg(f.Server.Port()));
    }

    void BodyIsPlainText_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("body");
        QTest::newRow("service reads markup")
            << QStringList{"body", "body-markup", "actions"}
            << QStringLiteral("【大厅】&lt;b&gt;x&lt;/b&gt; &amp; y\nnext");
        QTest::newRow("service reads text")
            << QStringList{"body", "actions"} << QStringLiteral("【大厅】<b>x</b> & y\nnext");
    }

    void BodyIsPlainText()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, body);
        FService.Capabilities = capabilities;
        TFormFixture f;
        f.Server.SetPage("/room", Page(QStringLiteral("alert('<b>x</b> & y\\r\\nnext')")));
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        OpenRoom(f, QStringLiteral("大厅"), "/room");
        QTRY_COMPARE_WITH_TIMEOUT(FService.Calls.size(), 1, Patience);
        QCOMPARE(FService.Calls.first().Body, body);
    }

    // A page that raises messages in a burst while the service is busy: the service is
    // asked again once, with the newest, not once per message.
    void BurstWaitsForTheService()
    {
        TFormFixture f;
        f.Server.SetPage("/room", Page(QStringLiteral("alert('m0')")));
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        FService.Hold = true;
        QWidget* room = OpenRoom(f, QStringLiteral("大厅"), "/room");
        QTRY_COMPARE_WITH_TIMEOUT(FService.Calls.size(), 1, Patience);
        TEmbeddedWB* browser =
            form->Manage()->Tab(room) ? form->Manage()->Tab(room)->Browser() : nullptr;
        QVERIFY(browser);
        browser->page()->runJavaScript(
            QStringLiteral("for (let i = 1; i <= 20; ++i) alert('m' + i);"));
        QTRY_COMPARE_WITH_TIMEOUT(form->TrayWiring()->Tray()->BalloonText(),
                                  QStringLiteral("【大厅】m20"), Patience);
        QCOMPARE(FService.Calls.size(), 1);

        FService.Hold = false;
        FService.Answer();
        QTRY_COMPARE_WITH_TIMEOUT(FService.Calls.size(), 2, Patience);
        QCOMPARE(FService.Calls.at(1).Body, QStringLiteral("【大厅】m20"));
        // Nothing else was waiting: the next message is the next call.
        browser->page()->runJavaScript(QStringLiteral("alert('last')"));
        QTRY_COMPARE_WITH_TIMEOUT(FService.Calls.size(), 3, Patience);
        QCOMPARE(FService.Calls.at(2).Body, QStringLiteral("【大厅】last"));
    }

    void FallbackPopupLeadsToTab_data()
    {
        QTest::addColumn<bool>("refuse"); // the service refuses; otherwise there is none
        QTest::addColumn<bool>("byTray"); // the icon's balloon reports the click
        QTest::newRow("service refuses, popup clicked") << true << false;
        QTest::newRow("no service, popup clicked") << false << false;
        QTest::newRow("no service, icon balloon clicked") << false << true;
    }

    void FallbackPopupLeadsToTab()
    {
        QFETCH(bool, refuse);
        QFETCH(bool, byTray);
        FService.Refuse = refuse;
        if (!refuse)
            WithdrawService();
        TFormFixture f;
        f.Server.SetPage("/loud", Page(QStringLiteral("alert('hello')")));
        f.Server.SetPage("/quiet", Page());
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        QWidget* loud = OpenRoom(f, QStringLiteral("大厅"), "/loud");
        QTRY_VERIFY_WITH_TIMEOUT(VisiblePopup(form->TrayWiring()->Tray()), Patience);
        QWidget* popup = VisiblePopup(form->TrayWiring()->Tray());
        QCOMPARE(popup->findChild<QLabel*>(QStringLiteral("BalloonTitle"))->text(), MessageTitle());
        QCOMPARE(popup->findChild<QLabel*>(QStringLiteral("BalloonText"))->text(),
                 QStringLiteral("【大厅】hello"));
        QCOMPARE(FService.Attempts, refuse ? 1 : 0);
        OpenRoom(f, QStringLiteral("小屋"), "/quiet");
        SendAway(form, false);

        if (byTray) {
            auto* icon = form->TrayWiring()->Tray()->findChild<QSystemTrayIcon*>();
            QVERIFY(icon);
            emit icon->messageClicked();
        } else {
            QTest::mouseClick(popup, Qt::LeftButton);
            QVERIFY(!popup->isVisible());
        }

        QCOMPARE(form->MainPageCtrl()->currentWidget(), loud);
        QVERIFY(form->isVisible());
        QVERIFY(!form->isMinimized());
        // A service that refused is not asked again while it stays the same.
        QCOMPARE(FService.Attempts, refuse ? 1 : 0);
    }

    // The "about" balloon goes the same way, without a click to offer.
    void AboutOffersNoClick()
    {
        TFormFixture f;
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        form->AboutClick();
        QTRY_COMPARE_WITH_TIMEOUT(FService.Calls.size(), 1, Patience);
        QCOMPARE(FService.Calls.first().Summary, QStringLiteral("关于软件"));
        QVERIFY(FService.Calls.first().Actions.isEmpty());
        const uint id = FService.Calls.first().Id;
        QVERIFY(KnowsId(form, id));
        SendAway(form, true);
        Emit(QStringLiteral("ActionInvoked"), {id, QStringLiteral("default")});
        Settle();
        QVERIFY(!form->isVisible());
    }

    void IconKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("appIcon");
        QTest::addColumn<bool>("picture");
        QTest::newRow("none") << 0 << "" << false;
        QTest::newRow("information") << 1 << "dialog-information" << false;
        QTest::newRow("warning") << 2 << "dialog-warning" << false;
        QTest::newRow("error") << 3 << "dialog-error" << false;
        QTest::newRow("the icon's own") << 4 << "" << true;
    }

    void IconKinds()
    {
        QFETCH(int, kind);
        QFETCH(QString, appIcon);
        QFETCH(bool, picture);
        QWidget form;
        auto* tray = new TCoolTrayIcon(&form);
        tray->SetIcon(QIcon(RedPixmap()));
        tray->SetIconVisible(true);
        tray->ShowBalloonHint(QStringLiteral("title"), QStringLiteral("text"), TBalloonIcon(kind),
                              3);

        QTRY_COMPARE_WITH_TIMEOUT(FService.Calls.size(), 1, Patience);
        const TNotificationService::TCall call = FService.Calls.first();
        QCOMPARE(call.AppIcon, appIcon);
        QCOMPARE(call.Timeout, 3000);
        QCOMPARE(call.Hints.contains(QStringLiteral("image-data")), picture);
        if (!picture)
            return;
        // (iiibiiay): width, height, row stride, alpha, bits per sample, channels, RGBA.
        const auto image = call.Hints.value(QStringLiteral("image-data")).value<QDBusArgument>();
        int width = 0, height = 0, stride = 0, bits = 0, channels = 0;
        bool alpha = false;
        QByteArray data;
        image.beginStructure();
        image >> width >> height >> stride >> alpha >> bits >> channels >> data;
        image.endStructure();
        QVERIFY(width > 0 && height > 0);
        QCOMPARE(bits, 8);
        QCOMPARE(channels, 4);
        QVERIFY(alpha);
        QCOMPARE(data.size(), qsizetype(stride) * height);
        const qsizetype centre = qsizetype(stride) * (height / 2) + (width / 2) * 4;
        QCOMPARE(quint8(data.at(centre)), quint8(255));   // red
        QCOMPARE(quint8(data.at(centre + 1)), quint8(0)); // green
        QCOMPARE(quint8(data.at(centre + 2)), quint8(0)); // blue
        QCOMPARE(quint8(data.at(centre + 3)), quint8(255));
    }

    // Silenced, a message reaches neither the service nor a balloon, yet marks its tab in
    // the background; the choice survives a restart over the same state folder, and once
    // the user takes it back the next message shows again.
    void SilencedShowsNothingButMarks_data()
    {
        QTest::addColumn<QString>("how"); // "room", "web": that tab muted; else the program's
        QTest::addColumn<bool>("restart");
        for (const bool restart : {false, true}) {
            const char* after = restart ? ", across a restart" : "";
            QTest::addRow("room muted%s", after) << "room" << restart;
            QTest::addRow("web tab muted%s", after) << "web" << restart;
            QTest::addRow("do not disturb%s", after) << "on" << restart;
            QTest::addRow("do not disturb for an hour%s", after) << "hour" << restart;
            QTest::addRow("do not disturb until tomorrow%s", after) << "tomorrow" << restart;
        }
    }

    void SilencedShowsNothingButMarks()
    {
        QFETCH(QString, how);
        QFETCH(bool, restart);
        const bool web = how == u"web";
        const bool quiet = !web && how != u"room";
        TFormFixture f;
        f.Server.SetPage("/quiet", Page());
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        QWidget* tab = OpenQuiet(f, QStringLiteral("大厅"), web);
        QVERIFY(tab);
        // The user's way: the tab's menu, on the tab, or the icon's menu.
        const auto silence = [&] {
            return quiet ? QuietAction(form, how) : form->TabCommands()->MuteAction();
        };
        const auto menu = [&] {
            return quiet ? form->TrayWiring()->QuietMenu() : form->TabCommands()->TabMenu();
        };
        OpenAndClose(menu());
        QVERIFY(!silence()->isChecked());
        silence()->trigger();
        if (restart) {
            form = Restart(f);
            QVERIFY(form);
            tab = OpenQuiet(f, QStringLiteral("大厅"), web);
            QVERIFY(tab);
        }
        // The menus show what is in force when they open again.
        OpenAndClose(menu());
        QVERIFY(silence()->isChecked());
        QCOMPARE(SaysQuiet(form), quiet);

        form->MainPageCtrl()->setCurrentIndex(0);
        QVERIFY(Alerted(form, tab, QStringLiteral("hush")));
        QTRY_VERIFY_WITH_TIMEOUT(form->Manage()->Tab(tab)->IsUnread(), Patience);
        QCOMPARE(form->Manage()->MarkedCount(), 1);
        QVERIFY(!VisiblePopup(form->TrayWiring()->Tray()));

        // Heard again.
        if (quiet) {
            form->TrayWiring()->QuietOffAction()->trigger();
        } else {
            form->MainPageCtrl()->setCurrentWidget(tab);
            OpenAndClose(form->TabCommands()->TabMenu());
            form->TabCommands()->MuteAction()->trigger();
            OpenAndClose(form->TabCommands()->TabMenu());
            QVERIFY(!form->TabCommands()->MuteAction()->isChecked());
            form->MainPageCtrl()->setCurrentIndex(0);
        }
        QVERIFY(!SaysQuiet(form));
        QVERIFY(Alerted(form, tab, QStringLiteral("loud")));
        QTRY_COMPARE_WITH_TIMEOUT(FService.Calls.size(), 1, Patience);
        const QString site =
            web ? QStringLiteral("127.0.0.1:%1").arg(f.Server.Port()) : QStringLiteral("大厅");
        QCOMPARE(FService.Calls.first().Body, QStringLiteral("【%1】loud").arg(site));
        QCOMPARE(FService.Attempts, 1);
    }

    // One tab muted leaves the others heard, and its menu says which it is.
    void MuteIsThatTabs()
    {
        TFormFixture f;
        const auto [form, muted, heard] = StartWithTwoQuiet(f);
        QVERIFY(form);
        QVERIFY(muted && heard);
        form->MainPageCtrl()->setCurrentWidget(muted);
        OpenAndClose(form->TabCommands()->TabMenu());
        form->TabCommands()->MuteAction()->trigger();
        form->MainPageCtrl()->setCurrentWidget(heard);
        OpenAndClose(form->TabCommands()->TabMenu());
        QVERIFY(!form->TabCommands()->MuteAction()->isChecked());
        form->MainPageCtrl()->setCurrentWidget(muted);
        OpenAndClose(form->TabCommands()->TabMenu());
        QVERIFY(form->TabCommands()->MuteAction()->isChecked());

        form->MainPageCtrl()->setCurrentIndex(0);
        QVERIFY(Alerted(form, muted, QStringLiteral("hush")));
        QVERIFY(Alerted(form, heard, QStringLiteral("loud")));
        QTRY_COMPARE_WITH_TIMEOUT(FService.Calls.size(), 1, Patience);
        QCOMPARE(FService.Calls.first().Body, QStringLiteral("【小屋】loud"));
        QVERIFY(form->Manage()->Tab(muted)->IsUnread());
        QVERIFY(form->Manage()->Tab(heard)->IsUnread());
        // Another user in the same room is another tab to mute.
        f.Form->Manage()->OpenRoom(Gbk(QStringLiteral("大厅")), f.Server.Url("/quiet"), "other",
                                   "pw");
        OpenAndClose(form->TabCommands()->TabMenu());
        QVERIFY(!form->TabCommands()->MuteAction()->isChecked());
    }

    // A timed "do not disturb" ends by itself when its time comes, also one set in an
    // earlier run; one whose time passed while nothing ran (the machine slept) ends at the
    // next message.
    void QuietEndsByItself_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QDateTime>("setAt");
        QTest::addColumn<QDateTime>("restartAt"); // invalid: no restart
        QTest::addColumn<QDateTime>("jumpTo");    // invalid: the clock runs on
        QTest::newRow("until tomorrow")
            << "tomorrow" << Today(23, 59, 57) << QDateTime() << QDateTime();
        QTest::newRow("until tomorrow, across a restart")
            << "tomorrow" << Today(22, 0, 0) << Today(23, 59, 55) << QDateTime();
        QTest::newRow("an hour, across a restart")
            << "hour" << Today(12, 0, 0) << Today(12, 59, 55) << QDateTime();
        QTest::newRow("an hour, slept through")
            << "hour" << Today(12, 0, 0) << QDateTime() << Today(14, 0, 0);
    }

    void QuietEndsByItself()
    {
        QFETCH(QString, kind);
        QFETCH(QDateTime, setAt);
        QFETCH(QDateTime, restartAt);
        QFETCH(QDateTime, jumpTo);
        TFormFixture f;
        f.Server.SetPage("/quiet", Page());
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        // Nothing but the timer may end it while the test waits: the tab is opened
        // before, or after the end.
        QWidget* tab = nullptr;
        if (!restartAt.isValid()) {
            tab = OpenQuiet(f, QStringLiteral("大厅"));
            QVERIFY(tab);
            form->MainPageCtrl()->setCurrentIndex(0);
        }
        SetClock(setAt);
        QuietAction(form, kind)->trigger();
        QVERIFY(SaysQuiet(form));
        if (restartAt.isValid()) {
            SetClock(restartAt);
            form = Restart(f);
            QVERIFY(form);
            QVERIFY(SaysQuiet(form));
        }
        if (jumpTo.isValid()) {
            SetClock(jumpTo);
            QVERIFY(SaysQuiet(form));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!SaysQuiet(form), Patience);
        }
        if (!tab) {
            tab = OpenQuiet(f, QStringLiteral("大厅"));
            QVERIFY(tab);
            form->MainPageCtrl()->setCurrentIndex(0);
        }

        QVERIFY(Alerted(form, tab, QStringLiteral("back")));
        QTRY_COMPARE_WITH_TIMEOUT(FService.Calls.size(), 1, Patience);
        QCOMPARE(FService.Calls.first().Body, QStringLiteral("【大厅】back"));
        QVERIFY(!SaysQuiet(form));
        QCOMPARE(TProgramState().Quiet().Kind, TProgramState::TQuiet::TKind::Off);
        OpenAndClose(form->TrayWiring()->QuietMenu());
        QVERIFY(form->TrayWiring()->QuietOffAction()->isChecked());
        QVERIFY(!QuietAction(form, kind)->isChecked());
    }

    // The notification's two actions: "打开" brings the window back with its tab, "免打扰"
    // mutes its tab (and leaves the window where it was).
    void Actions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("open") << "default";
        QTest::newRow("mute") << "mute";
    }

    void Actions()
    {
        QFETCH(QString, action);
        TFormFixture f;
        const auto [form, loud, other] = StartWithTwoQuiet(f);
        QVERIFY(form);
        QVERIFY(loud && other);
        SendAway(form, true);
        QVERIFY(Alerted(form, loud, QStringLiteral("hello")));
        QTRY_COMPARE_WITH_TIMEOUT(FService.Calls.size(), 1, Patience);
        QCOMPARE(FService.Calls.first().Actions,
                 (QStringList{"default", "打开", "mute", "免打扰"}));
        const uint id = FService.Calls.first().Id;
        QVERIFY(KnowsId(form, id));

        Emit(QStringLiteral("ActionInvoked"), {id, action});

        if (action == u"default") {
            QTRY_COMPARE_WITH_TIMEOUT(form->MainPageCtrl()->currentWidget(), loud, Patience);
            QVERIFY(form->isVisible());
            QVERIFY(!form->Manage()->IsMuted(loud));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(form->Manage()->IsMuted(loud), Patience);
        QVERIFY(!form->isVisible());
        QCOMPARE(form->MainPageCtrl()->currentIndex(), 0);
        QVERIFY(Alerted(form, loud, QStringLiteral("hush")));
        QVERIFY(Alerted(form, other, QStringLiteral("heard")));
        QTRY_COMPARE_WITH_TIMEOUT(FService.Calls.size(), 2, Patience);
        QCOMPARE(FService.Calls.at(1).Body, QStringLiteral("【小屋】heard"));
        Settle();
        QCOMPARE(FService.Calls.size(), 2);
    }

    // Once its tab is in front, a tab's notification leaves the desktop, even one the
    // service had not yet named; the other tabs' stay.
    void ShowingTheTabWithdraws_data()
    {
        QTest::addColumn<bool>("held"); // the service answers only after the tab is shown
        QTest::newRow("named") << false;
        QTest::newRow("still being named") << true;
    }

    void ShowingTheTabWithdraws()
    {
        QFETCH(bool, held);
        TFormFixture f;
        const auto [form, first, second] = StartWithTwoQuiet(f);
        QVERIFY(form);
        QVERIFY(first && second);
        form->MainPageCtrl()->setCurrentIndex(0);
        QVERIFY(Alerted(form, second, QStringLiteral("two")));
        QTRY_COMPARE_WITH_TIMEOUT(FService.Calls.size(), 1, Patience);
        const uint secondId = FService.Calls.at(0).Id;
        QVERIFY(KnowsId(form, secondId));
        FService.Hold = held;
        QVERIFY(Alerted(form, first, QStringLiteral("one")));
        QTRY_COMPARE_WITH_TIMEOUT(FService.Calls.size(), 2, Patience);
        const uint firstId = FService.Calls.at(1).Id;
        if (!held)
            QVERIFY(KnowsId(form, firstId));

        form->MainPageCtrl()->setCurrentWidget(first);
        if (held) {
            FService.Hold = false;
            FService.Answer();
        }
        QTRY_COMPARE_WITH_TIMEOUT(FService.Closed, QList<uint>{firstId}, Patience);
        form->MainPageCtrl()->setCurrentWidget(second);
        QTRY_COMPARE_WITH_TIMEOUT(FService.Closed, (QList<uint>{firstId, secondId}), Patience);
    }

    // A web notification of the room's page: a click on it on the desktop runs the page's
    // own click handler, and its end (closed by the user, or taken off as its tab is
    // shown) reaches the page's close handler.
    void WebNotificationReachesPage_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("seen"); // clicks and closes the page counted
        QTest::newRow("clicked") << "click"
                                 << "1,1";
        QTest::newRow("closed on the desktop") << "close"
                                               << "0,1";
        QTest::newRow("its tab shown") << "show"
                                       << "0,1";
    }

    void WebNotificationReachesPage()
    {
        QFETCH(QString, how);
        QFETCH(QString, seen);
        TFormFixture f;
        f.Server.SetPage(
            "/note",
            Page(QStringLiteral("var clicks = 0, closes = 0;"
                                "function notify() {"
                                "  Notification.requestPermission().then(function (answer) {"
                                "    if (answer !== 'granted') { fetch('/denied'); return; }"
                                "    var n = new Notification('新消息', {body: 'hi'});"
                                "    n.onclick = function () { ++clicks; fetch('/clicked'); };"
                                "    n.onclose = function () { ++closes; fetch('/closed'); };"
                                "  });"
                                "}")));
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        form->Manage()->OpenRoom(Gbk(QStringLiteral("大厅")), f.Server.Url("/note"), "user", "pw");
        QWidget* tab = form->MainPageCtrl()->currentWidget();
        QTRY_COMPARE_WITH_TIMEOUT(Evaluate(form, tab, QStringLiteral("typeof notify")).toString(),
                                  QStringLiteral("function"), Patience);
        form->MainPageCtrl()->setCurrentIndex(0);
        Evaluate(form, tab, QStringLiteral("notify(); 1"));
        QTRY_COMPARE_WITH_TIMEOUT(FService.Calls.size(), 1, Patience);
        QCOMPARE(FService.Calls.first().Body, QStringLiteral("【大厅】新消息\nhi"));
        QCOMPARE(f.Server.Count("/denied"), 0);
        const uint id = FService.Calls.first().Id;
        QVERIFY(KnowsId(form, id));

        if (how == u"click") {
            // The service closes a notification once its action is taken.
            Emit(QStringLiteral("ActionInvoked"), {id, QStringLiteral("default")});
            Emit(QStringLiteral("NotificationClosed"), {id, 2u});
        } else if (how == u"close") {
            Emit(QStringLiteral("NotificationClosed"), {id, 2u});
        } else {
            form->MainPageCtrl()->setCurrentWidget(tab);
            QTRY_COMPARE_WITH_TIMEOUT(FService.Closed, QList<uint>{id}, Patience);
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.Server.Count("/closed"), 1, Patience);
        QCOMPARE(Evaluate(form, tab, QStringLiteral("clicks + ',' + closes")).toString(), seen);
        if (how == u"click")
            QCOMPARE(form->MainPageCtrl()->currentWidget(), tab);
    }
};

QUORVEX_GUI_TEST_MAIN(TestNotify)
#include "tst_notify.moc"
