// The main window's keys, typed where the user types them: into the page of the active
// tab, which has the focus. What they did is read from the tab strip.

#include "app/tabs/manage.h"
#include "formtest.h"
#include "platform/browser.h"

#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <memory>

namespace {

// Every request count in ReopenRoom is taken on this path, so a page load of any other kind from
// here would upset those numbers.
const QByteArray RoomPath = "/room";

// The bytes are code page 936, like the labels OpenRooms passes. The title is the signal OpenRooms
// polls for, so it must stay "Room".
QByteArray RoomPage()
{
    return Cp936::Encode(QStringLiteral("<html><head><title>Room</title></head>"
                                        "<body><input id=box></body></html>"));
}

} // namespace

class TestKeys : public TFormTest {
    Q_OBJECT

private:
    // QVERIFY returns without a value, so the helper must be void and leaves its result in FForm.
    void MakeForm()
    {
        FForm = FFixture->StartWithRoom(RoomPath, true);
        QVERIFY(FForm);
    }

    // Opens a room tab per label, left to right, each page shown before the next opens.
    void OpenRooms(const QStringList& labels)
    {
        for (const QString& label : labels)
            QVERIFY(OpenLoadedRoom(Cp936::Encode(label), RoomPath, "user", "pw"));
    }

    // The home page is not looked up through Manage() but has its own accessor. Gives null where
    // Manage() has no tab at that index, so callers check the result.
    TEmbeddedWB* BrowserAt(int index) const
    {
        if (index == 0)
            return FForm->HomeBrowser();
        const TTab* tab = FForm->Manage()->Tab(index);
        return tab ? tab->Browser() : nullptr;
    }

    // Makes the tab with that label active and puts the focus inside its page.
    void FocusPageOf(const QString& label)
    {
        // Takes the first match, so labels must be unique in the strip; a missing label gives -1.
        const int index = int(Labels().indexOf(label));
        QVERIFY(index >= 0);
        Strip()->setCurrentIndex(index);
        TEmbeddedWB* browser = BrowserAt(index);
        QVERIFY(browser);
        browser->setFocus();
        // Keyboard input goes to a widget inside the browser, not to the browser itself, and
        // isAncestorOf is false for the browser itself. The wait therefore ends only when an inner
        // widget has the focus, which is where the tests then send their keys.
        QTRY_VERIFY(QApplication::focusWidget() &&
                    browser->isAncestorOf(QApplication::focusWidget()));
    }

private slots:
    void init() { BeginFixture(RoomPath, RoomPage()); }
    void cleanup() { EndFixture(); }

    // The strip is H, A, B, C at indexes 0 to 3. Ctrl+Tab on C goes from 3 round to 0, which is H.
    // Alt with a digit n up to 8 means index n - 1, so Alt+4 is index 3, C. Keys and modifiers
    // travel as ints, and TabKeys casts them back.
    void TabKeys_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("to");

        const int ctrl = int(Qt::ControlModifier);
        const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
        const int alt = int(Qt::AltModifier);
        QTest::newRow("Ctrl+Tab") << "A" << int(Qt::Key_Tab) << ctrl << "B";
        QTest::newRow("Ctrl+Tab from the home tab") << "H" << int(Qt::Key_Tab) << ctrl << "A";
        QTest::newRow("Ctrl+Tab wraps") << "C" << int(Qt::Key_Tab) << ctrl << "H";
        QTest::newRow("Ctrl+PgDn") << "B" << int(Qt::Key_PageDown) << ctrl << "C";
        QTest::newRow("Ctrl+PgDn wraps") << "C" << int(Qt::Key_PageDown) << ctrl << "H";
        // The window system gives Shift+Tab as Backtab; a synthetic one may come as Tab.
        QTest::newRow("Ctrl+Shift+Tab") << "B" << int(Qt::Key_Backtab) << ctrlShift << "A";
        QTest::newRow("Ctrl+Shift+Tab as Tab") << "B" << int(Qt::Key_Tab) << ctrlShift << "A";
        QTest::newRow("Ctrl+Shift+Tab wraps") << "H" << int(Qt::Key_Backtab) << ctrlShift << "C";
        QTest::newRow("Ctrl+PgUp") << "A" << int(Qt::Key_PageUp) << ctrl << "H";
        QTest::newRow("Ctrl+PgUp wraps") << "H" << int(Qt::Key_PageUp) << ctrl << "C";
        QTest::newRow("Alt+1 is the home tab") << "B" << int(Qt::Key_1) << alt << "H";
        QTest::newRow("Alt+2") << "C" << int(Qt::Key_2) << alt << "A";
        QTest::newRow("Alt+4") << "A" << int(Qt::Key_4) << alt << "C";
        // Index 4 is past the last tab, so the active tab must stay as it was.
        QTest::newRow("Alt+5, no such tab") << "B" << int(Qt::Key_5) << alt << "B";
        QTest::newRow("Alt+8, no such tab") << "A" << int(Qt::Key_8) << alt << "A";
        QTest::newRow("Alt+9 is the last") << "H" << int(Qt::Key_9) << alt << "C";
    }
    // With the focus inside the page of the tab it starts from.
    void TabKeys()
    {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, to);

        MakeForm();
        OpenRooms({"A", "B", "C"});
        FocusPageOf(from);
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(Label(Strip()->currentIndex()), to);
        // Moving between tabs must neither reorder nor close them.
        QCOMPARE(Labels(), (QStringList{"H", "A", "B", "C"}));
    }

    // Alt+9 with eight tabs and more goes to the last, Alt+8 to the eighth.
    void ManyTabs()
    {
        MakeForm();
        // "H" is left out because FocusPageOf and the checks tell tabs by label, and the home tab
        // already has it. With home there are ten tabs: J is at index 9 and G at index 7, the
        // eighth.
        OpenRooms({"A", "B", "C", "D", "E", "F", "G", "I", "J"});
        FocusPageOf("B");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_9, Qt::AltModifier);
        QTRY_COMPARE(Label(Strip()->currentIndex()), QStringLiteral("J"));
        // Puts the focus in the page that is now active, so that the second key is not sent to a
        // page no longer in front.
        FocusPageOf("J");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_8, Qt::AltModifier);
        QTRY_COMPARE(Label(Strip()->currentIndex()), QStringLiteral("G"));
    }

    // A closed room comes back at the end of the strip and logs in again as its user, with
    // the very bytes of its first login; a second Ctrl+Shift+T brings the tab closed before.
    void ReopenRoom()
    {
        MakeForm();
        // The space, the ampersand and the Chinese characters need escaping in a form body, so a
        // second encoding that differed from the first would show in the bytes.
        const QByteArray user = Cp936::Encode(QStringLiteral("张三 &x"));
        // One login at a time, so that the last one to arrive is B's.
        FForm->Manage()->OpenRoom("A", FFixture->Server.Url(RoomPath), "user", "pw");
        QTRY_COMPARE(FFixture->Server.Count(RoomPath), 1);
        FForm->Manage()->OpenRoom("B", FFixture->Server.Url(RoomPath), user, "p&w");
        QTRY_COMPARE(FFixture->Server.Count(RoomPath), 2);
        const QByteArray bodyB = FFixture->Server.RequestsTo(RoomPath).last().Body;
        // Copied by value, since the tab that holds the login is closed below. B is at index 2
        // here, after H and A.
        const TLogin loginB = *FForm->Manage()->Tab(2)->Login();
        // A is closed first and B second, so B must come back first.
        FocusPageOf("A");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
        QTRY_COMPARE(Labels(), (QStringList{"H", "B"}));
        FocusPageOf("B");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
        QTRY_COMPARE(Labels(), (QStringList{"H"}));

        FocusPageOf("H");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_T,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(Labels(), (QStringList{"H", "B"}));
        QCOMPARE(Label(Strip()->currentIndex()), QStringLiteral("B"));
        // B is at index 1 now, because A is still closed.
        QCOMPARE(*FForm->Manage()->Tab(1)->Login(), loginB);
        QTRY_COMPARE(FFixture->Server.Count(RoomPath), 3);
        const TRoomServer::TRequest again = FFixture->Server.RequestsTo(RoomPath).last();
        QCOMPARE(again.Method, QByteArray("POST"));
        QCOMPARE(again.Body, bodyB);

        FocusPageOf("B");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_T,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(Labels(), (QStringList{"H", "B", "A"}));
        QTRY_COMPARE(FFixture->Server.Count(RoomPath), 4);
        // The plain ASCII login can be written out in full, which also fixes the field names and
        // their order.
        QCOMPARE(FFixture->Server.RequestsTo(RoomPath).last().Body,
                 QByteArray("USER=user&PASS=pw"));

        // Nothing is left to bring back.
        QTest::keyClick(FForm, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        // A direct call reports false once the list of closed tabs is empty. The labels below then
        // show that neither the key nor this call added a tab.
        QVERIFY(!FForm->Manage()->ReopenClosed());
        QCOMPARE(Labels(), (QStringList{"H", "B", "A"}));
    }

    // A web tab comes back at the address it showed last, not the one it was opened with.
    void ReopenWebTab()
    {
        MakeForm();
        FFixture->Server.SetPage("/first", QByteArray("<title>First</title>"));
        FFixture->Server.SetPage("/second", QByteArray("<title>Second</title>"));
        TEmbeddedWB* browser = FForm->Manage()->OpenUrl(FFixture->Server.Url("/first"));
        QVERIFY(browser);
        QTRY_COMPARE(browser->title(), QStringLiteral("First"));
        // The same tab moves on, with a query whose escapes must come back unchanged in the
        // address compared below.
        browser->Navigate(QString::fromLatin1(FFixture->Server.Url("/second?a=%E4%B8%AD")));
        QTRY_COMPARE(browser->title(), QStringLiteral("Second"));
        FForm->Manage()->ClosePage(Strip()->widget(1));
        QTRY_COMPARE(Strip()->count(), 1);

        FocusPageOf("H");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_T,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(Strip()->count(), 2);
        TEmbeddedWB* again = BrowserAt(1);
        QVERIFY(again);
        QTRY_COMPARE(again->title(), QStringLiteral("Second"));
        QCOMPARE(again->url(),
                 QUrl(QString::fromLatin1(FFixture->Server.Url("/second?a=%E4%B8%AD"))));
        // Still one request: the reopened tab went straight to the second address without passing
        // through the first.
        QCOMPARE(FFixture->Server.Count("/first"), 1);
    }

    // Only the last ten closes are kept, the last closed first back.
    void ReopenKeepsTheLastTen()
    {
        MakeForm();
        QList<QWidget*> tabs;
        for (int i = 1; i <= 12; ++i) {
            const QByteArray path = "/p" + QByteArray::number(i);
            FFixture->Server.SetPage(path, "<title>" + QByteArray::number(i) + "</title>");
            TEmbeddedWB* browser = FForm->Manage()->OpenUrl(FFixture->Server.Url(path));
            QVERIFY(browser);
            QTRY_COMPARE(browser->title(), QString::number(i));
            // Collected in opening order, which ClosePages is expected to follow: /p1 is closed
            // first and /p12 last.
            tabs.append(Strip()->currentWidget());
        }
        FForm->Manage()->ClosePages(tabs);
        QTRY_COMPARE(Strip()->count(), 1);

        FocusPageOf("H");
        // Two presses more than there are closes kept; the extra ones must do nothing. The keys go
        // to the form, as each reopened tab can take the focus from the page before.
        for (int i = 0; i < 12; ++i)
            QTest::keyClick(FForm, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        // The home tab and ten reopened ones.
        QTRY_COMPARE(Strip()->count(), 11);
        QStringList paths;
        for (int i = 1; i < Strip()->count(); ++i) {
            TEmbeddedWB* browser = BrowserAt(i);
            QVERIFY(browser);
            // The address is empty until the reopened page has begun to load.
            QTRY_VERIFY(!browser->url().isEmpty());
            paths.append(browser->url().path());
        }
        // Each reopened tab is added at the end, so the strip reads in reopening order. /p1 and
        // /p2, the oldest of the twelve closes, have been dropped.
        QCOMPARE(paths, (QStringList{"/p12", "/p11", "/p10", "/p9", "/p8", "/p7", "/p6", "/p5",
                                     "/p4", "/p3"}));
    }
};

QUORVEX_GUI_TEST_MAIN(TestKeys)
#include "tst_keys.moc"
