// The browser stand-in on its own: what reaches the server, its events, its profile.

#include "app/program.h"
#include "browsertest.h"
#include "core/paths.h"
#include "guitest.h"
#include "pageinput.h"
#include "platform/browser.h"
#include "platform/profiles.h"
#include "roomserver.h"

#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <memory>

namespace {

// The title is what the tests wait on, so a script that sets document.title can report back
// through it. The script goes after the body text and runs while the page is parsed. Title and
// script are inserted unescaped: Page("Posted") gives a page titled Posted whose body is just the
// word page.
QByteArray Page(const QByteArray& title, const QByteArray& script = QByteArray())
{
    QByteArray html = "<html><head><title>" + title + "</title></head><body>page";
    if (!script.isEmpty())
        html += "<script>" + script + "</script>";
    return html + "</body></html>";
}

// The request for a held page is counted when it arrives, but its load stays unfinished until the
// test calls Release for that path. This lets a test look at the browser in the middle of a load.
TRoomServer::TPage HeldPage(const QByteArray& title)
{
    TRoomServer::TPage page;
    page.Body = Page(title);
    page.Held = true;
    return page;
}

} // namespace

using THeaders = QList<std::pair<QByteArray, QByteArray>>;
// The alias is needed here: the comma inside std::pair would otherwise split the macro's argument
// in two.
Q_DECLARE_METATYPE(THeaders)

class TestBrowser : public TBrowserTest {
    Q_OBJECT

public:
    TestBrowser()
        : TBrowserTest({800, 600}, {400, 300})
    {
    }

private:
    QString Url(const QByteArray& path) const { return QString::fromLatin1(FServer->Url(path)); }

private slots:
    // Qt Test runs this before each data row, and a failure here keeps that row's body from
    // running.
    void init() { QVERIFY(BeginWindow()); }
    void cleanup() { EndWindow(); }

    // The form row would show a body that was decoded and encoded again, since %31 would come back
    // as 1. The raw row passes its length, 6, because a QByteArray built from the literal alone
    // would end at the zero byte after four bytes.
    void PostSendsBodyBytesAndHeaders_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<THeaders>("headers");
        QTest::addColumn<QByteArray>("contentType");
        QTest::newRow("form") << QByteArray("USER=abc+%31&PASS=")
                              << THeaders{{"Content-Type", "application/x-www-form-urlencoded"}}
                              << QByteArray("application/x-www-form-urlencoded");
        // Bytes that are no UTF-8 travel as they are, a zero byte included.
        QTest::newRow("raw bytes")
            << QByteArray("a=\xC1\xC4\0\xFF", 6)
            << THeaders{{"Content-Type", "text/plain"}, {"X-Room", "7"}} << QByteArray("text/plain");
    }

    void PostSendsBodyBytesAndHeaders()
    {
        QFETCH(QByteArray, body);
        QFETCH(THeaders, headers);
        QFETCH(QByteArray, contentType);
        FServer->SetPage("/post", Page("Posted"));
        TEmbeddedWB* browser = NewBrowser();

        browser->Navigate(TPostRequest{QUrl(Url("/post?q=1")), headers, body});

        // The title can only change once the answer has come back, so by then the request is in
        // the server's record and can be read without further waiting.
        QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("Posted"), 20000);
        const QList<TRoomServer::TRequest> posts = FServer->RequestsTo("/post");
        // The exact count rules out a repeated post and also makes the calls to first() below
        // valid.
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().Method, QByteArray("POST"));
        QCOMPARE(posts.first().Query, QByteArray("q=1"));
        QCOMPARE(posts.first().Body, body);
        QCOMPARE(posts.first().Header("Content-Type"), contentType);
        // Just the raw bytes row carries a second header, so the form row skips this check.
        if (headers.size() > 1)
            QCOMPARE(posts.first().Header("X-Room"), QByteArray("7"));
    }

    void OpenTellsWhenPageIsComplete()
    {
        FServer->SetPage("/slow", HeldPage("Slow"));
        TEmbeddedWB* browser = NewBrowser();
        int ended = 0;
        // Filled in at the moment of the signal. Checking the title and loading state after the
        // wait would also pass if the signal had come too early and the page had finished since.
        bool completeWhenTold = false;
        connect(browser, &TEmbeddedWB::NavigationEnded, this, [&] {
            ++ended;
            completeWhenTold =
                browser->title() == QStringLiteral("Slow") && !browser->page()->isLoading();
        });
        browser->Open(Url("/slow"));
        // Open returns at once; the end is told only once the page is complete.
        QCOMPARE(ended, 0);
        // The server now has the request while its answer is held, so the zero below shows that a
        // request merely on its way does not count as the end.
        QTRY_COMPARE_WITH_TIMEOUT(FServer->Count("/slow"), 1, 20000);
        QCOMPARE(ended, 0);
        FServer->Release("/slow");
        QTRY_COMPARE_WITH_TIMEOUT(ended, 1, 20000);
        QVERIFY(completeWhenTold);
        // Later loads of the page are no end of that navigation.
        browser->Refresh();
        // The refreshed load is held as well and needs its own Release. Waiting for the count to
        // reach 2 first makes sure there is a request to release.
        QTRY_COMPARE_WITH_TIMEOUT(FServer->Count("/slow"), 2, 20000);
        FServer->Release("/slow");
        // The count is compared after the second load is over; a signal sent for the refresh would
        // have made it 2 by then.
        QTRY_VERIFY_WITH_TIMEOUT(!browser->page()->isLoading(), 20000);
        QCOMPARE(ended, 1);
    }

    // The browser is deleted while its navigation is still waiting for the server. Releasing the
    // page and running the event loop afterwards gives anything still queued for that navigation a
    // chance to run against the deleted object.
    void OpenSurvivesDeletion()
    {
        FServer->SetPage("/slow", HeldPage("Slow"));
        QPointer<TEmbeddedWB> browser = NewBrowser();
        browser->Open(Url("/slow"));
        QTRY_COMPARE_WITH_TIMEOUT(FServer->Count("/slow"), 1, 20000);
        delete browser.data();
        FServer->Release("/slow");
        QTest::qWait(0);
        QVERIFY(!browser);
    }

    // Each script sets the title after its dialog call, so the expected title proves that the call
    // returned and what it returned. A refused confirm yields false, hence no; a dismissed prompt
    // yields null, which String turns into the text null, not the offered default x.
    void ScriptMessagesDoNotStopScript_data()
    {
        QTest::addColumn<bool>("handler");
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("titleAfter");
        QTest::newRow("alert") << true << QByteArray("alert('abc'); document.title = 'after';")
                               << QStringList{QStringLiteral("abc")} << QStringLiteral("after");
        QTest::newRow("alert, no handler")
            << false << QByteArray("alert('abc'); document.title = 'after';") << QStringList()
            << QStringLiteral("after");
        QTest::newRow("confirm answers no")
            << true << QByteArray("document.title = confirm('sure?') ? 'yes' : 'no';")
            << QStringList{QStringLiteral("sure?")} << QStringLiteral("no");
        QTest::newRow("prompt answers nothing")
            << true << QByteArray("document.title = String(prompt('name?', 'x'));")
            << QStringList{QStringLiteral("name?")} << QStringLiteral("null");
        QTest::newRow("messages in order")
            << true << QByteArray("alert('one'); alert('two'); document.title = 'after';")
            << QStringList{QStringLiteral("one"), QStringLiteral("two")} << QStringLiteral("after");
    }

    void ScriptMessagesDoNotStopScript()
    {
        QFETCH(bool, handler);
        QFETCH(QByteArray, script);
        QFETCH(QStringList, messages);
        QFETCH(QString, titleAfter);
        FServer->SetPage("/script", Page("before", script));
        TEmbeddedWB* browser = NewBrowser();
        QStringList shown;
        // Without a connection the list stays empty, which is what the no handler row expects; the
        // script must run to its end there too.
        if (handler)
            connect(browser, &TEmbeddedWB::ShowMessage, this,
                    [&](TEmbeddedWB* sender, const QString& text, const QString&) {
                        if (sender == browser)
                            shown << text;
                    });

        browser->Navigate(Url("/script"));

        QTRY_COMPARE_WITH_TIMEOUT(browser->title(), titleAfter, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(shown, messages, 20000);
    }

    void NewWindowGoesWhereHandlerSays_data()
    {
        QTest::addColumn<int>("handler"); // 0 none, 1 returns nullptr, 2 returns a browser
        QTest::newRow("no handler") << 0;
        QTest::newRow("handler gives none") << 1;
        QTest::newRow("handler gives a browser") << 2;
    }

    void NewWindowGoesWhereHandlerSays()
    {
        QFETCH(int, handler);
        FServer->SetPage("/popup", Page("Popup"));
        FServer->SetPage("/opener", Page("Opener"));
        FServer->SetPage("/after", Page("After"));
        TEmbeddedWB* opener = NewBrowser();
        TEmbeddedWB* target = NewBrowser();
        int requests = 0;
        if (handler == 1)
            opener->SetNewWindow([&](TEmbeddedWB*) -> TEmbeddedWB* {
                ++requests;
                return nullptr;
            });
        // The sender is compared with the opener, so a call made on behalf of another browser
        // would get no target and the wait for the popup's title would fail.
        if (handler == 2)
            opener->SetNewWindow([&](TEmbeddedWB* sender) {
                ++requests;
                return sender == opener ? target : nullptr;
            });
        QVERIFY(PageInput::Open(opener, Url("/opener")));
        QCOMPARE(opener->title(), QStringLiteral("Opener"));

        // A page opens a window only on the user's click.
        QVERIFY(PageInput::Click(
            opener, QStringLiteral("window.open('/popup'); document.title = 'asked';")));
        // The title is set after window.open in the same script, so seeing it means the click
        // arrived and the call returned without stopping the script.
        QTRY_COMPARE_WITH_TIMEOUT(opener->title(), QStringLiteral("asked"), 20000);

        if (handler == 2) {
            QTRY_COMPARE_WITH_TIMEOUT(target->title(), QStringLiteral("Popup"), 20000);
            QCOMPARE(FServer->Count("/popup"), 1);
        } else {
            // With no handler the expected count is 0 and this passes at once; with handler 1 it
            // waits for the one call.
            QTRY_COMPARE_WITH_TIMEOUT(requests, handler ? 1 : 0, 20000);
            // Whatever the engine had in hand for the window is over once the opener has
            // loaded another page: nothing may have fetched the popup.
            QVERIFY(PageInput::Open(opener, Url("/after")));
            QCOMPARE(opener->title(), QStringLiteral("After"));
            QCOMPARE(FServer->Count("/popup"), 0);
        }
        // Compared again at the end, after the loads above, so that a second call for the same
        // click would be caught in the handler rows.
        QCOMPARE(requests, handler ? 1 : 0);
    }

    void CtrlNOpensNothing()
    {
        // The title changes just for keys pressed with Ctrl, so Ctrl+N gives ctrl+n. The key is a
        // small n because Shift is not held.
        FServer->SetPage("/keys", Page("ready", "document.addEventListener('keydown', function(e) {"
                                                "  if (e.ctrlKey) document.title = 'ctrl+' + e.key;"
                                                "});"));
        TEmbeddedWB* browser = NewBrowser();
        int requests = 0;
        browser->SetNewWindow([&](TEmbeddedWB*) -> TEmbeddedWB* {
            ++requests;
            return nullptr;
        });
        QVERIFY(PageInput::Open(browser, Url("/keys")));
        QCOMPARE(browser->title(), QStringLiteral("ready"));
        FWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
        browser->setFocus();
        // The view hands its focus to an inner widget, and that is the one that takes key events;
        // keys are therefore sent to the proxy and not to the browser itself.
        QWidget* keys = browser->focusProxy();
        QVERIFY(keys);
        QTRY_VERIFY(keys->hasFocus());

        // A freshly shown page may not take input yet: press until it reports the key.
        // Once the page has seen it, the engine has handled it; it opened nothing.
        bool seen = false;
        // At most 40 presses with up to 500 ms of waiting after each, about 20 seconds in all.
        // Several presses may reach the page, which does no harm because the expected number of
        // window requests is zero however many arrive.
        for (int i = 0; i < 40 && !seen; ++i) {
            QTest::keyClick(keys, Qt::Key_N, Qt::ControlModifier);
            seen =
                QTest::qWaitFor([&] { return browser->title() == QStringLiteral("ctrl+n"); }, 500);
        }
        QVERIFY(seen);
        QCOMPARE(requests, 0);
    }

    void OneSharedPersistentProfile()
    {
        TEmbeddedWB* first = NewBrowser();
        TEmbeddedWB* second = NewBrowser();
        QWebEngineProfile* profile = TestProgram().Profiles().Shared();
        QCOMPARE(first->page()->profile(), profile);
        QCOMPARE(second->page()->profile(), profile);
        QVERIFY(!profile->isOffTheRecord());
        QCOMPARE(profile->persistentStoragePath(),
                 Paths::UserDataDir() + QStringLiteral("profile"));

        // A cookie one browser's page sets goes with the other browser's requests.
        FServer->SetPage("/set", Page("set", "document.cookie = 'room=hall; max-age=3600';"
                                             "document.title = 'cookie set';"));
        FServer->SetPage("/get", Page("got"));
        first->Navigate(Url("/set"));
        // The script writes the cookie before it changes the title, so this wait keeps the second
        // browser from asking before the cookie is set.
        QTRY_COMPARE_WITH_TIMEOUT(first->title(), QStringLiteral("cookie set"), 20000);
        QVERIFY(PageInput::Open(second, Url("/get")));
        QCOMPARE(second->title(), QStringLiteral("got"));
        // The whole header is compared, so the test also requires that no other cookie goes to
        // this server.
        QCOMPARE(FServer->RequestsTo("/get").first().Header("Cookie"), QByteArray("room=hall"));
    }

    void LoadHtmlFetchesNothing()
    {
        // The address passed with the text is the server's own root, so a browser that loaded it
        // instead of the given text would show up in the request count.
        TEmbeddedWB* browser = NewBrowser();
        browser->LoadHTML(QStringLiteral("<html><head><title>首页</title></head></html>"),
                          QUrl(Url("/")));
        QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("首页"), 20000);
        // Checked after the title has arrived; before that, a count of zero would prove nothing.
        QCOMPARE(FServer->Count("/"), 0);
        // Taken in as the page's own text declares it: gb2312 (GBK to the engine).
        QCOMPARE(PageInput::Run(browser, QStringLiteral("document.characterSet")).toString(),
                 QStringLiteral("GBK"));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// after it; without that include the meta-object would be missing at link time.
QUORVEX_GUI_TEST_MAIN(TestBrowser)
#include "tst_browser.moc"
