// Unread marks as the user meets them: a tab in the background whose page changes its
// title or raises a message shows the mark in the strip until it is made active, and the
// window title and the icon's tool tip count the marked tabs.

#include "app/tabs/manage.h"
#include "app/window/traywiring.h"
#include "formtest.h"
#include "platform/browser.h"
#include "platform/tray.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QWebEnginePage>
#include <memory>

namespace {

const QByteArray RoomPath = "/room";

} // namespace

class TestUnread : public TFormTest {
    Q_OBJECT

private:
    void MakeForm()
    {
        FForm = FFixture->StartWithRoom(RoomPath);
        QVERIFY(FForm);
    }

    // A room tab whose page has loaded and told its title; it is the active tab.
    QWidget* OpenRoom(const QString& name)
    {
        FForm->Manage()->OpenRoom(Cp936::Encode(name), FFixture->Server.Url(RoomPath), "user",
                                  "pw");
        QWidget* tab = Strip()->currentWidget();
        TEmbeddedWB* browser = FForm->Manage()->Tab(tab)->Browser();
        QString told;
        connect(browser, &TEmbeddedWB::TitleChange, this,
                [&told](TEmbeddedWB*, const QString& title) { told = title; });
        const bool loaded = QTest::qWaitFor([&] { return told == QStringLiteral("Room"); }, 20000);
        disconnect(browser, &TEmbeddedWB::TitleChange, this, nullptr);
        return loaded ? tab : nullptr;
    }

    void Run(QWidget* tab, const QString& script) const
    {
        FForm->Manage()->Tab(tab)->Browser()->page()->runJavaScript(script);
    }

    // The mark as it shows: the tab's text colour and the dot beside its caption.
    bool Shown(QWidget* tab) const
    {
        bool dot = false;
        for (const QWidget* button : BesideCaption(tab))
            dot = dot ||
                  (button->objectName() == TManage::UnreadDotName() && button->isVisibleTo(Bar()));
        const bool colour = Bar()->tabTextColor(Strip()->indexOf(tab)) == TManage::UnreadColor();
        return dot && colour;
    }
    bool Plain(QWidget* tab) const
    {
        for (const QWidget* button : BesideCaption(tab))
            if (button->objectName() == TManage::UnreadDotName())
                return false;
        return !Bar()->tabTextColor(Strip()->indexOf(tab)).isValid();
    }

    void VerifyCount(int count)
    {
        const QString title =
            count ? QStringLiteral("Quorvex (%1)").arg(count) : QStringLiteral("Quorvex");
        QTRY_COMPARE(FForm->windowTitle(), title);
        QCOMPARE(FForm->TrayWiring()->Tray()->Hint(), title);
        QCOMPARE(FForm->Manage()->UnreadCount(), count);
    }

private slots:
    void init() { BeginFixture(RoomPath, GbPage(QStringLiteral("Room"), QStringLiteral("room"))); }
    void cleanup() { EndFixture(); }

    void Marks_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("title change") << "document.title = 'news';";
        QTest::newRow("message") << "alert('hello');";
        QTest::newRow("question") << "confirm('sure?');";
    }
    // What a background tab's page does marks it until the user makes it active; the
    // same on the active tab marks nothing.
    void Marks()
    {
        QFETCH(QString, script);
        MakeForm();
        VerifyCount(0);
        QWidget* a = OpenRoom(QStringLiteral("甲"));
        QWidget* b = OpenRoom(QStringLiteral("乙"));
        QVERIFY(a && b);
        QCOMPARE(Strip()->currentWidget(), b);
        QVERIFY(!FForm->Manage()->Tab(a)->IsUnread() && Plain(a));
        VerifyCount(0);

        Run(a, script);
        QTRY_VERIFY(FForm->Manage()->Tab(a)->IsUnread());
        QVERIFY(Shown(a));
        VerifyCount(1);
        // A room tab's caption stays the room's name whatever its page shows.
        QCOMPARE(Strip()->tabText(Strip()->indexOf(a)), QStringLiteral("甲     "));

        // The active tab's page doing the same marks nothing; the count stays.
        Run(b, script);
        Run(b, "document.title = 'seen';");
        QTRY_COMPARE(FForm->Manage()->Tab(b)->Browser()->title(), QStringLiteral("seen"));
        QVERIFY(!FForm->Manage()->Tab(b)->IsUnread());
        QVERIFY(Plain(b));
        VerifyCount(1);

        // The user makes the marked tab active: the mark goes.
        QTest::mouseClick(Bar(), Qt::LeftButton, Qt::NoModifier,
                          Bar()->tabRect(Strip()->indexOf(a)).center());
        QCOMPARE(Strip()->currentWidget(), a);
        QVERIFY(!FForm->Manage()->Tab(a)->IsUnread());
        QVERIFY(Plain(a));
        VerifyCount(0);
    }

    // Each marked tab counts once, however often its page speaks; closing a marked tab and
    // activating one take it off the count. A web tab is marked like a room tab, and its
    // caption still follows its title.
    void Count()
    {
        MakeForm();
        QWidget* a = OpenRoom(QStringLiteral("甲"));
        QWidget* b = OpenRoom(QStringLiteral("乙"));
        QVERIFY(a && b);
        TEmbeddedWB* webBrowser = FForm->Manage()->OpenUrl(FFixture->Server.Url(RoomPath));
        QWidget* web = Strip()->currentWidget();
        QCOMPARE(FForm->Manage()->Tab(web)->Kind(), TTabKind::Web);
        QTRY_COMPARE_WITH_TIMEOUT(webBrowser->title(), QStringLiteral("Room"), 20000);
        // The home tab, active, leaves all three in the background.
        QTest::mouseClick(Bar(), Qt::LeftButton, Qt::NoModifier, Bar()->tabRect(0).center());

        Run(a, "document.title = 'one'; alert('two'); document.title = 'three';");
        Run(b, "alert('b');");
        Run(web, "document.title = 'web news';");
        QTRY_COMPARE(FForm->Manage()->UnreadCount(), 3);
        VerifyCount(3);
        QVERIFY(Shown(a) && Shown(b) && Shown(web));
        QCOMPARE(Strip()->tabText(Strip()->indexOf(web)), QStringLiteral("web news    "));

        // The rightmost tab goes, the home tab comes back: two marks left.
        QPointer<QWidget> closing = web;
        FForm->Manage()->ClosePage(web);
        QTRY_VERIFY(!closing);
        QCOMPARE(Strip()->currentIndex(), 0);
        VerifyCount(2);
        QVERIFY(Shown(a) && Shown(b));

        Strip()->setCurrentWidget(b);
        VerifyCount(1);
        QVERIFY(Plain(b) && Shown(a));
    }

    // Closing a tab blanks its page, which changes its title: no mark for a tab on its way
    // out, nor for the one that takes its place.
    void ClosingMarksNothing()
    {
        MakeForm();
        QWidget* a = OpenRoom(QStringLiteral("甲"));
        QWidget* b = OpenRoom(QStringLiteral("乙"));
        QVERIFY(a && b);
        QSignalSpy titles(FForm, &QWidget::windowTitleChanged);
        FForm->Manage()->ClosePage(a);
        QTRY_COMPARE(Strip()->count(), 2);
        QCOMPARE(Strip()->currentWidget(), b);
        QCoreApplication::processEvents(); // whatever the close left queued
        QCOMPARE(FForm->Manage()->UnreadCount(), 0);
        QCOMPARE(titles.count(), 0);
        VerifyCount(0);
    }
};

QUORVEX_GUI_TEST_MAIN(TestUnread)
#include "tst_unread.moc"
