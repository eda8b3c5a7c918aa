// The tab strip's commands as the user meets them: presses and right clicks on the real
// tab row, the tab menu, and F5 in the browser and in a modal dialog. What closes is read
// from the strip; what refreshes, from the logins that reach the room server.

#include "app/settings/setting.h"
#include "app/tabs/manage.h"
#include "app/window/statusarea.h"
#include "app/window/tabcommands.h"
#include "formtest.h"
#include "platform/browser.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWebEnginePage>
#include <memory>

namespace {

const QByteArray RoomPath = "/room";
const QByteArray LoginBody = "USER=user&PASS=pw";

QByteArray RoomPage()
{
    return Cp936::Encode(QStringLiteral("<html><head><title>Room</title></head>"
                                        "<body>room</body></html>"));
}

// Counts the F5 key-downs that reach one widget.
class TF5Spy : public QObject {
public:
    explicit TF5Spy(QWidget* target)
        : FTarget(target)
    {
        target->installEventFilter(this);
    }
    ~TF5Spy() override
    {
        if (FTarget)
            FTarget->removeEventFilter(this);
    }
    int Presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_F5)
            ++Presses;
        return false;
    }

private:
    QPointer<QWidget> FTarget;
};

// One key-down of F5 (or its auto-repeat) as the window system delivers it.
void PressF5(QWidget* window, Qt::KeyboardModifiers modifiers, bool repeat)
{
    QTest::simulateEvent(window->windowHandle(), true, Qt::Key_F5, modifiers, QString(), repeat);
}

void ReleaseF5(QWidget* window, Qt::KeyboardModifiers modifiers)
{
    QTest::simulateEvent(window->windowHandle(), false, Qt::Key_F5, modifiers, QString(), false);
}

} // namespace

class TestTabStrip : public TFormTest {
    Q_OBJECT

private:
    QStringList FClosed; // captions of the tabs destroyed, in order

    int IndexOf(const QString& label) const { return int(Labels().indexOf(label)); }

    // Starts the window over a chat.ini whose room is on the room server; with chat.ini
    // made a folder, the window opens without its tab manager.
    void MakeForm(bool brokenIni)
    {
        if (brokenIni)
            QVERIFY(QDir().mkdir(FFixture->IniPath()));
        else
            QVERIFY(FFixture->WriteIni(
                {"[system]", "tray=0", "[username]", "user=", "[room]",
                 "房间=" + QString::fromLatin1(FFixture->Server.Url(RoomPath))}));
        FForm = FFixture->StartShown();
        QVERIFY(FForm);
        FForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FForm));
    }

    // Opens a room tab per label, left to right, and waits for each login to arrive.
    void OpenRooms(const QStringList& labels)
    {
        for (const QString& label : labels) {
            const int before = FFixture->Server.Count(RoomPath);
            FForm->Manage()->OpenRoom(Cp936::Encode(label), FFixture->Server.Url(RoomPath), "user",
                                      "pw");
            QWidget* tab = Strip()->currentWidget();
            connect(tab, &QObject::destroyed, this, [this, label] { FClosed.append(label); });
            QTRY_COMPARE(FFixture->Server.Count(RoomPath), before + 1);
        }
    }

    // A point of the strip's own area: the empty part of the row or the frame.
    QPoint EmptyRowPoint() const
    {
        const QRect bar = Bar()->geometry();
        return QPoint(bar.right() + 40, bar.center().y());
    }
    QPoint FramePoint() const { return QPoint(Strip()->width() - 1, Strip()->height() - 1); }

    // Plays a script of mouse steps, separated by blanks:
    //   L<tab> M<tab> R<tab>  left, middle or right click on the tab with that label
    //   D<tab>                double-click on it (press, release, second press, release)
    //   E  F                  left click on the empty part of the row / on the frame
    //   e                     middle click on the empty part of the row
    //   P                     left click inside the active tab's page
    //   ~                     wait until the double-press timer has run out
    // A step that closes a tab is followed by the end of that close, as a user sees the tab
    // go before the next press.
    void Play(const QString& script)
    {
        for (const QString& step : script.split(u' ', Qt::SkipEmptyParts)) {
            if (FForm->Manage())
                QTRY_VERIFY(!FForm->Manage()->ClosesPending());
            const QChar kind = step.at(0);
            if (kind == u'~') {
                QTRY_VERIFY(!FForm->TabCommands()->DoublePressTimer()->isActive());
                continue;
            }
            if (kind == u'E' || kind == u'F' || kind == u'e') {
                const QPoint at = kind == u'F' ? FramePoint() : EmptyRowPoint();
                QVERIFY2(!Strip()->childAt(at), "the point lies on the strip itself");
                QTest::mouseClick(Strip(), kind == u'e' ? Qt::MiddleButton : Qt::LeftButton,
                                  Qt::NoModifier, at);
                continue;
            }
            if (kind == u'P') {
                QPointer<QWidget> page = Strip()->currentWidget();
                const QPoint at = page->rect().center();
                QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, at);
                if (page) // a press that wrongly closed it leaves nothing to release on
                    QTest::mouseRelease(page, Qt::LeftButton, Qt::NoModifier, at);
                continue;
            }
            const int index = IndexOf(step.mid(1));
            QVERIFY2(index >= 0, qPrintable(step));
            const QPoint at = Bar()->tabRect(index).center();
            if (kind == u'D') {
                QTest::mousePress(Bar(), Qt::LeftButton, Qt::NoModifier, at);
                QTest::mouseRelease(Bar(), Qt::LeftButton, Qt::NoModifier, at);
                QTest::mouseDClick(Bar(), Qt::LeftButton, Qt::NoModifier, at);
                QTest::mouseRelease(Bar(), Qt::LeftButton, Qt::NoModifier, at);
                continue;
            }
            const Qt::MouseButton button = kind == u'L'   ? Qt::LeftButton
                                           : kind == u'M' ? Qt::MiddleButton
                                                          : Qt::RightButton;
            QTest::mouseClick(Bar(), button, Qt::NoModifier, at);
        }
    }

    // Right-clicks the tab and returns the tab menu it opened.
    QMenu* OpenMenuOn(const QString& label)
    {
        const int index = IndexOf(label);
        if (index < 0)
            return nullptr;
        QTest::mouseClick(Bar(), Qt::RightButton, Qt::NoModifier, Bar()->tabRect(index).center());
        return FForm->TabCommands()->TabMenu()->isVisible() ? FForm->TabCommands()->TabMenu()
                                                            : nullptr;
    }

private slots:
    void init()
    {
        BeginFixture();
        FFixture->Server.SetPage(RoomPath, RoomPage());
        FClosed.clear();
    }

    void cleanup()
    {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        EndFixture();
    }

    void DoublePress_data()
    {
        QTest::addColumn<QStringList>("rooms"); // opened left to right; the last is active
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("holdTimer"); // a close lies between quick presses
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("active");
        // Whether the timer is armed at the end; -1 where a close came last without a held
        // timer, since the close waits for its browser and the timer may run out meanwhile.
        QTest::addColumn<int>("armed");
        QTest::addColumn<bool>("menu");

        const QStringList ab{"A", "B"};
        const QStringList abc{"A", "B", "C"};
        QTest::newRow("one press arms")
            << ab << "LA" << false << QStringList{"H", "A", "B"} << "A" << 1 << false;
        QTest::newRow("second press after the timer ran out")
            << ab << "LA ~ LA" << false << QStringList{"H", "A", "B"} << "A" << 1 << false;
        QTest::newRow("quick second press closes")
            << ab << "LA LA" << false << QStringList{"H", "B"} << "B" << -1 << false;
        QTest::newRow("double-click on a room tab")
            << ab << "DA" << false << QStringList{"H", "B"} << "B" << -1 << false;
        QTest::newRow("double-click on the home tab")
            << ab << "DH" << false << QStringList{"H", "A", "B"} << "H" << 0 << false;
        // Presses that land on different things are no double press, however quick.
        QTest::newRow("A then B closes nothing")
            << abc << "LA LB" << false << QStringList{"H", "A", "B", "C"} << "B" << 1 << false;
        QTest::newRow("A, then B twice, closes B")
            << abc << "LA LB LB" << false << QStringList{"H", "A", "C"} << "C" << -1 << false;
        QTest::newRow("the empty part, then a tab")
            << ab << "E LA" << false << QStringList{"H", "A", "B"} << "A" << 1 << false;
        QTest::newRow("a tab, then the empty part")
            << ab << "LA E" << false << QStringList{"H", "A", "B"} << "A" << 1 << false;
        QTest::newRow("a tab then the home tab")
            << abc << "LA LH" << false << QStringList{"H", "A", "B", "C"} << "H" << 1 << false;
        // After a close the next tab stands under the pointer; a press on it only arms.
        QTest::newRow("a quick press after a close")
            << abc << "LA LA LB" << true << QStringList{"H", "B", "C"} << "B" << 1 << false;
        QTest::newRow("two double presses close two")
            << abc << "LA LA LB LB" << true << QStringList{"H", "C"} << "C" << 1 << false;
        QTest::newRow("empty part of the row")
            << ab << "E E" << false << QStringList{"H", "A"} << "H" << -1 << false;
        QTest::newRow("frame of the strip")
            << ab << "F F" << false << QStringList{"H", "A", "B"} << "B" << 1 << false;
        QTest::newRow("presses inside a page")
            << ab << "P P" << false << QStringList{"H", "A", "B"} << "B" << 0 << false;
        // A middle click closes the tab under the pointer at once and arms nothing; on the
        // empty part of the row middle presses still count like left ones.
        QTest::newRow("middle click closes the tab under it")
            << abc << "MA" << false << QStringList{"H", "B", "C"} << "C" << 0 << false;
        QTest::newRow("middle click on the home tab")
            << abc << "MH" << false << QStringList{"H", "A", "B", "C"} << "C" << 0 << false;
        QTest::newRow("middle presses on the empty part of the row")
            << ab << "e e" << false << QStringList{"H", "A"} << "H" << -1 << false;
        QTest::newRow("right click opens the menu")
            << ab << "RA" << false << QStringList{"H", "A", "B"} << "A" << 1 << true;
        QTest::newRow("right click after an arming press on another tab")
            << abc << "LA RB" << false << QStringList{"H", "A", "B", "C"} << "B" << 1 << true;
        QTest::newRow("right click after an arming press on the same tab")
            << abc << "LA RA" << false << QStringList{"H", "B", "C"} << "B" << -1 << true;
        QTest::newRow("right click on the home tab")
            << ab << "RH" << false << QStringList{"H", "A", "B"} << "H" << 0 << false;
    }
    void DoublePress()
    {
        QFETCH(QStringList, rooms);
        QFETCH(QString, script);
        QFETCH(bool, holdTimer);
        QFETCH(QStringList, left);
        QFETCH(QString, active);
        QFETCH(int, armed);
        QFETCH(bool, menu);

        MakeForm(false);
        OpenRooms(rooms);
        QCOMPARE(FForm->TabCommands()->DoublePressTimer()->interval(), 200);
        QVERIFY(!FForm->TabCommands()->DoublePressTimer()->isActive());
        if (holdTimer) // the closes take what the browser needs, however slow the machine
            FForm->TabCommands()->DoublePressTimer()->setInterval(24 * 3600 * 1000);

        Play(script);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(!FForm->Manage()->ClosesPending());
        QCOMPARE(Labels(), left);
        QCOMPARE(Label(Strip()->currentIndex()), active);
        QCOMPARE(FForm->TabCommands()->TabMenu()->isVisible(), menu);
        if (armed >= 0)
            QCOMPARE(FForm->TabCommands()->DoublePressTimer()->isActive(), armed == 1);
        if (armed == 1 && !holdTimer)
            QTRY_VERIFY(
                !FForm->TabCommands()->DoublePressTimer()->isActive()); // it runs out by itself
    }

    // The menu's items as the user sees them; its hint stays out of the status bar.
    void MenuItems()
    {
        MakeForm(false);
        OpenRooms({"A"});
        QMenu* menu = OpenMenuOn(QStringLiteral("A"));
        QVERIFY(menu);
        QCOMPARE(Captions(menu), (QStringList{"关闭(&W)", "关闭其它(&X)", "关闭所有(&Y)", "-",
                                              "刷新(&Z)", "免打扰(&M)"}));
        QCOMPARE(FForm->TabCommands()->CloseAction()->statusTip(), QStringLiteral("关闭当页标签"));
        QVERIFY(FForm->TabCommands()->TabMenuSeparator()->isSeparator());

        QTest::keyClick(menu, Qt::Key_Down); // N7 under the cursor
        QCOMPARE(menu->activeAction(), FForm->TabCommands()->CloseAction());
        QCOMPARE(FForm->StatusArea()->Bar()->currentMessage(), QString());
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());
        QCOMPARE(Labels(), (QStringList{"H", "A"}));
    }

    void MenuCommands_data()
    {
        QTest::addColumn<QStringList>("rooms");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("active");
        QTest::addColumn<QStringList>("closed");

        const QStringList abc{"A", "B", "C"};
        QTest::newRow("close the rightmost")
            << abc << "C" << int(Qt::Key_W) << QStringList{"H", "A", "B"} << "H"
            << QStringList{"C"};
        QTest::newRow("close a middle tab")
            << abc << "B" << int(Qt::Key_W) << QStringList{"H", "A", "C"} << "C"
            << QStringList{"B"};
        QTest::newRow("close all") << abc << "B" << int(Qt::Key_Y) << QStringList{"H"} << "H"
                                   << QStringList{"A", "B", "C"};
        QTest::newRow("close others, second of three")
            << abc << "B" << int(Qt::Key_X) << QStringList{"H", "B"} << "H"
            << QStringList{"A", "C"};
        QTest::newRow("close others, third of three")
            << abc << "C" << int(Qt::Key_X) << QStringList{"H", "C"} << "C"
            << QStringList{"A", "B"};
        QTest::newRow("close others, first of three")
            << abc << "A" << int(Qt::Key_X) << QStringList{"H", "A"} << "H"
            << QStringList{"C", "B"};
        QTest::newRow("close others, only the kept tab")
            << QStringList{"A"} << "A" << int(Qt::Key_X) << QStringList{"H", "A"} << "A"
            << QStringList{};
    }
    void MenuCommands()
    {
        QFETCH(QStringList, rooms);
        QFETCH(QString, target);
        QFETCH(int, key);
        QFETCH(QStringList, left);
        QFETCH(QString, active);
        QFETCH(QStringList, closed);

        MakeForm(false);
        OpenRooms(rooms);
        QMenu* menu = OpenMenuOn(target);
        QVERIFY(menu);
        QCOMPARE(Label(Strip()->currentIndex()), target);
        QTest::keyClick(menu, Qt::Key(key));
        QTRY_VERIFY(!menu->isVisible());
        QTRY_COMPARE(Labels(), left);
        QCOMPARE(Label(Strip()->currentIndex()), active);
        QCOMPARE(FClosed, closed);
    }

    // A close loop that meets a tab which is being closed already (by a close waiting for
    // its page to be left) leaves it to that close, closes the others and returns at once;
    // every tab goes once.
    void CloseLoopEndsAtATabThatStays_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("left");   // when both closes have ended
        QTest::addColumn<QStringList>("closed"); // the tabs gone, in any order
        QTest::newRow("close all") << "CloseAllAction" << QStringList{"H"}
                                   << QStringList{"A", "B", "C"};
        QTest::newRow("close others")
            << "CloseOthersAction" << QStringList{"H", "C"} << QStringList{"A", "B"};
    }
    void CloseLoopEndsAtATabThatStays()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, left);
        QFETCH(QStringList, closed);
        MakeForm(false);
        OpenRooms({"A", "B", "C"});
        QWidget* first = Strip()->widget(1);
        FForm->Manage()->ClosePage(first);
        QVERIFY(FForm->Manage()->IsClosing(first));
        // While A's close waits for its page.
        if (command == u"CloseAllAction")
            FForm->TabCommands()->CloseAllClick();
        else
            FForm->TabCommands()->CloseOthersClick();
        // Nothing has gone yet: no close waits inside a command.
        QCOMPARE(Labels(), (QStringList{"H", "A", "B", "C"}));
        QTRY_COMPARE(Labels(), left);
        QTRY_VERIFY(!FForm->Manage()->ClosesPending());
        QStringList gone = FClosed;
        gone.sort();
        QCOMPARE(gone, closed);
    }

    void F5_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("keyDowns"); // the first, then auto-repeats
        QTest::addColumn<bool>("taken");
        QTest::newRow("F5") << int(Qt::NoModifier) << 1 << true;
        QTest::newRow("F5 held down") << int(Qt::NoModifier) << 3 << true;
        QTest::newRow("Shift+F5") << int(Qt::ShiftModifier) << 1 << true;
        QTest::newRow("Ctrl+F5") << int(Qt::ControlModifier) << 2 << true;
        QTest::newRow("Ctrl+Shift+F5") << int(Qt::ControlModifier | Qt::ShiftModifier) << 1 << true;
        QTest::newRow("Meta+F5") << int(Qt::MetaModifier) << 1 << true;
        QTest::newRow("Alt+F5") << int(Qt::AltModifier) << 1 << false;
        QTest::newRow("Ctrl+Alt+F5") << int(Qt::ControlModifier | Qt::AltModifier) << 1 << false;
    }
    // F5 with the focus inside a room tab's page posts the login again, once per key-down,
    // and never reaches the page.
    void F5()
    {
        QFETCH(int, modifiers);
        QFETCH(int, keyDowns);
        QFETCH(bool, taken);
        const auto mods = Qt::KeyboardModifiers(modifiers);

        MakeForm(false);
        OpenRooms({"A"});
        TEmbeddedWB* browser = BrowserOf(Strip()->currentWidget());
        QVERIFY(browser);
        QTRY_COMPARE(browser->title(), QStringLiteral("Room"));
        browser->setFocus();
        QTRY_VERIFY(QApplication::focusWidget() &&
                    browser->isAncestorOf(QApplication::focusWidget()));
        TF5Spy spy(QApplication::focusWidget());

        int posts = FFixture->Server.Count(RoomPath);
        for (int i = 0; i < keyDowns; ++i) {
            PressF5(FForm, mods, i > 0);
            if (!taken)
                continue;
            // Each key-down's login arrives before the next one is sent.
            ++posts;
            QTRY_COMPARE(FFixture->Server.Count(RoomPath), posts);
        }
        ReleaseF5(FForm, mods);
        QCOMPARE(spy.Presses, taken ? 0 : keyDowns);

        // A plain F5 after it: exactly one login more, so nothing else was sent meanwhile.
        PressF5(FForm, Qt::NoModifier, false);
        ReleaseF5(FForm, Qt::NoModifier);
        QTRY_COMPARE(FFixture->Server.Count(RoomPath), posts + 1);
        const TRoomServer::TRequest last = FFixture->Server.RequestsTo(RoomPath).last();
        QCOMPARE(last.Method, QByteArray("POST"));
        QCOMPARE(last.Body, LoginBody);
        QCOMPARE(FFixture->Server.Count(RoomPath), posts + 1);
    }

    void F5OnTheHomeTab()
    {
        MakeForm(false);
        OpenRooms({"A"});
        QTest::mouseClick(Bar(), Qt::LeftButton, Qt::NoModifier, Bar()->tabRect(0).center());
        QCOMPARE(Strip()->currentIndex(), 0);
        FForm->HomeBrowser()->setFocus();
        QTRY_VERIFY(QApplication::focusWidget() &&
                    (QApplication::focusWidget() == FForm->HomeBrowser() ||
                     FForm->HomeBrowser()->isAncestorOf(QApplication::focusWidget())));
        TF5Spy spy(QApplication::focusWidget());
        int homeLoads = 0;
        connect(FForm->HomeBrowser()->page(), &QWebEnginePage::loadStarted, this,
                [&] { ++homeLoads; });
        // The home page's own first load fetches its script; only a reload would fetch more.
        QTRY_VERIFY_WITH_TIMEOUT(FFixture->Server.Count("/lab/quorvex2009/login.js") > 0, 20000);
        const int scripts = FFixture->Server.Count("/lab/quorvex2009/login.js");
        const int posts = FFixture->Server.Count(RoomPath);

        PressF5(FForm, Qt::NoModifier, false);
        ReleaseF5(FForm, Qt::NoModifier);
        QCOMPARE(spy.Presses, 0);

        // Then F5 on the room tab: by the time its login arrives, a reload of the home page
        // would have shown.
        QTest::mouseClick(Bar(), Qt::LeftButton, Qt::NoModifier, Bar()->tabRect(1).center());
        PressF5(FForm, Qt::NoModifier, false);
        ReleaseF5(FForm, Qt::NoModifier);
        QTRY_COMPARE(FFixture->Server.Count(RoomPath), posts + 1);
        QCOMPARE(homeLoads, 0);
        QCOMPARE(FFixture->Server.Count("/lab/quorvex2009/login.js"), scripts);
    }

    // F5 typed into the open settings dialog refreshes the main window's active tab.
    void F5InTheSettingsDialog()
    {
        MakeForm(false);
        OpenRooms({"A", "B"});
        const int posts = FFixture->Server.Count(RoomPath);
        bool opened = false;
        int reached = -1;
        bool posted = false;
        QTimer::singleShot(0, FForm, [&] {
            // Inside the dialog's modal loop.
            auto* dialog = qobject_cast<TSettingsDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            opened = QTest::qWaitForWindowActive(dialog);
            QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
            TF5Spy spy(focus);
            PressF5(dialog, Qt::NoModifier, false);
            ReleaseF5(dialog, Qt::NoModifier);
            reached = spy.Presses;
            posted = QTest::qWaitFor([&] { return FFixture->Server.Count(RoomPath) == posts + 1; });
            dialog->reject();
        });
        FForm->SettingsClick();
        QVERIFY(opened);
        QVERIFY(posted);
        QCOMPARE(reached, 0);
        QCOMPARE(Label(Strip()->currentIndex()), QStringLiteral("B"));
        QCOMPARE(FFixture->Server.RequestsTo(RoomPath).last().Body, LoginBody);
    }

    // F5 while the tab menu is open refreshes the active tab too, and leaves the menu open.
    void F5WithTheTabMenuOpen()
    {
        MakeForm(false);
        OpenRooms({"A", "B"});
        const int posts = FFixture->Server.Count(RoomPath);
        QMenu* menu = OpenMenuOn(QStringLiteral("A"));
        QVERIFY(menu);
        TF5Spy spy(menu);
        PressF5(menu, Qt::NoModifier, false);
        ReleaseF5(menu, Qt::NoModifier);
        QTRY_COMPARE(FFixture->Server.Count(RoomPath), posts + 1);
        QCOMPARE(spy.Presses, 0);
        QVERIFY(menu->isVisible());
        QCOMPARE(Label(Strip()->currentIndex()), QStringLiteral("A"));
        QCOMPARE(FFixture->Server.RequestsTo(RoomPath).last().Body, LoginBody);
        QCOMPARE(Labels(), (QStringList{"H", "A", "B"}));
    }

    // "刷新" posts the active room tab's login again.
    void MenuRefresh()
    {
        MakeForm(false);
        OpenRooms({"A", "B"});
        const int posts = FFixture->Server.Count(RoomPath);
        QMenu* menu = OpenMenuOn(QStringLiteral("A"));
        QVERIFY(menu);
        QTest::keyClick(menu, Qt::Key_Z);
        QTRY_COMPARE(FFixture->Server.Count(RoomPath), posts + 1);
        QCOMPARE(FFixture->Server.RequestsTo(RoomPath).last().Body, LoginBody);
        QCOMPARE(Labels(), (QStringList{"H", "A", "B"}));
    }

    // Without its tab manager (the configuration could not be made) the window takes every
    // command without harm and does nothing.
    void WithoutTabManager()
    {
        MakeForm(true);
        QVERIFY(!FForm->Manage());
        QCOMPARE(FFixture->Boxes.Boxes.size(), 1);
        auto* stray = new QWidget;
        Strip()->addTab(stray, QStringLiteral("X"));
        Strip()->setCurrentWidget(stray);

        Play(QStringLiteral("LX LX RX E E"));
        QVERIFY(!FForm->TabCommands()->TabMenu()->isVisible());
        FForm->TabCommands()->CloseClick();
        FForm->TabCommands()->CloseOthersClick();
        FForm->TabCommands()->CloseAllClick();
        FForm->TabCommands()->RefreshClick();
        FForm->LoginPanel()->Pass()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), FForm->LoginPanel()->Pass());
        TF5Spy spy(FForm->LoginPanel()->Pass());
        PressF5(FForm, Qt::NoModifier, false);
        ReleaseF5(FForm, Qt::NoModifier);
        QCOMPARE(spy.Presses, 0);
        QCOMPARE(Labels(), (QStringList{"H", "X"}));
        QCOMPARE(FFixture->Boxes.Boxes.size(), 1);
    }
};

QUORVEX_GUI_TEST_MAIN(TestTabStrip)
#include "tst_tabstrip.moc"
