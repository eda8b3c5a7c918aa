// Closing many tabs at once: "关闭所有", "关闭其它" and quitting with tabs open. Every room
// still sees its page left, the pages are all left before the first tab goes, and the tabs
// go in the order the one-by-one rule gives. Seen as the room server and the strip show it.

#include "app/tabs/manage.h"
#include "app/window/tabcommands.h"
#include "formtest.h"
#include "pageinput.h"
#include "platform/browser.h"

#include <QPointer>
#include <QScopeGuard>
#include <QTabWidget>
#include <QWebEnginePage>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

const QByteArray LeftPath = "/left";

// A room's page that tells its server, as it is left, which room it was. One that asks
// also asks before it is left, once the user has typed into its field.
QByteArray RoomPage(const QByteArray& room, bool asks = false)
{
    const QByteArray ask = "<input id=\"say\"><script>"
                           "addEventListener('beforeunload', function (e) {"
                           "  e.preventDefault(); e.returnValue = 'stay';});</script>";
    return "<html><head><title>" + room + "</title></head><body>" + room + (asks ? ask : "") +
           "<script>addEventListener('unload', function () {"
           "  navigator.sendBeacon('" +
           LeftPath + "', '" + room + "');});</script></body></html>";
}

QByteArray RoomPath(const QString& room)
{
    return "/room/" + room.toLatin1();
}

using TCommand = std::function<void(TMainWindow*)>;

} // namespace

Q_DECLARE_METATYPE(TCommand)

class TestClosePages : public TFormTest {
    Q_OBJECT

private:
    // What happened to the room tabs once they were open, in order: "left A" when the
    // engine had left A's page (its unload handlers run) and asked for its window to close,
    // "gone A" when A's tab was freed.
    QStringList FEvents;

    // The rooms whose page told the server it was left, in alphabetical order.
    QStringList RoomsLeft() const
    {
        QStringList rooms;
        for (const TRoomServer::TRequest& request : FFixture->Server.RequestsTo(LeftPath))
            rooms.append(QString::fromLatin1(request.Body));
        rooms.sort();
        return rooms;
    }

    void MakeForm()
    {
        QVERIFY(FFixture->WriteIni({"[system]", "tray=0", "[username]", "user=", "[room]",
                                    "A=" + QString::fromLatin1(FFixture->Server.Url("/room/A"))}));
        FForm = FFixture->StartShown();
        QVERIFY(FForm);
    }

    // A room tab per name, left to right, each with its page shown; the pages of those
    // named in asking ask before they are left.
    void OpenRooms(const QStringList& rooms, const QStringList& asking = {})
    {
        for (const QString& room : rooms) {
            FFixture->Server.SetPage(RoomPath(room),
                                     RoomPage(room.toLatin1(), asking.contains(room)));
            FForm->Manage()->OpenRoom(room.toLatin1(), FFixture->Server.Url(RoomPath(room)), "user",
                                      "pw");
            QWidget* tab = Strip()->currentWidget();
            TEmbeddedWB* browser = BrowserOf(tab);
            QVERIFY(browser);
            QTRY_COMPARE(browser->title(), room);
            connect(browser->page(), &QWebEnginePage::windowCloseRequested, this,
                    [this, room] { FEvents.append(QStringLiteral("left ") + room); });
            connect(tab, &QObject::destroyed, this,
                    [this, room] { FEvents.append(QStringLiteral("gone ") + room); });
        }
    }

    // The rows: a command with the room made active before it, the rooms it closes in
    // their order, the labels the strip keeps and the one of them active in the end.
    void AddCommands()
    {
        QTest::addColumn<TCommand>("command");
        QTest::addColumn<QString>("active");
        QTest::addColumn<QStringList>("closed");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QString>("activeAfter");
        const TCommand closeAll = [](TMainWindow* form) {
            form->TabCommands()->CloseAllClick();
        };
        const TCommand closeOthers = [](TMainWindow* form) {
            form->TabCommands()->CloseOthersClick();
        };
        QTest::newRow("关闭所有") << closeAll << "B" << QStringList{"A", "B", "C", "D", "E"}
                                  << QStringList{"H"} << "H";
        QTest::newRow("关闭其它, the middle one")
            << closeOthers << "C" << QStringList{"A", "E", "B", "D"} << QStringList{"H", "C"}
            << "H";
        QTest::newRow("关闭其它, the second one")
            << closeOthers << "B" << QStringList{"A", "E", "D", "C"} << QStringList{"H", "B"}
            << "H";
        QTest::newRow("关闭其它, the last one")
            << closeOthers << "E" << QStringList{"A", "B", "C", "D"} << QStringList{"H", "E"}
            << "E";
        QTest::newRow("退出") << TCommand([](TMainWindow* form) { form->QuitClick(); }) << "B"
                              << QStringList{"A", "B", "C", "D", "E"} << QStringList{"H"} << "H";
    }

private slots:
    void init()
    {
        BeginFixture();
        TRoomServer::TPage none;
        none.Status = 204;
        FFixture->Server.SetPage(LeftPath, none);
        FEvents.clear();
    }

    void cleanup() { EndFixture(); }

    // Each closed room's page runs its unload, and the room hears of it; the kept one's
    // page stays.
    void EveryRoomSeesItsPageLeft_data() { AddCommands(); }
    void EveryRoomSeesItsPageLeft()
    {
        QFETCH(TCommand, command);
        QFETCH(QString, active);
        QFETCH(QStringList, closed);
        QFETCH(QStringList, kept);
        MakeForm();
        OpenRooms({"A", "B", "C", "D", "E"});
        Strip()->setCurrentIndex(int(Labels().indexOf(active)));

        command(FForm);
        QTRY_COMPARE(Labels(), kept);
        QStringList expected = closed;
        expected.sort();
        QTRY_COMPARE(RoomsLeft(), expected);
        if (kept.size() > 1) {
            QCOMPARE(BrowserOf(Strip()->widget(1))->title(), kept.at(1));
            QVERIFY(!RoomsLeft().contains(kept.at(1)));
        }
    }

    // A page that asks before it is left, once the user has typed into it, is left all the
    // same: nobody sees the engine's question, and its room still sees the page go.
    void RoomThatAsksSeesItsPageLeft_data()
    {
        QTest::addColumn<TCommand>("command");
        QTest::addColumn<QString>("active");
        QTest::addColumn<QStringList>("closed");
        QTest::newRow("关闭") << TCommand([](TMainWindow* form) {
            form->TabCommands()->CloseClick();
        }) << "A" << QStringList{"A"};
        QTest::newRow("关闭所有") << TCommand([](TMainWindow* form) {
            form->TabCommands()->CloseAllClick();
        }) << "B" << QStringList{"A", "B"};
        QTest::newRow("关闭其它") << TCommand([](TMainWindow* form) {
            form->TabCommands()->CloseOthersClick();
        }) << "B" << QStringList{"A"};
    }
    void RoomThatAsksSeesItsPageLeft()
    {
        QFETCH(TCommand, command);
        QFETCH(QString, active);
        QFETCH(QStringList, closed);
        MakeForm();
        OpenRooms({"A", "B"}, {"A"});
        QVERIFY(PageInput::TypeInto(BrowserOf(Strip()->widget(1)), QStringLiteral("say")));
        Strip()->setCurrentIndex(int(Labels().indexOf(active)));

        command(FForm);
        QTRY_COMPARE(Labels().size(), 3 - closed.size());
        QTRY_COMPARE(RoomsLeft(), closed);
        // Each page was left, not given up on at the close's time limit.
        QCOMPARE(FEvents.count(QStringLiteral("left A")), 1);
    }

    // All the pages have been left before the first tab goes, and then the tabs go one by
    // one in the order the rule gives, leaving the active tab the rule leaves.
    void PagesAreLeftBeforeTabsGo_data() { AddCommands(); }
    void PagesAreLeftBeforeTabsGo()
    {
        QFETCH(TCommand, command);
        QFETCH(QString, active);
        QFETCH(QStringList, closed);
        QFETCH(QStringList, kept);
        QFETCH(QString, activeAfter);
        MakeForm();
        OpenRooms({"A", "B", "C", "D", "E"});
        Strip()->setCurrentIndex(int(Labels().indexOf(active)));

        command(FForm);
        QTRY_COMPARE(Labels(), kept);
        QCOMPARE(Labels().at(Strip()->currentIndex()), activeAfter);
        QCOMPARE(FEvents.size(), 2 * closed.size());
        QStringList left = FEvents.mid(0, closed.size());
        left.sort();
        QStringList expectedLeft;
        QStringList expectedGone;
        for (const QString& room : closed) {
            expectedLeft.append(QStringLiteral("left ") + room);
            expectedGone.append(QStringLiteral("gone ") + room);
        }
        expectedLeft.sort();
        QCOMPARE(left, expectedLeft);
        QCOMPARE(FEvents.mid(closed.size()), expectedGone);
    }

    // Commands that come while closes wait for their pages are plain state: a tab already
    // closing is left to its close, a tab opened meanwhile stays, quitting waits for every
    // close on its way. Each step runs as soon as the one before has returned; in the end
    // every closed room has seen its page left once and every closed tab has gone once.
    void CommandsWhileClosing_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QString>("activeAfter");
        QTest::addColumn<QStringList>("left"); // rooms whose page was left, sorted
        QTest::addColumn<bool>("ended");       // the window has closed
        QTest::newRow("a close of a tab already closing")
            << QStringList{"close B", "close B"} << QStringList{"H", "A", "C"} << "C"
            << QStringList{"B"} << false;
        QTest::newRow("a close during an open")
            << QStringList{"open S", "close S"} << QStringList{"H", "A", "B", "C"} << "H"
            << QStringList{} << false;
        QTest::newRow("an open during a close")
            << QStringList{"close B", "open D"} << QStringList{"H", "A", "C", "D"} << "D"
            << QStringList{"B"} << false;
        QTest::newRow("关闭所有 while one tab is closing")
            << QStringList{"close B", "all"} << QStringList{"H"} << "H"
            << QStringList{"A", "B", "C"} << false;
        QTest::newRow("关闭其它 while one tab is closing")
            << QStringList{"close A", "active C", "others"} << QStringList{"H", "C"} << "C"
            << QStringList{"A", "B"} << false;
        QTest::newRow("关闭所有 twice") << QStringList{"all", "all"} << QStringList{"H"} << "H"
                                        << QStringList{"A", "B", "C"} << false;
        QTest::newRow("the active tab closed, then one in the background")
            << QStringList{"close C", "close A"} << QStringList{"H", "B"} << "H"
            << QStringList{"A", "C"} << false;
        QTest::newRow("quit while closing")
            << QStringList{"close B", "quit"} << QStringList{"H"} << "H"
            << QStringList{"A", "B", "C"} << true;
        QTest::newRow("a close while quitting")
            << QStringList{"quit", "close A"} << QStringList{"H"} << "H"
            << QStringList{"A", "B", "C"} << true;
        QTest::newRow("quit twice") << QStringList{"quit", "quit"} << QStringList{"H"} << "H"
                                    << QStringList{"A", "B", "C"} << true;
    }
    void CommandsWhileClosing()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, kept);
        QFETCH(QString, activeAfter);
        QFETCH(QStringList, left);
        QFETCH(bool, ended);
        // S's page is on its way until the end.
        TRoomServer::TPage slow;
        slow.Body = RoomPage("S");
        slow.Held = true;
        FFixture->Server.SetPage(RoomPath(QStringLiteral("S")), slow);
        FFixture->Server.SetPage(RoomPath(QStringLiteral("D")), RoomPage("D"));
        MakeForm();
        OpenRooms({"A", "B", "C"});
        const auto open = [this](const QString& room) {
            FForm->Manage()->OpenRoom(room.toLatin1(), FFixture->Server.Url(RoomPath(room)),
                                      "user", "pw");
            connect(Strip()->currentWidget(), &QObject::destroyed, this,
                    [this, room] { FEvents.append(QStringLiteral("gone ") + room); });
        };
        const auto tab = [this](const QString& label) {
            return Strip()->widget(int(Labels().indexOf(label)));
        };

        for (const QString& step : std::as_const(steps)) {
            const QString command = step.section(u' ', 0, 0);
            const QString room = step.section(u' ', 1);
            if (command == u"close")
                FForm->Manage()->ClosePage(tab(room));
            else if (command == u"open")
                open(room);
            else if (command == u"active")
                Strip()->setCurrentWidget(tab(room));
            else if (command == u"all")
                FForm->TabCommands()->CloseAllClick();
            else if (command == u"others")
                FForm->TabCommands()->CloseOthersClick();
            else if (command == u"quit")
                FForm->QuitClick();
        }
        FFixture->Server.Release(RoomPath(QStringLiteral("S")));

        QTRY_VERIFY(!FForm->Manage()->ClosesPending());
        QTRY_COMPARE(Labels(), kept);
        QCOMPARE(Labels().at(Strip()->currentIndex()), activeAfter);
        QTRY_COMPARE(RoomsLeft(), left);
        QCOMPARE(FForm->isVisible(), !ended);
        // Each closed tab went once, and only those.
        QStringList rooms{"A", "B", "C"};
        for (const QString& step : std::as_const(steps)) {
            if (step.startsWith(u"open "))
                rooms.append(step.section(u' ', 1));
        }
        for (const QString& room : std::as_const(rooms))
            QCOMPARE(FEvents.count(QStringLiteral("gone ") + room), kept.contains(room) ? 0 : 1);
    }

    // A page that never answers holds its close no longer than the bound.
    void CloseEndsAtTheBound()
    {
        const int bound = TManage::CloseBoundMs();
        const auto restore = qScopeGuard([bound] { TManage::SetCloseBoundMs(bound); });
        TManage::SetCloseBoundMs(100);
        FFixture->Server.SetPage(RoomPath(QStringLiteral("A")),
                                 "<html><head><title>A</title></head><body><script>"
                                 "function hang() { setTimeout(function () { for (;;) {} }, 0);"
                                 "  document.title = 'hanging'; }</script></body></html>");
        MakeForm();
        FForm->Manage()->OpenRoom("A", FFixture->Server.Url(RoomPath(QStringLiteral("A"))),
                                  "user", "pw");
        QPointer<QWidget> tab = Strip()->currentWidget();
        TEmbeddedWB* browser = BrowserOf(tab);
        QTRY_COMPARE(browser->title(), QStringLiteral("A"));
        browser->page()->runJavaScript(QStringLiteral("hang();"));
        QTRY_COMPARE(browser->title(), QStringLiteral("hanging"));

        FForm->TabCommands()->CloseClick();
        QVERIFY(tab);
        // Well before the 2 s a close waits at most in use.
        QTRY_VERIFY_WITH_TIMEOUT(!tab, 1000);
        QCOMPARE(Labels(), QStringList{"H"});
    }
};

QUORVEX_GUI_TEST_MAIN(TestClosePages)
#include "tst_closepages.moc"
