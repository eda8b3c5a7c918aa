// The tab strip's own close gestures (the close button, a middle click, Ctrl+W), its
// elided captions and tool tips, and the home tab that never leaves sight. A close is
// seen as the user and the room server see it: the tab goes with its browser, the tab
// that followed becomes active, and the room's page reports that it was left.

#include "app/tabs/manage.h"
#include "app/tabs/tabstrip.h"
#include "app/window/tabcommands.h"
#include "formtest.h"
#include "platform/browser.h"

#include <QAbstractButton>
#include <QHelpEvent>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <functional>
#include <memory>

namespace {

const QByteArray RoomPath = "/room";

// The room page tells the server when it is left, under its room's name.
QByteArray RoomPage()
{
    return "<html><head><title>Room</title></head><body>room<script>"
           "addEventListener('pagehide', function() {"
           "  navigator.sendBeacon('/left?' + location.hash.substring(1), 'left');"
           "});</script></body></html>";
}

// A gesture on the tab at the index, made in the window.
using TGesture = std::function<void(QTabWidget* strip, int index)>;

QString PlainText(const QString& toolTip)
{
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

} // namespace

Q_DECLARE_METATYPE(TGesture)

class TestTabClose : public TFormTest {
    Q_OBJECT

private:
    void MakeForm()
    {
        FForm = FFixture->StartWithRoom(RoomPath, true);
        QVERIFY(FForm);
    }

    // A room tab per label whose page has loaded; its address names it to the server.
    void OpenRooms(const QStringList& labels, const QByteArray& user = "user")
    {
        for (const QString& label : labels) {
            FForm->Manage()->OpenRoom(Cp936::Encode(label),
                                      FFixture->Server.Url(RoomPath + "#" + label.toUtf8()), user,
                                      "pw");
            TEmbeddedWB* browser = FForm->Manage()->Tab(Strip()->currentWidget())->Browser();
            QTRY_COMPARE(browser->title(), QStringLiteral("Room"));
        }
    }

    QStringList LeftRooms() const
    {
        QStringList rooms;
        for (const TRoomServer::TRequest& request : FFixture->Server.RequestsTo("/left"))
            rooms.append(QString::fromUtf8(request.Query));
        return rooms;
    }

    // What the strip shows as the tab's tool tip when the pointer rests on it.
    QString ShownToolTip(int index)
    {
        const QPoint at = Bar()->tabRect(index).center();
        QHelpEvent help(QEvent::ToolTip, at, Bar()->mapToGlobal(at));
        QApplication::sendEvent(Bar(), &help);
        return QToolTip::isVisible() ? PlainText(QToolTip::text()) : QString();
    }

    QWidget* HomePin() const { return FForm->findChild<TTabStrip*>()->HomePin(); }

private slots:
    void init()
    {
        BeginFixture();
        FFixture->Server.SetPage(RoomPath, RoomPage());
        FFixture->Server.SetPage("/left", QByteArray());
    }

    void cleanup()
    {
        QToolTip::hideText();
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        EndFixture();
    }

    void Close_data()
    {
        QTest::addColumn<QString>("activate"); // made active first by a click on its tab
        QTest::addColumn<QString>("target");   // the tab the gesture is made on
        QTest::addColumn<TGesture>("gesture");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("active");

        const TGesture button = [](QTabWidget* strip, int index) {
            QWidget* close = strip->tabBar()->tabButton(index, QTabBar::RightSide);
            QVERIFY(close && close->isVisible());
            QTest::mouseClick(close, Qt::LeftButton, Qt::NoModifier, close->rect().center());
        };
        const TGesture middle = [](QTabWidget* strip, int index) {
            QTabBar* bar = strip->tabBar();
            QTest::mouseClick(bar, Qt::MiddleButton, Qt::NoModifier, bar->tabRect(index).center());
        };
        // Typed into the active page, which has the focus.
        const TGesture ctrlW = [](QTabWidget* strip, int index) {
            QCOMPARE(strip->currentIndex(), index);
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            QTest::keyClick(focus, Qt::Key_W, Qt::ControlModifier);
        };
        const TGesture ctrlF4 = [](QTabWidget* strip, int index) {
            QCOMPARE(strip->currentIndex(), index);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
        };

        // A tab closed in the background leaves the active tab active; closing the active
        // tab makes the one after it active (the home tab after the rightmost).
        QTest::newRow("close button, tab in the background")
            << "C"
            << "A" << button << QStringList{"H", "B", "C"} << "C";
        QTest::newRow("close button, tab in the background, before the active one")
            << "B"
            << "A" << button << QStringList{"H", "B", "C"} << "B";
        QTest::newRow("close button, tab in the background, after the active one")
            << "A"
            << "B" << button << QStringList{"H", "A", "C"} << "A";
        QTest::newRow("close button, active rightmost tab")
            << "C"
            << "C" << button << QStringList{"H", "A", "B"} << "H";
        QTest::newRow("middle click, tab in the background")
            << "C"
            << "A" << middle << QStringList{"H", "B", "C"} << "C";
        QTest::newRow("middle click, rightmost tab in the background")
            << "A"
            << "C" << middle << QStringList{"H", "A", "B"} << "A";
        QTest::newRow("middle click, active tab")
            << "B"
            << "B" << middle << QStringList{"H", "A", "C"} << "C";
        QTest::newRow("Ctrl+W") << "A"
                                << "A" << ctrlW << QStringList{"H", "B", "C"} << "B";
        QTest::newRow("Ctrl+W, rightmost") << "C"
                                           << "C" << ctrlW << QStringList{"H", "A", "B"} << "H";
        QTest::newRow("Ctrl+F4") << "B"
                                 << "B" << ctrlF4 << QStringList{"H", "A", "C"} << "C";
    }
    void Close()
    {
        QFETCH(QString, activate);
        QFETCH(QString, target);
        QFETCH(TGesture, gesture);
        QFETCH(QStringList, left);
        QFETCH(QString, active);

        MakeForm();
        OpenRooms({"A", "B", "C"});
        const int first = int(Labels().indexOf(activate));
        QTest::mouseClick(Bar(), Qt::LeftButton, Qt::NoModifier, Bar()->tabRect(first).center());
        // The press armed nothing that could close.
        QTRY_VERIFY(!FForm->TabCommands()->DoublePressTimer()->isActive());
        QCOMPARE(Label(Strip()->currentIndex()), activate);
        TEmbeddedWB* shown = FForm->Manage()->Tab(Strip()->currentWidget())->Browser();
        shown->setFocus();
        QTRY_VERIFY(QApplication::focusWidget() &&
                    shown->isAncestorOf(QApplication::focusWidget()));

        const int index = int(Labels().indexOf(target));
        QPointer<QWidget> tab = Strip()->widget(index);
        QPointer<TEmbeddedWB> browser = FForm->Manage()->Tab(tab)->Browser();
        gesture(Strip(), index);
        if (QTest::currentTestFailed())
            return;

        QTRY_VERIFY(!tab);
        QVERIFY(!browser);
        QCOMPARE(Labels(), left);
        QCOMPARE(Label(Strip()->currentIndex()), active);
        // The page was left as ClosePage leaves it: its room saw it go.
        QTRY_COMPARE(LeftRooms(), QStringList{target});
    }

    void HomeTabStays_data()
    {
        QTest::addColumn<TGesture>("gesture");
        QTest::newRow("middle click") << TGesture([](QTabWidget* strip, int) {
            QTabBar* bar = strip->tabBar();
            QTest::mouseClick(bar, Qt::MiddleButton, Qt::NoModifier, bar->tabRect(0).center());
        });
        QTest::newRow("Ctrl+W") << TGesture([](QTabWidget* strip, int) {
            QTest::keyClick(strip->window(), Qt::Key_W, Qt::ControlModifier);
        });
    }
    void HomeTabStays()
    {
        QFETCH(TGesture, gesture);
        MakeForm();
        OpenRooms({"A"});
        QTest::mouseClick(Bar(), Qt::LeftButton, Qt::NoModifier, Bar()->tabRect(0).center());
        QCOMPARE(Strip()->currentIndex(), 0);
        // No close button on the home tab, one on the room tab.
        QVERIFY(!Bar()->tabButton(0, QTabBar::RightSide) ||
                !Bar()->tabButton(0, QTabBar::RightSide)->isVisible());
        QVERIFY(Bar()->tabButton(1, QTabBar::RightSide));
        QVERIFY(Bar()->tabButton(1, QTabBar::RightSide)->isVisible());

        // A close runs to its end inside the gesture, so nothing can be left to come.
        gesture(Strip(), 0);
        QCOMPARE(Labels(), (QStringList{"H", "A"}));
        QCOMPARE(Strip()->currentIndex(), 0);
        QVERIFY(LeftRooms().isEmpty());
        QVERIFY(FForm->Manage()->Tab(Strip()->widget(1))->Browser());
    }

    void ToolTips_data()
    {
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<int>("elided"); // -1: either way
        const QString longName = QStringLiteral("一个名字很长很长的聊天室，长得标签里放不下");
        QTest::newRow("long room name") << longName << QStringLiteral("张三")
                                        << longName + QStringLiteral(" — 用户：张三") << 1;
        QTest::newRow("short room name") << QStringLiteral("大厅") << QStringLiteral("张三")
                                         << QStringLiteral("大厅 — 用户：张三") << 0;
        QTest::newRow("markup is text")
            << QStringLiteral("<b>大厅</b><img src=x>") << QStringLiteral("<i>李四</i>")
            << QStringLiteral("<b>大厅</b><img src=x> — 用户：<i>李四</i>") << -1;
    }
    // Two logins to one room are told apart by their tool tips; a long caption is cut in
    // the strip but whole in the tool tip.
    void ToolTips()
    {
        QFETCH(QString, room);
        QFETCH(QString, user);
        QFETCH(QString, tip);
        QFETCH(int, elided);
        MakeForm();
        FForm->Manage()->OpenRoom(Cp936::Encode(room), FFixture->Server.Url(RoomPath),
                                  Cp936::Encode(user), "pw");
        FForm->Manage()->OpenRoom(Cp936::Encode(room), FFixture->Server.Url(RoomPath), "guest", "");
        QCOMPARE(Strip()->count(), 3);

        QCOMPARE(ShownToolTip(1), tip);
        QCOMPARE(ShownToolTip(2), room + QStringLiteral(" — 用户：guest"));
        QCOMPARE(ShownToolTip(0), QStringLiteral("首页"));
        QCOMPARE(Strip()->tabText(1), room + QStringLiteral("     "));

        // A caption wider than the widest tab is drawn cut, with an ellipsis.
        QCOMPARE(Strip()->elideMode(), Qt::ElideRight);
        const QRect rect = Bar()->tabRect(1);
        QVERIFY(rect.width() <= 200);
        const bool cut = Bar()->fontMetrics().horizontalAdvance(room) > rect.width();
        if (elided >= 0)
            QCOMPARE(cut, elided == 1);
    }

    // With more tabs than the row can show, the row scrolls, and the home tab, scrolled out
    // of the row, stands pinned before it; a press there makes the home tab active.
    void HomeTabStaysInSight()
    {
        MakeForm();
        QVERIFY(!HomePin()->isVisible());
        for (int i = 0; i < 24; ++i)
            FForm->Manage()->OpenUrl(QByteArray());
        QCOMPARE(Strip()->currentIndex(), 24);

        QTRY_VERIFY(Bar()->tabRect(0).left() < 0); // the row has scrolled the home tab away
        QTRY_VERIFY(HomePin()->isVisible());
        QVERIFY(HomePin()->width() > 20);
        // Pinned before the row, clear of it, and in the strip's tab row.
        const QRect pin = HomePin()->geometry();
        QVERIFY(pin.right() < Bar()->geometry().left());
        QVERIFY(pin.left() >= 0);
        QVERIFY(pin.intersects(
            QRect(0, Bar()->geometry().top(), Strip()->width(), Bar()->geometry().height())));
        QCOMPARE(PlainText(HomePin()->toolTip()), QStringLiteral("首页"));

        // A right click and a double press on it only make the home tab active.
        QTest::mouseClick(HomePin(), Qt::RightButton, Qt::NoModifier, HomePin()->rect().center());
        QCOMPARE(Strip()->currentIndex(), 0);
        QVERIFY(!FForm->TabCommands()->TabMenu()->isVisible());
        QCOMPARE(Strip()->count(), 25);

        // Away again, then a double-click on the pin.
        Strip()->setCurrentIndex(24);
        QTRY_VERIFY(HomePin()->isVisible());
        QTest::mouseDClick(HomePin(), Qt::LeftButton, Qt::NoModifier, HomePin()->rect().center());
        QCOMPARE(Strip()->currentIndex(), 0);
        QCOMPARE(Strip()->count(), 25);
        // The home tab is in the row again, so the pin goes.
        QTRY_VERIFY(!HomePin()->isVisible());
        QCOMPARE(Bar()->tabRect(0).left(), 0);

        // Tabs closed until all fit: the row no longer scrolls and no pin shows.
        Strip()->setCurrentIndex(24);
        QTRY_VERIFY(HomePin()->isVisible());
        FForm->TabCommands()->CloseAllClick();
        QTRY_COMPARE(Strip()->count(), 1);
        QTRY_VERIFY(!HomePin()->isVisible());
    }
};

QUORVEX_GUI_TEST_MAIN(TestTabClose)
#include "tst_tabclose.moc"
