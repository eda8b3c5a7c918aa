// The fault mark as the user meets it: a tab in the background whose page fails to load,
// loses its process or hangs shows a warning sign of its own in the strip (not the unread
// dot), counted in the window title and the icon's tool tip like news, until its page is
// well again or the user makes it active. The same on the active tab marks nothing.

#include "app/tabs/manage.h"
#include "app/window/traywiring.h"
#include "formtest.h"
#include "platform/browser.h"
#include "platform/tray.h"

#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QWebEnginePage>
#include <memory>
#include <optional>

#include <csignal>

namespace {

constexpr int Patience = 20000; // ms; a cold browser engine on a busy machine is slow
// The hang bound plus a tick and room for a busy machine.
constexpr int HangPatience = 20000;

const QByteArray RoomPath = "/room";

} // namespace

class TestFaultMark : public TFormTest {
    Q_OBJECT

private:
    // A room tab whose page has loaded; it is the active tab. Each user has a session,
    // and so a page process, of its own.
    QWidget* OpenRoom(const QString& name, const QByteArray& user)
    {
        return OpenLoadedRoom(Cp936::Encode(name), RoomPath, user, "") ? Strip()->currentWidget()
                                                                       : nullptr;
    }

    // The widget beside the tab's caption with that object name, shown.
    QWidget* Beside(QWidget* tab, const QString& name) const
    {
        for (QWidget* button : BesideCaption(tab))
            if (button->objectName() == name && button->isVisibleTo(Bar()))
                return button;
        return nullptr;
    }
    // The fault mark as it shows: its sign and its colour, and no unread dot.
    bool FaultShown(QWidget* tab) const
    {
        const auto* sign = qobject_cast<QLabel*>(Beside(tab, TManage::FaultMarkName()));
        return sign && !sign->pixmap().isNull() && !Beside(tab, TManage::UnreadDotName()) &&
               Bar()->tabTextColor(Strip()->indexOf(tab)) == TManage::FaultColor();
    }
    bool Plain(QWidget* tab) const
    {
        return !Beside(tab, TManage::FaultMarkName()) && !Beside(tab, TManage::UnreadDotName()) &&
               !Bar()->tabTextColor(Strip()->indexOf(tab)).isValid();
    }

    void VerifyCount(int count)
    {
        const QString title =
            count ? QStringLiteral("Quorvex (%1)").arg(count) : QStringLiteral("Quorvex");
        QTRY_COMPARE(FForm->windowTitle(), title);
        QCOMPARE(FForm->TrayWiring()->Tray()->Hint(), title);
        QCOMPARE(FForm->Manage()->MarkedCount(), count);
    }

    // Makes the page of the tab go wrong in the way named.
    void Break(QWidget* tab, const QString& fault)
    {
        TEmbeddedWB* browser = TabOf(tab)->Browser();
        if (fault == u"load failed") {
            const QString url = QStringLiteral("http://127.0.0.1:%1/gone").arg(RefusingPort());
            browser->page()->runJavaScript(QStringLiteral("location.href = '%1';").arg(url));
        } else if (fault == u"crashed") {
            // A room whose page process ends is entered again at once; when it ends again
            // soon after, the room waits with its notice.
            const qint64 first = browser->page()->renderProcessPid();
            QVERIFY(first > 0);
            QCOMPARE(::kill(static_cast<pid_t>(first), SIGKILL), 0);
            QTRY_VERIFY_WITH_TIMEOUT(browser->page()->renderProcessPid() > 0 &&
                                         browser->page()->renderProcessPid() != first &&
                                         browser->title() == QStringLiteral("Room") &&
                                         !TabOf(tab)->IsLoading(),
                                     Patience);
            QCOMPARE(TabOf(tab)->Trouble(), TTab::TTrouble::None);
            QCOMPARE(::kill(static_cast<pid_t>(browser->page()->renderProcessPid()), SIGKILL), 0);
        } else {
            browser->page()->runJavaScript(
                QStringLiteral("setTimeout(function () { for (;;) {} }, 0);"));
        }
    }

private slots:
    void initTestCase()
    {
        // A tab in trouble waits here for the test, not for its own next try.
        TTab::SetRetryTimes(10 * 60 * 1000, 10 * 60 * 1000);
    }

    void init()
    {
        BeginFixture(RoomPath, GbPage(QStringLiteral("Room"), QStringLiteral("room")));
        FForm = FFixture->StartWithRoom(RoomPath);
        QVERIFY(FForm);
    }

    void cleanup() { EndFixture(); }

    void Marks_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("clear"); // "recover": the page loads again; "show"
        QTest::newRow("load failed, recovers") << "load failed"
                                               << "recover";
        QTest::newRow("load failed, shown") << "load failed"
                                            << "show";
        QTest::newRow("crashed, recovers") << "crashed"
                                           << "recover";
        QTest::newRow("crashed, shown") << "crashed"
                                        << "show";
        QTest::newRow("hung, shown") << "hung"
                                     << "show";
    }
    // A background tab's page goes wrong: the tab gets the fault mark, counted in the title,
    // until it loads again or the user makes it active, where its notice tells the rest.
    void Marks()
    {
        QFETCH(QString, fault);
        QFETCH(QString, clear);
        std::optional<TQuickHangs> quick;
        if (fault == u"hung")
            quick.emplace();
        VerifyCount(0);
        QWidget* a = OpenRoom(QStringLiteral("甲"), "ann");
        QWidget* b = OpenRoom(QStringLiteral("乙"), "bob");
        QVERIFY(a && b);
        QCOMPARE(Strip()->currentWidget(), b);
        QVERIFY(Plain(a));

        Break(a, fault);
        QTRY_VERIFY_WITH_TIMEOUT(TabOf(a)->IsFaultMarked(),
                                 fault == u"hung" ? HangPatience : Patience);
        QVERIFY(TabOf(a)->Trouble() != TTab::TTrouble::None);
        // A failed load's error page may bring news too; the tab counts once, with the sign.
        QVERIFY(FaultShown(a));
        QVERIFY(Plain(b));
        VerifyCount(1);

        if (clear == u"recover") {
            FForm->Manage()->RefreshPage(a);
            QTRY_COMPARE_WITH_TIMEOUT(TabOf(a)->Trouble(), TTab::TTrouble::None, Patience);
            QTRY_VERIFY_WITH_TIMEOUT(TabOf(a)->Browser()->title() == QStringLiteral("Room") &&
                                         !TabOf(a)->IsLoading(),
                                     Patience);
            QCOMPARE(Strip()->currentWidget(), b);
            QVERIFY(!TabOf(a)->IsFaultMarked());
            // The page loaded anew may count as news; the fault is gone either way.
            QVERIFY(!Beside(a, TManage::FaultMarkName()));
            QVERIFY(Bar()->tabTextColor(Strip()->indexOf(a)) != TManage::FaultColor());
            VerifyCount(TabOf(a)->IsUnread() ? 1 : 0);
            return;
        }
        QTest::mouseClick(Bar(), Qt::LeftButton, Qt::NoModifier,
                          Bar()->tabRect(Strip()->indexOf(a)).center());
        QCOMPARE(Strip()->currentWidget(), a);
        // Seen now: the notice stays over the tab, the mark goes.
        QVERIFY(TabOf(a)->Trouble() != TTab::TTrouble::None);
        QVERIFY(!TabOf(a)->IsFaultMarked());
        QVERIFY(Plain(a));
        VerifyCount(0);
    }

    // The same on the active tab marks nothing: the user sees its notice.
    void ActiveTabGetsNoMark()
    {
        QWidget* a = OpenRoom(QStringLiteral("甲"), "ann");
        QVERIFY(a);
        Break(a, QStringLiteral("load failed"));
        QTRY_VERIFY_WITH_TIMEOUT(TabOf(a)->Trouble() == TTab::TTrouble::LoadFailed, Patience);
        QVERIFY(!TabOf(a)->IsFaultMarked());
        QVERIFY(Plain(a));
        VerifyCount(0);
    }

    // The fault and news of one tab count once; the fault shows while both hold, and the
    // unread dot comes back once the fault is seen to by a new load.
    void FaultAndNewsCountOnce()
    {
        QWidget* a = OpenRoom(QStringLiteral("甲"), "ann");
        QWidget* b = OpenRoom(QStringLiteral("乙"), "bob");
        QVERIFY(a && b);
        TabOf(a)->Browser()->page()->runJavaScript(QStringLiteral("alert('news');"));
        QTRY_VERIFY_WITH_TIMEOUT(TabOf(a)->IsUnread(), Patience);
        VerifyCount(1);
        Break(a, QStringLiteral("crashed"));
        QTRY_VERIFY_WITH_TIMEOUT(TabOf(a)->IsFaultMarked(), Patience);
        QVERIFY(FaultShown(a));
        VerifyCount(1);
        FForm->Manage()->RefreshPage(a);
        QTRY_VERIFY_WITH_TIMEOUT(!TabOf(a)->IsFaultMarked(), Patience);
        QVERIFY(TabOf(a)->IsUnread());
        QVERIFY(Beside(a, TManage::UnreadDotName()));
        QVERIFY(!Beside(a, TManage::FaultMarkName()));
        VerifyCount(1);
    }
};

QUORVEX_GUI_TEST_MAIN(TestFaultMark)
#include "tst_faultmark.moc"
