// The hang watch leaves a quiet page asleep, shown or not, and still finds a page that
// starts working without end, and one that stops answering while asleep once it is shown.

#include "app/program.h"
#include "app/tabs/manage.h"
#include "app/tabs/pingclock.h"
#include "app/tabs/tab.h"
#include "app/tabs/tabnotice.h"
#include "formfixture.h"
#include "platform/browser.h"

#include <QTabWidget>
#include <QWebEnginePage>
#include <QWheelEvent>
#include <QApplication>
#include <optional>

namespace {

constexpr int Patience = 20000; // ms; a cold browser engine on a busy machine is slow
// The hang bound plus a tick and room for a busy machine.
constexpr int HangPatience = 15000;

// Its process takes 60 ms of processor time every 100 ms, in a worker (the engine holds
// back the timers of a page out of sight, not those of its workers); the page itself
// answers at once.
const char* const AtWork =
    "<script>new Worker(URL.createObjectURL(new Blob(['setInterval(function () {"
    " var end = Date.now() + 60; while (Date.now() < end) {} }, 100);'])));</script>";

// Its hang() starts a script that never ends, from the page's own event loop.
const char* const Spins =
    "<script>function hang() { setTimeout(function () { for (;;) {} }, 0); }</script>";

// Times of the hang watch for as long as it lives, the program's own again after.
class THangTimes {
public:
    THangTimes(int pingPeriodMs, int hangBoundMs) { TTab::SetHangTimes(pingPeriodMs, hangBoundMs); }
    ~THangTimes() { TTab::SetHangTimes(TTab::PingPeriodMs, TTab::HangBoundMs); }
};

class TQuietPeriods {
public:
    TQuietPeriods(int shownMs, int awayMs, int lookMs)
    {
        TTab::SetQuietPeriods(shownMs, awayMs, lookMs);
    }
    ~TQuietPeriods() { TTab::SetQuietPeriods(TTab::QuietPeriodMs, TTab::QuietAwayPeriodMs); }
};

// The quiet looks at the quick pace, so that a test sees several in a few seconds.
class TQuietLooks : public TQuietPeriods {
public:
    explicit TQuietLooks(int lookMs)
        : TQuietPeriods(TTab::QuietPeriodMs, TTab::QuietAwayPeriodMs, lookMs)
    {
    }
};

// Tabs made while it lives read /proc at each look instead of being told by the kernel.
class TNoWorkAlarms {
public:
    TNoWorkAlarms() { TTab::SetWorkAlarms(false); }
    ~TNoWorkAlarms() { TTab::SetWorkAlarms(true); }
    TNoWorkAlarms(const TNoWorkAlarms&) = delete;
    TNoWorkAlarms& operator=(const TNoWorkAlarms&) = delete;
};

} // namespace

class TestHangWatch : public QObject {
    Q_OBJECT

private:
    // The window over one room whose page is roomPage, logged in, then a web page opened
    // after it: the room tab (1) is loaded and out of sight, the web tab (2) shown.
    TMainWindow* RoomBehindWebPage(TFormFixture& f, const QByteArray& roomPage)
    {
        f.Server.SetPage("/room", roomPage);
        f.Server.SetPage("/site", GbPage(QStringLiteral("Site")));
        TMainWindow* form = f.LogInGuest(f.Server.Url("/room"));
        if (!form)
            return nullptr;
        TTab* room = form->Manage()->Tab(1);
        if (!room || !QTest::qWaitFor([&] { return room->Browser()->title() == "Room"; }, Patience))
            return nullptr;
        if (!form->Manage()->OpenUrl(f.Server.Url("/site")))
            return nullptr;
        TTab* site = form->Manage()->Tab(2);
        if (!site || !QTest::qWaitFor([&] { return site->Browser()->title() == "Site"; }, Patience))
            return nullptr;
        return form->MainPageCtrl()->currentIndex() == 2 && !room->isVisible() ? form : nullptr;
    }

private slots:
    void initTestCase() { TTab::SetRetryTimes(TTab::MinuteMs, TTab::MinuteMs); }

    // A page is asked only when its process has worked, whether it is shown or out of sight;
    // the kernel tells, or else the page is read at each look. While every page is quiet
    // the clock keeps its slow pace.
    void AsksPagesAtWorkOnly_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("alarms");
        QTest::addColumn<bool>("asked");
        const QString quiet = QStringLiteral("page");
        const QString atWork = QString::fromLatin1(AtWork);
        QTest::newRow("out of sight, quiet") << quiet << false << true << false;
        QTest::newRow("out of sight, at work") << atWork << false << true << true;
        QTest::newRow("shown, quiet") << quiet << true << true << false;
        QTest::newRow("shown, at work") << atWork << true << true << true;
        QTest::newRow("read, out of sight, quiet") << quiet << false << false << false;
        QTest::newRow("read, out of sight, at work") << atWork << false << false << true;
    }
    void AsksPagesAtWorkOnly()
    {
        QFETCH(QString, body);
        QFETCH(bool, shown);
        QFETCH(bool, alarms);
        QFETCH(bool, asked);
        // Looks a second apart, quiet or not: the page at work uses well over the quiet share
        // of each even on a busy machine, the quiet one next to nothing.
        THangTimes times(1000, 4000);
        TQuietLooks looksOf(1000);
        std::optional<TNoWorkAlarms> noAlarms;
        if (!alarms)
            noAlarms.emplace();
        TFormFixture f;
        TMainWindow* form = RoomBehindWebPage(f, GbPage(QStringLiteral("Room"), body));
        QVERIFY(form);
        const TTab* room = form->Manage()->Tab(1);
        if (shown) {
            form->MainPageCtrl()->setCurrentIndex(1);
            QVERIFY(room->isVisible());
        }
        // The looks right after the load, or after the tab is shown, see the work of
        // drawing the page.
        quint64 looks = TestProgram().PingClock().Looks();
        QTRY_VERIFY_WITH_TIMEOUT(TestProgram().PingClock().Looks() >= looks + 2, HangPatience);
        const quint64 before = room->Asked();
        looks = TestProgram().PingClock().Looks();
        QTRY_VERIFY_WITH_TIMEOUT(TestProgram().PingClock().Looks() >= looks + 3, HangPatience);
        if (asked)
            QVERIFY2(room->Asked() >= before + 2,
                     qPrintable(QString::number(room->Asked() - before)));
        else
            QCOMPARE(room->Asked(), before);
        QCOMPARE(room->Trouble(), TTab::TTrouble::None);
        if (!asked) {
            QCOMPARE(room->Watching(), alarms);
            QCOMPARE(TestProgram().PingClock().Quick(), !alarms);
        }
    }

    // A quiet page out of sight that falls into an endless loop is found all the same.
    void QuietPageThatHangsIsFound()
    {
        TQuickHangs quick;
        TQuietLooks looksOf(TQuickHangs::PingPeriodMs);
        TFormFixture f;
        TMainWindow* form =
            RoomBehindWebPage(f, GbPage(QStringLiteral("Room"), QString::fromLatin1(Spins)));
        QVERIFY(form);
        TTab* room = form->Manage()->Tab(1);
        const TTab* site = form->Manage()->Tab(2);
        const quint64 looks = TestProgram().PingClock().Looks();
        QTRY_VERIFY_WITH_TIMEOUT(TestProgram().PingClock().Looks() >= looks + 2, HangPatience);

        room->Browser()->page()->runJavaScript(QStringLiteral("hang();"));
        QTRY_COMPARE_WITH_TIMEOUT(room->Trouble(), TTab::TTrouble::Hung, HangPatience);
        QVERIFY(room->Notice());
        QCOMPARE(room->Notice()->Title(), QStringLiteral("页面没有响应"));
        QCOMPARE(site->Trouble(), TTab::TTrouble::None);
    }

    // A quiet page is still asked now and then, in case it stopped answering while asleep:
    // the shown one after its quiet period, one out of sight only after its own, longer one.
    void QuietPagesAreAskedSeldom()
    {
        TQuickHangs quick;
        constexpr int Shown = 2 * TQuickHangs::PingPeriodMs;
        TQuietPeriods periods(Shown, 100 * TQuickHangs::PingPeriodMs, TQuickHangs::PingPeriodMs);
        TFormFixture f;
        TMainWindow* form = RoomBehindWebPage(f, GbPage(QStringLiteral("Room")));
        QVERIFY(form);
        const TTab* room = form->Manage()->Tab(1);
        const TTab* site = form->Manage()->Tab(2);
        // The looks right after the load see the work of drawing the pages.
        quint64 looks = TestProgram().PingClock().Looks();
        QTRY_VERIFY_WITH_TIMEOUT(TestProgram().PingClock().Looks() >= looks + 2, HangPatience);
        const quint64 roomAsked = room->Asked();
        const quint64 siteAsked = site->Asked();
        looks = TestProgram().PingClock().Looks();
        QTRY_VERIFY_WITH_TIMEOUT(TestProgram().PingClock().Looks() >=
                                     looks + 5 * Shown / TQuickHangs::PingPeriodMs,
                                 HangPatience);
        QVERIFY2(site->Asked() >= siteAsked + 3,
                 qPrintable(QString::number(site->Asked() - siteAsked)));
        QCOMPARE(room->Asked(), roomAsked);
    }

    // While every page is quiet the clock sleeps until the first of them is due, however long
    // its quiet look: each question to the shown page takes the look that asks it and the one
    // that finds it answered, and no look comes between.
    void QuietClockWakesWhenDue()
    {
        TQuickHangs quick;
        constexpr int Shown = 4 * TQuickHangs::PingPeriodMs;
        TQuietPeriods periods(Shown, 1000 * Shown, 1000 * Shown);
        TFormFixture f;
        TMainWindow* form = RoomBehindWebPage(f, GbPage(QStringLiteral("Room")));
        QVERIFY(form);
        const TTab* room = form->Manage()->Tab(1);
        const TTab* site = form->Manage()->Tab(2);
        QTRY_VERIFY_WITH_TIMEOUT(!TestProgram().PingClock().Quick() && room->Watching() &&
                                     site->Watching(),
                                 HangPatience);
        const quint64 roomAsked = room->Asked();
        const quint64 siteAsked = site->Asked();
        const quint64 looks = TestProgram().PingClock().Looks();
        QTRY_VERIFY_WITH_TIMEOUT(site->Asked() >= siteAsked + 3, HangPatience);
        const quint64 asked = site->Asked() - siteAsked;
        // A look at the quick pace all along would have taken twice as many.
        QVERIFY2(TestProgram().PingClock().Looks() - looks <= 2 * asked + 1,
                 qPrintable(QStringLiteral("%1 looks for %2 questions")
                                .arg(TestProgram().PingClock().Looks() - looks)
                                .arg(asked)));
        QCOMPARE(room->Asked(), roomAsked);
    }

    // A page found at work is told hung once its question has waited out the bound, not a
    // look later.
    void HangIsToldAtTheBound()
    {
        constexpr int Period = 4000;
        THangTimes times(Period, Period / 4);
        TFormFixture f;
        TMainWindow* form =
            RoomBehindWebPage(f, GbPage(QStringLiteral("Room"), QString::fromLatin1(Spins)));
        QVERIFY(form);
        TTab* room = form->Manage()->Tab(1);
        // Once the work of drawing the pages is over, the clock is at its slow pace and the
        // kernel watches the page.
        QTRY_VERIFY_WITH_TIMEOUT(!TestProgram().PingClock().Quick() && room->Watching(),
                                 3 * Period + HangPatience);
        const quint64 asked = room->Asked();
        const quint64 looks = TestProgram().PingClock().Looks();
        room->Browser()->page()->runJavaScript(QStringLiteral("hang();"));
        QTRY_COMPARE_WITH_TIMEOUT(room->Trouble(), TTab::TTrouble::Hung, HangPatience);
        QCOMPARE(room->Asked(), asked + 1);
        QCOMPARE(TestProgram().PingClock().Looks(), looks);
    }

    // A page that comes into sight is asked then, not at the next of the slow looks.
    void ComingIntoSightAsksAtOnce()
    {
        TFormFixture f;
        TMainWindow* form = RoomBehindWebPage(f, GbPage(QStringLiteral("Room")));
        QVERIFY(form);
        TTab* room = form->Manage()->Tab(1);
        QTRY_VERIFY_WITH_TIMEOUT(!TestProgram().PingClock().Quick() && room->Watching(),
                                 HangPatience);
        const quint64 asked = room->Asked();
        const quint64 looks = TestProgram().PingClock().Looks();
        form->MainPageCtrl()->setCurrentIndex(1);
        QTRY_VERIFY_WITH_TIMEOUT(room->Asked() > asked, HangPatience);
        QCOMPARE(TestProgram().PingClock().Looks(), looks);
    }

    // A key, a click or the wheel on the shown page asks it then, not at a look, and once a
    // period however often the user acts.
    void ActingOnThePageAsksIt_data()
    {
        QTest::addColumn<int>("act");
        QTest::newRow("key") << 0;
        QTest::newRow("click") << 1;
        QTest::newRow("wheel") << 2;
    }
    void ActingOnThePageAsksIt()
    {
        QFETCH(int, act);
        TFormFixture f;
        TMainWindow* form = RoomBehindWebPage(f, GbPage(QStringLiteral("Room")));
        QVERIFY(form);
        TTab* room = form->Manage()->Tab(1);
        form->MainPageCtrl()->setCurrentIndex(1);
        // Once the question asked as it came into sight has its answer, the clock is back
        // at its slow pace.
        QTRY_VERIFY_WITH_TIMEOUT(room->Browser()->focusProxy() && room->Asked() > 0 &&
                                     room->Watching() &&
                                     TestProgram().PingClock().Interval() > TTab::PingPeriodMs,
                                 HangPatience);
        QWidget* input = room->Browser()->focusProxy();
        const auto actOn = [&] {
            if (act == 0) {
                QTest::keyClick(input, Qt::Key_Shift);
            } else if (act == 1) {
                QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(5, 5));
            } else {
                QWheelEvent wheel(QPointF(5, 5), input->mapToGlobal(QPointF(5, 5)), QPoint(),
                                  QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                                  Qt::NoScrollPhase, false);
                QApplication::sendEvent(input, &wheel);
            }
        };
        // Asked as the user acts (not later, when the work of taking the act may set off
        // the alarm); a second act within the period asks nothing more.
        const quint64 looks = TestProgram().PingClock().Looks();
        quint64 asked = room->Asked();
        actOn();
        QCOMPARE(room->Asked(), asked + 1);
        asked = room->Asked();
        actOn();
        QCOMPARE(room->Asked(), asked);
        QCOMPARE(TestProgram().PingClock().Looks(), looks);
    }

    // A page that stops answering while its process sleeps (here: a request that never
    // ends, made to wait for) is left alone out of sight, and found once the user turns to
    // it; its answer, once the request ends, takes the notice away again.
    void SleepingHangIsFoundInSight()
    {
        TQuickHangs quick;
        TQuietLooks looksOf(TQuickHangs::PingPeriodMs);
        TFormFixture f;
        TRoomServer::TPage held;
        held.Body = "late";
        held.Held = true;
        f.Server.SetPage("/held", held);
        TMainWindow* form =
            RoomBehindWebPage(f, GbPage(QStringLiteral("Room"),
                                        "<script>function wait() { var r = new XMLHttpRequest();"
                                        " r.open('GET', '/held', false); r.send(); }</script>"));
        QVERIFY(form);
        TTab* room = form->Manage()->Tab(1);

        room->Browser()->page()->runJavaScript(QStringLiteral("wait();"));
        QTRY_COMPARE_WITH_TIMEOUT(f.Server.Count("/held"), 1, Patience);
        // Longer than the bound and the looks it is checked at: a page asked would be hung.
        const quint64 looks = TestProgram().PingClock().Looks() +
                              TQuickHangs::HangBoundMs / TQuickHangs::PingPeriodMs;
        const quint64 asked = room->Asked();
        QTRY_VERIFY_WITH_TIMEOUT(TestProgram().PingClock().Looks() >= looks + 2, HangPatience);
        QCOMPARE(room->Asked(), asked);
        QCOMPARE(room->Trouble(), TTab::TTrouble::None);

        form->MainPageCtrl()->setCurrentIndex(1);
        QTRY_COMPARE_WITH_TIMEOUT(room->Trouble(), TTab::TTrouble::Hung, HangPatience);
        QVERIFY(room->Notice());
        QCOMPARE(room->Notice()->Title(), QStringLiteral("页面没有响应"));

        f.Server.Release("/held");
        QTRY_COMPARE_WITH_TIMEOUT(room->Trouble(), TTab::TTrouble::None, HangPatience);
    }
};

QUORVEX_GUI_TEST_MAIN(TestHangWatch)
#include "tst_hangwatch.moc"
