// The hang watch leaves a quiet page out of sight asleep, and still finds a page out of
// sight that starts working without end.

#include "app/tabs/manage.h"
#include "app/tabs/tab.h"
#include "app/tabs/tabnotice.h"
#include "formfixture.h"
#include "platform/browser.h"

#include <QTabWidget>
#include <QWebEnginePage>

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

    // The shown page is asked at every look; a page out of sight only when its process has
    // worked since the last one.
    void AsksPagesAtWorkOnly_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("asked");
        QTest::newRow("quiet") << QStringLiteral("page") << false;
        QTest::newRow("at work") << QString::fromLatin1(AtWork) << true;
    }
    void AsksPagesAtWorkOnly()
    {
        QFETCH(QString, body);
        QFETCH(bool, asked);
        TFormFixture f;
        TMainWindow* form = RoomBehindWebPage(f, GbPage(QStringLiteral("Room"), body));
        QVERIFY(form);
        const TTab* room = form->Manage()->Tab(1);
        const TTab* site = form->Manage()->Tab(2);
        // The looks right after the load see the work of the load itself.
        quint64 looks = site->Asked();
        QTRY_VERIFY_WITH_TIMEOUT(site->Asked() >= looks + 2, HangPatience);
        const quint64 before = room->Asked();
        looks = site->Asked();
        QTRY_VERIFY_WITH_TIMEOUT(site->Asked() >= looks + 3, HangPatience);
        if (asked)
            QVERIFY2(room->Asked() >= before + 2,
                     qPrintable(QString::number(room->Asked() - before)));
        else
            QCOMPARE(room->Asked(), before);
        QCOMPARE(room->Trouble(), TTab::TTrouble::None);
    }

    // A quiet page out of sight that falls into an endless loop is found all the same.
    void QuietPageThatHangsIsFound()
    {
        TFormFixture f;
        TMainWindow* form = RoomBehindWebPage(
            f, GbPage(QStringLiteral("Room"),
                    "<script>function hang() { setTimeout(function () { for (;;) {} }, 0); }"
                    "</script>"));
        QVERIFY(form);
        TTab* room = form->Manage()->Tab(1);
        const TTab* site = form->Manage()->Tab(2);
        const quint64 looks = site->Asked();
        QTRY_VERIFY_WITH_TIMEOUT(site->Asked() >= looks + 2, HangPatience);

        room->Browser()->page()->runJavaScript(QStringLiteral("hang();"));
        QTRY_COMPARE_WITH_TIMEOUT(room->Trouble(), TTab::TTrouble::Hung, HangPatience);
        QVERIFY(room->Notice());
        QCOMPARE(room->Notice()->Title(), QStringLiteral("页面没有响应"));
        QCOMPARE(site->Trouble(), TTab::TTrouble::None);
    }
};

QUORVEX_GUI_TEST_MAIN(TestHangWatch)
#include "tst_hangwatch.moc"
