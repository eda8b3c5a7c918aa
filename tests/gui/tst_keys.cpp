// The main window's keys, typed where the user types them: into the page of the active
// tab, which has the focus. What they did is read from the tab strip.

#include "app/tabs/manage.h"
#include "formfixture.h"
#include "platform/browser.h"

#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <memory>

namespace {

const QByteArray RoomPath = "/room";

QByteArray RoomPage()
{
    return Cp936::Encode(QStringLiteral("<html><head><title>Room</title></head>"
                                        "<body><input id=box></body></html>"));
}

} // namespace

class TestKeys : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TFormFixture> FFixture;
    TMainWindow* FForm = nullptr;

    QTabWidget* Strip() const { return FForm->MainPageCtrl(); }
    QString Label(int index) const { return TabLabel(FForm, index); }
    QStringList Labels() const { return TabLabels(FForm); }

    void MakeForm()
    {
        FForm = FFixture->StartWithRoom(RoomPath, true);
        QVERIFY(FForm);
    }

    // Opens a room tab per label, left to right, each page shown before the next opens.
    void OpenRooms(const QStringList& labels)
    {
        for (const QString& label : labels) {
            FForm->Manage()->OpenRoom(Cp936::Encode(label), FFixture->Server.Url(RoomPath), "user",
                                      "pw");
            TEmbeddedWB* browser = BrowserAt(Strip()->currentIndex());
            QVERIFY(browser);
            QTRY_COMPARE(browser->title(), QStringLiteral("Room"));
        }
    }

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
        const int index = int(Labels().indexOf(label));
        QVERIFY(index >= 0);
        Strip()->setCurrentIndex(index);
        TEmbeddedWB* browser = BrowserAt(index);
        QVERIFY(browser);
        browser->setFocus();
        QTRY_VERIFY(QApplication::focusWidget() &&
                    browser->isAncestorOf(QApplication::focusWidget()));
    }

private slots:
    void init()
    {
        FFixture = std::make_unique<TFormFixture>();
        FFixture->Server.SetPage(RoomPath, RoomPage());
        TRoomServer::TPage script;
        script.ContentType = "application/javascript";
        FFixture->Server.SetPage("/lab/quorvex2009/login.js", script);
    }

    void cleanup()
    {
        FForm = nullptr;
        FFixture.reset();
    }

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
        QCOMPARE(Labels(), (QStringList{"H", "A", "B", "C"}));
    }

    // Alt+9 with eight tabs and more goes to the last, Alt+8 to the eighth.
    void ManyTabs()
    {
        MakeForm();
        OpenRooms({"A", "B", "C", "D", "E", "F", "G", "I", "J"});
        FocusPageOf("B");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_9, Qt::AltModifier);
        QTRY_COMPARE(Label(Strip()->currentIndex()), QStringLiteral("J"));
        FocusPageOf("J");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_8, Qt::AltModifier);
        QTRY_COMPARE(Label(Strip()->currentIndex()), QStringLiteral("G"));
    }
};

QUORVEX_GUI_TEST_MAIN(TestKeys)
#include "tst_keys.moc"
