// Web notifications as a room's page shows them: the room's own origin may, any other
// origin and any web tab may not; each one shows as a balloon naming the room, marks the
// tab when it is in the background, and a page that shows them without end is cut short.

#include "app/tabs/manage.h"
#include "app/tabs/webnotify.h"
#include "app/window/traywiring.h"
#include "core/cp936.h"
#include "formtest.h"
#include "pageinput.h"
#include "platform/browser.h"
#include "platform/tray.h"

#include <QTabWidget>
#include <QWebEnginePage>
#include <memory>

namespace {

const QByteArray RoomPath = "/room";

// ask() asks to show notifications and tells the server the answer (/answer?granted), then
// shows count of them if it may; each one the program shows is told as /shown.
QByteArray NotifyingPage(const QByteArray& title)
{
    return "<html><head><title>" + title +
           "</title></head><body><script>\n"
           "function ask(count) {\n"
           "  Notification.requestPermission().then(function (answer) {\n"
           "    fetch('/answer?' + answer).then(function () {\n"
           "      if (answer !== 'granted') return;\n"
           "      for (var i = 0; i < count; ++i) {\n"
           "        var n = new Notification('\\u65b0\\u6d88\\u606f', {body: 'line ' + i});\n"
           "        n.onshow = function () { fetch('/shown'); };\n"
           "      }\n"
           "    });\n"
           "  });\n"
           "}\n"
           "</script>page</body></html>";
}

} // namespace

class TestWebNotify : public TFormTest {
    Q_OBJECT

private:
    bool MakeForm()
    {
        FForm = FFixture->StartWithRoom(RoomPath);
        return FForm != nullptr;
    }

    // Waits until the tab's page has the title.
    bool Loaded(QWidget* tab, const QString& title) const
    {
        TEmbeddedWB* browser = FForm->Manage()->Tab(tab)->Browser();
        return QTest::qWaitFor([&] { return browser && browser->title() == title; }, 20000);
    }

    QWidget* OpenRoom(const QString& name)
    {
        FForm->Manage()->OpenRoom(Cp936::Encode(name), FFixture->Server.Url(RoomPath), "user",
                                  "pw");
        QWidget* tab = Strip()->currentWidget();
        return Loaded(tab, QStringLiteral("Room")) ? tab : nullptr;
    }

    void Ask(QWidget* tab, int count) const
    {
        FForm->Manage()->Tab(tab)->Browser()->page()->runJavaScript(
            QStringLiteral("ask(%1);").arg(count));
    }

private slots:
    void init()
    {
        BeginFixture();
        FFixture->Server.SetPage(RoomPath, NotifyingPage("Room"));
        FFixture->Server.SetPage("/page", NotifyingPage("Page"));
        QVERIFY(MakeForm());
    }

    void cleanup() { EndFixture(); }

    // The room's own page may: the balloon names the room and gives title and body; the
    // tab, in the background by then, is marked.
    void RoomOriginShows()
    {
        QWidget* room = OpenRoom(QStringLiteral("聊天室"));
        QVERIFY(room);
        Strip()->setCurrentIndex(0);
        Ask(room, 1);
        QTRY_COMPARE_WITH_TIMEOUT(FFixture->Server.Count("/answer"), 1, 20000);
        QCOMPARE(FFixture->Server.RequestsTo("/answer").first().Query, QByteArray("granted"));
        QTRY_COMPARE_WITH_TIMEOUT(FFixture->Server.Count("/shown"), 1, 20000);
        QTRY_COMPARE(FForm->TrayWiring()->Tray()->BalloonText(),
                     QStringLiteral("【聊天室】新消息\nline 0"));
        QVERIFY(FForm->Manage()->Tab(room)->IsUnread());

        // A click on the balloon leads back to the room.
        emit FForm->TrayWiring()->Tray()->BalloonClicked(room);
        QTRY_COMPARE(Strip()->currentWidget(), room);
    }

    // A window the room's page opens on the user's click lives in the room's session: it
    // may show notifications too, and they are the room's.
    void RoomWindowShows()
    {
        QWidget* room = OpenRoom(QStringLiteral("聊天室"));
        QVERIFY(room);
        const int before = Strip()->count();
        QVERIFY(PageInput::Click(FForm->Manage()->Tab(room)->Browser(),
                                 QStringLiteral("window.open('/page');")));
        QTRY_COMPARE_WITH_TIMEOUT(Strip()->count(), before + 1, 20000);
        QWidget* window = Strip()->widget(before);
        QVERIFY(Loaded(window, QStringLiteral("Page")));
        Ask(window, 1);
        QTRY_COMPARE_WITH_TIMEOUT(FFixture->Server.Count("/answer"), 1, 20000);
        QCOMPARE(FFixture->Server.RequestsTo("/answer").first().Query, QByteArray("granted"));
        QTRY_COMPARE(FForm->TrayWiring()->Tray()->BalloonText(),
                     QStringLiteral("【聊天室】新消息\nline 0"));
    }

    // Any other origin is refused: another site the room's page went to, and a web tab,
    // even one of the room's own site.
    void OtherOriginsRefused_data()
    {
        QTest::addColumn<bool>("webTab");
        QTest::newRow("another site in the room tab") << false;
        QTest::newRow("web tab of the room's site") << true;
    }
    void OtherOriginsRefused()
    {
        QFETCH(bool, webTab);
        TRoomServer other;
        other.SetPage("/page", NotifyingPage("Page"));
        QWidget* tab = nullptr;
        TRoomServer* asked = nullptr;
        if (webTab) {
            QVERIFY(FForm->Manage()->OpenUrl(FFixture->Server.Url("/page")));
            tab = Strip()->currentWidget();
            asked = &FFixture->Server;
        } else {
            tab = OpenRoom(QStringLiteral("聊天室"));
            QVERIFY(tab);
            FForm->Manage()->Tab(tab)->Browser()->Navigate(QString::fromLatin1(other.Url("/page")));
            asked = &other;
        }
        QVERIFY(Loaded(tab, QStringLiteral("Page")));
        Ask(tab, 1);
        QTRY_COMPARE_WITH_TIMEOUT(asked->Count("/answer"), 1, 20000);
        QCOMPARE(asked->RequestsTo("/answer").first().Query, QByteArray("denied"));
        QCOMPARE(asked->Count("/shown"), 0);
        QCOMPARE(FForm->TrayWiring()->Tray()->BalloonText(), QString());
    }

    // A page showing notifications without end gets a few through, then none.
    void BurstIsCut()
    {
        QWidget* room = OpenRoom(QStringLiteral("聊天室"));
        QVERIFY(room);
        Ask(room, 3 * WebNotify::MaxBurst);
        QTRY_COMPARE_WITH_TIMEOUT(FFixture->Server.Count("/shown"), WebNotify::MaxBurst, 20000);
        // The page is still there to show more, and its next fetch comes after the rest.
        FForm->Manage()->Tab(room)->Browser()->page()->runJavaScript(
            QStringLiteral("fetch('/after');"));
        QTRY_COMPARE_WITH_TIMEOUT(FFixture->Server.Count("/after"), 1, 20000);
        QCOMPARE(FFixture->Server.Count("/shown"), WebNotify::MaxBurst);
    }
};

QUORVEX_GUI_TEST_MAIN(TestWebNotify)
#include "tst_webnotify.moc"
