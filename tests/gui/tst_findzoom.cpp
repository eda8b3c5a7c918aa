// Finding on a tab's page and zooming it, with the keys typed where the user types them:
// into the page of the active tab, then into the find bar. What the engine found is read
// from the bar's count and, once the bar is closed, from the page's selection, which the
// engine leaves on the match that was active. The zoom is read from the page and kept in
// the state folder of the fixture, which a new window of the same fixture reads again.

#include "app/tabs/findbar.h"
#include "app/tabs/manage.h"
#include "formtest.h"
#include "pageinput.h"
#include "platform/browser.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <memory>

namespace {

const QByteArray RoomPath = "/room";

// "apple" three times (once in capitals), each in a mark of its own, "苹果" twice.
QByteArray RoomPage()
{
    return Cp936::Encode(
        QStringLiteral("<html><head><title>Room</title></head><body>"
                       "<p><span id=m1>apple</span> pie, <span id=m2>apple</span> tart,"
                       " <span id=m3>APPLE</span> juice</p><p>苹果 和 苹果</p></body></html>"));
}

enum TStep { Enter, ShiftEnter, NextButton, PreviousButton };

} // namespace

Q_DECLARE_METATYPE(QList<TStep>)

class TestFindZoom : public TFormTest {
    Q_OBJECT

private:
    void MakeForm()
    {
        FForm = FFixture->StartWithRoom(RoomPath, true);
        QVERIFY(FForm);
    }

    // A room tab of that room and user, its page loaded; the active tab.
    TTab* OpenRoom(const QByteArray& room, const QByteArray& user)
    {
        return OpenLoadedRoom(room, RoomPath, user, "pw");
    }

    // Puts the focus inside the page of the active tab, as a click into it would.
    static void FocusPage(TEmbeddedWB* browser)
    {
        browser->setFocus();
        QTRY_VERIFY(QApplication::focusWidget() &&
                    browser->isAncestorOf(QApplication::focusWidget()));
    }

    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, key, modifiers);
    }

    // Opens the find bar from inside the page with Ctrl+F.
    static TFindBar* OpenFindBar(TTab* tab)
    {
        FocusPage(tab->Browser());
        Press(Qt::Key_F, Qt::ControlModifier);
        if (!QTest::qWaitFor([tab] { return tab->FindBar() && tab->FindBar()->isVisible(); }))
            return nullptr;
        TFindBar* bar = tab->FindBar();
        return QTest::qWaitFor([bar] { return bar->Edit()->hasFocus(); }) ? bar : nullptr;
    }

    // The id of the mark the page's selection starts in; empty when there is none.
    static QString SelectedMark(TEmbeddedWB* browser)
    {
        return PageInput::Run(browser,
                              QStringLiteral("(function() { const s = getSelection();"
                                             " if (!s.rangeCount || s.isCollapsed) return '';"
                                             " const n = s.anchorNode;"
                                             " return (n.nodeType === 3 ? n.parentNode : n).id"
                                             " || '?'; })()"))
            .toString();
    }

private slots:
    void init() { BeginFixture(RoomPath, RoomPage()); }
    void cleanup() { EndFixture(); }

    void Find_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<TStep>>("steps");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("mark"); // where the selection is once the bar is closed

        QTest::newRow("typed") << "apple" << QList<TStep>{} << "1/3"
                               << "m1";
        QTest::newRow("Enter") << "apple" << QList<TStep>{Enter} << "2/3"
                               << "m2";
        QTest::newRow("Enter twice, a match in capitals")
            << "apple" << QList<TStep>{Enter, Enter} << "3/3"
            << "m3";
        QTest::newRow("Enter past the last")
            << "apple" << QList<TStep>{Enter, Enter, Enter} << "1/3"
            << "m1";
        QTest::newRow("Shift+Enter before the first")
            << "apple" << QList<TStep>{ShiftEnter} << "3/3"
            << "m3";
        QTest::newRow("Enter, Shift+Enter")
            << "apple" << QList<TStep>{Enter, Enter, ShiftEnter} << "2/3"
            << "m2";
        QTest::newRow("the buttons")
            << "apple" << QList<TStep>{NextButton, NextButton, PreviousButton} << "2/3"
            << "m2";
        QTest::newRow("Chinese") << "苹果" << QList<TStep>{Enter} << "2/2"
                                 << "?";
        QTest::newRow("no match") << "durian" << QList<TStep>{Enter} << "无结果"
                                  << "";
    }
    // Each step moves the active match; closing the bar with Esc leaves the page's
    // selection on it and gives the page the focus back.
    void Find()
    {
        QFETCH(QString, text);
        QFETCH(QList<TStep>, steps);
        QFETCH(QString, count);
        QFETCH(QString, mark);

        MakeForm();
        TTab* tab = OpenRoom("A", "user");
        QVERIFY(tab);
        TFindBar* bar = OpenFindBar(tab);
        QVERIFY(bar);
        // Keys for what a keyboard types; Chinese comes from an input method, as a whole.
        if (text.toLatin1() == text.toUtf8())
            QTest::keyClicks(bar->Edit(), text);
        else
            bar->Edit()->insert(text);
        QTRY_COMPARE(bar->Count(), text == u"durian"
                                       ? QStringLiteral("无结果")
                                       : QStringLiteral("1/") + count.section('/', 1));
        for (TStep step : steps) {
            const QString before = bar->Count();
            switch (step) {
            case Enter:
                QTest::keyClick(bar->Edit(), Qt::Key_Return);
                break;
            case ShiftEnter:
                QTest::keyClick(bar->Edit(), Qt::Key_Return, Qt::ShiftModifier);
                break;
            case NextButton:
                QTest::mouseClick(bar->NextButton(), Qt::LeftButton);
                break;
            case PreviousButton:
                QTest::mouseClick(bar->PreviousButton(), Qt::LeftButton);
                break;
            }
            // Each step's answer comes before the next step is taken.
            if (count != u"无结果")
                QTRY_VERIFY(bar->Count() != before);
        }
        QTRY_COMPARE(bar->Count(), count);

        // While the search goes on the matches are marked, none selected.
        QCOMPARE(SelectedMark(tab->Browser()), QString());
        QTest::keyClick(bar->Edit(), Qt::Key_Escape);
        QTRY_VERIFY(!bar->isVisible());
        QTRY_VERIFY(QApplication::focusWidget() &&
                    tab->Browser()->isAncestorOf(QApplication::focusWidget()));
        QTRY_COMPARE(SelectedMark(tab->Browser()), mark);
    }

    // Ctrl+F with the bar open takes the focus back to it, its text selected for a new
    // search; Esc from a button closes it too, and an answer that comes late counts nothing.
    void FindAgain()
    {
        MakeForm();
        TTab* tab = OpenRoom("A", "user");
        QVERIFY(tab);
        TFindBar* bar = OpenFindBar(tab);
        QVERIFY(bar);
        QTest::keyClicks(bar->Edit(), "apple");
        QTRY_COMPARE(bar->Count(), QStringLiteral("1/3"));

        FocusPage(tab->Browser());
        Press(Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(bar->Edit()->hasFocus());
        QCOMPARE(bar->Edit()->selectedText(), QStringLiteral("apple"));
        QTest::keyClicks(bar->Edit(), "pie");
        QTRY_COMPARE(bar->Count(), QStringLiteral("1/1"));

        bar->NextButton()->setFocus();
        QTRY_VERIFY(bar->NextButton()->hasFocus());
        Press(Qt::Key_Escape);
        QTRY_VERIFY(!bar->isVisible());
        QCOMPARE(bar->Count(), QString());

        // Opened again, the search is made again for the text left in the bar.
        QVERIFY(OpenFindBar(tab) == bar);
        QTRY_COMPARE(bar->Count(), QStringLiteral("1/1"));
        QTest::mouseClick(bar->CloseButton(), Qt::LeftButton);
        QTRY_VERIFY(!bar->isVisible());
    }

    // Every control of the bar is reached by Tab and named for screen readers in Chinese.
    void FindBarControls()
    {
        MakeForm();
        TTab* tab = OpenRoom("A", "user");
        QVERIFY(tab);
        TFindBar* bar = OpenFindBar(tab);
        QVERIFY(bar);
        // A bar of one row below the page; the page keeps the rest of the tab.
        QTRY_VERIFY(bar->isVisible());
        QVERIFY(bar->height() <= bar->sizeHint().height());
        QVERIFY(tab->Browser()->height() >= tab->height() - 2 * bar->sizeHint().height());
        const QList<QWidget*> order{bar->PreviousButton(), bar->NextButton(), bar->CloseButton()};
        for (QWidget* next : order) {
            Press(Qt::Key_Tab);
            QTRY_COMPARE(QApplication::focusWidget(), next);
        }
        const QStringList names{QStringLiteral("查找内容"), QStringLiteral("上一个"),
                                QStringLiteral("下一个"), QStringLiteral("关闭查找栏")};
        const QList<QWidget*> controls{bar->Edit(), bar->PreviousButton(), bar->NextButton(),
                                       bar->CloseButton()};
        for (int i = 0; i < controls.size(); ++i) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(controls.at(i));
            QVERIFY(face);
            QCOMPARE(face->text(QAccessible::Name), names.at(i));
        }
    }

    // The home tab has nothing to find or zoom.
    void NothingOnTheHomeTab()
    {
        MakeForm();
        TTab* tab = OpenRoom("A", "user");
        QVERIFY(tab);
        Strip()->setCurrentIndex(0);
        FocusPage(FForm->HomeBrowser());
        Press(Qt::Key_F, Qt::ControlModifier);
        Press(Qt::Key_Equal, Qt::ControlModifier);
        // The room's tab, shown again, got neither the bar nor the zoom meant for home.
        Strip()->setCurrentWidget(tab);
        QCOMPARE(tab->FindBar(), nullptr);
        QCOMPARE(tab->ZoomFactor(), 1.0);
        QCOMPARE(FForm->HomeBrowser()->zoomFactor(), 1.0);
    }

    void ZoomKeys_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<double>("zoom");
        const int in = int(Qt::Key_Equal);
        const int out = int(Qt::Key_Minus);
        const int back = int(Qt::Key_0);
        QTest::newRow("Ctrl+=") << QList<int>{in} << 1.1;
        QTest::newRow("Ctrl++") << QList<int>{int(Qt::Key_Plus)} << 1.1;
        QTest::newRow("Ctrl+= twice") << QList<int>{in, in} << 1.25;
        QTest::newRow("Ctrl+-") << QList<int>{out} << 0.9;
        QTest::newRow("Ctrl+- twice") << QList<int>{out, out} << 0.8;
        QTest::newRow("Ctrl+0 after Ctrl+=") << QList<int>{in, in, back} << 1.0;
        QTest::newRow("Ctrl+0 after Ctrl+-") << QList<int>{out, back} << 1.0;
        QTest::newRow("down to a quarter and no further") << QList<int>(9, out) << 0.25;
        QTest::newRow("up to five and no further") << QList<int>(12, in) << 5.0;
    }
    // With the focus inside the page; the zoom is the page's own.
    void ZoomKeys()
    {
        QFETCH(QList<int>, keys);
        QFETCH(double, zoom);

        MakeForm();
        TTab* tab = OpenRoom("A", "user");
        QVERIFY(tab);
        FocusPage(tab->Browser());
        for (int key : keys)
            Press(Qt::Key(key), Qt::ControlModifier);
        QTRY_COMPARE(tab->Browser()->zoomFactor(), zoom);
    }

    // A room's zoom is its user's: kept across a new window over the same state folder and
    // a close, given back once the room's page has loaded, and apart from another user's in the
    // same room and from the same user's in another room.
    void RoomZoomKept()
    {
        MakeForm();
        TTab* alice = OpenRoom("A", "alice");
        QVERIFY(alice);
        FocusPage(alice->Browser());
        Press(Qt::Key_Equal, Qt::ControlModifier);
        Press(Qt::Key_Equal, Qt::ControlModifier);
        QTRY_COMPARE(alice->ZoomFactor(), 1.25);
        TTab* bob = OpenRoom("A", "bob");
        QVERIFY(bob);
        QCOMPARE(bob->ZoomFactor(), 1.0);
        FocusPage(bob->Browser());
        Press(Qt::Key_Minus, Qt::ControlModifier);
        QTRY_COMPARE(bob->ZoomFactor(), 0.9);
        // The page loaded again keeps it.
        FForm->Manage()->RefreshPage(bob);
        QTRY_COMPARE(FFixture->Server.Count(RoomPath), 3);
        QTRY_VERIFY(!bob->IsLoading());
        QTRY_COMPARE(bob->ZoomFactor(), 0.9);
        QCOMPARE(alice->ZoomFactor(), 1.25);
        // Closed and opened again with Ctrl+Shift+T, the room is shown at its zoom.
        FForm->Manage()->ClosePage(alice);
        QTRY_COMPARE(Strip()->count(), 2);
        FocusPage(bob->Browser());
        Press(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(Strip()->count(), 3);
        TTab* reopened = FForm->Manage()->Tab(2);
        QVERIFY(reopened && reopened->Browser());
        QTRY_COMPARE(reopened->Browser()->title(), QStringLiteral("Room"));
        QTRY_VERIFY(!reopened->IsLoading());
        QTRY_COMPARE(reopened->ZoomFactor(), 1.25);

        FFixture->Form.reset();
        MakeForm();
        TTab* bobAgain = OpenRoom("A", "bob");
        QVERIFY(bobAgain);
        QTRY_COMPARE(bobAgain->ZoomFactor(), 0.9);
        TTab* aliceAgain = OpenRoom("A", "alice");
        QVERIFY(aliceAgain);
        QTRY_COMPARE(aliceAgain->ZoomFactor(), 1.25);
        TTab* elsewhere = OpenRoom("B", "alice");
        QVERIFY(elsewhere);
        QTRY_VERIFY(!elsewhere->IsLoading());
        QCOMPARE(elsewhere->ZoomFactor(), 1.0);
        QCOMPARE(aliceAgain->ZoomFactor(), 1.25);
    }

    // A web tab's zoom is its site's: every page of the site, in this tab or another, now
    // and in a new window, is shown at it.
    void SiteZoomKept()
    {
        FFixture->Server.SetPage("/one", QByteArray("<title>One</title>"));
        FFixture->Server.SetPage("/two", QByteArray("<title>Two</title>"));
        MakeForm();
        TEmbeddedWB* browser = FForm->Manage()->OpenUrl(FFixture->Server.Url("/one"));
        QVERIFY(browser);
        QTRY_COMPARE(browser->title(), QStringLiteral("One"));
        FocusPage(browser);
        Press(Qt::Key_Equal, Qt::ControlModifier);
        Press(Qt::Key_Equal, Qt::ControlModifier);
        Press(Qt::Key_Equal, Qt::ControlModifier);
        QTRY_COMPARE(browser->zoomFactor(), 1.5);
        QVERIFY(PageInput::Open(browser, QString::fromLatin1(FFixture->Server.Url("/two"))));
        QTRY_COMPARE(browser->title(), QStringLiteral("Two"));
        QTRY_COMPARE(browser->zoomFactor(), 1.5);
        // A room on the same host is no page of the site's.
        TTab* room = OpenRoom("A", "alice");
        QVERIFY(room);
        QTRY_VERIFY(!room->IsLoading());
        QCOMPARE(room->ZoomFactor(), 1.0);

        FFixture->Form.reset();
        MakeForm();
        TEmbeddedWB* again = FForm->Manage()->OpenUrl(FFixture->Server.Url("/two"));
        QVERIFY(again);
        QTRY_COMPARE(again->title(), QStringLiteral("Two"));
        QTRY_COMPARE(again->zoomFactor(), 1.5);
        FocusPage(again);
        Press(Qt::Key_0, Qt::ControlModifier);
        QTRY_COMPARE(again->zoomFactor(), 1.0);

        FFixture->Form.reset();
        MakeForm();
        TEmbeddedWB* third = FForm->Manage()->OpenUrl(FFixture->Server.Url("/one"));
        QVERIFY(third);
        QTRY_COMPARE(third->title(), QStringLiteral("One"));
        QVERIFY(PageInput::Open(third, QString::fromLatin1(FFixture->Server.Url("/two"))));
        QCOMPARE(third->zoomFactor(), 1.0);
    }
};

QUORVEX_GUI_TEST_MAIN(TestFindZoom)
#include "tst_findzoom.moc"
