// The tab manager seen from outside: what the room server receives, what the tab strip
// and the tray balloon show.

#include "app/program.h"
#include "app/tabs/manage.h"
#include "core/cp936.h"
#include "guitest.h"
#include "pageinput.h"
#include "platform/browser.h"
#include "platform/tray.h"
#include "roomserver.h"

#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <memory>

namespace {

// Names, user names and page bodies here are handed over as raw bytes of code page 936, so literal
// text goes through this first.
QByteArray Gbk(const QString& text)
{
    return Cp936::Encode(text);
}

// A page in code page 936 with a title and an optional script.
QByteArray Page(const QString& title, const QString& script = QString())
{
    // Browsers read the label gb2312 as GBK, so the declared charset agrees with the bytes that
    // Gbk makes of the finished text.
    QString html = QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" "
                                  "content=\"text/html; charset=gb2312\"><title>%1</title>"
                                  "</head><body>page")
                       .arg(title);
    // The script stands after the title, so a script that sets document.title has the last word.
    // The tests use that change to tell that the script has run to its end.
    if (!script.isEmpty())
        html += QStringLiteral("<script>%1</script>").arg(script);
    html += QStringLiteral("</body></html>");
    return Gbk(html);
}

// Gives null for a widget that is no TTab, such as the home tab, so callers check the result
// before they use it.
TEmbeddedWB* BrowserOf(QWidget* tab)
{
    const auto* sheet = qobject_cast<const TTab*>(tab);
    return sheet ? sheet->Browser() : nullptr;
}

// The tab at index shows the picture of that resource.
bool ShowsPicture(const QTabWidget* pages, int index, const QString& resource)
{
    // QIcon has no comparison of its own, so both icons are drawn at the same size and their
    // pixels compared. Two null images are equal, hence the null check: a missing icon must not
    // match a missing resource.
    const QImage shown = pages->tabIcon(index).pixmap(16, 16).toImage();
    return !shown.isNull() && shown == QIcon(resource).pixmap(16, 16).toImage();
}

// Returns before the script has run. A caller has to wait for something the script brings about,
// such as a new title or a new tab.
void RunScript(TEmbeddedWB* browser, const QString& script)
{
    browser->page()->runJavaScript(script);
}

const QString HomeCaption = QStringLiteral("首页    ");

} // namespace

// Each test gets a fresh server, window, strip, tray icon and manager from init. The home tab
// takes index 0, so the first tab a test opens is at index 1.
class TestManage : public QObject {
    Q_OBJECT

private:
    // Owns the strip and the tabs in it through Qt's parent links. The plain pointers below are
    // good only until this is reset.
    std::unique_ptr<QWidget> FWindow;
    QTabWidget* FPages = nullptr;
    QWidget* FHome = nullptr;
    TCoolTrayIcon* FTray = nullptr;
    std::unique_ptr<TManage> FManage;
    std::unique_ptr<TRoomServer> FServer;

    QWidget* Tab(int index) const { return FPages->widget(index); }
    QString Caption(int index) const { return FPages->tabText(index); }

    // A room tab whose page has loaded.
    QWidget* OpenLoadedRoom(const QByteArray& name, const QByteArray& path)
    {
        // Reads the current tab straight after OpenRoom, so it relies on OpenRoom making the new
        // tab current before it returns. The path must serve a page titled "Room", since that
        // title is the sign of a finished load. Null means no browser, or no such title within 20
        // seconds; callers verify the result.
        FManage->OpenRoom(name, FServer->Url(path), "user", "pw");
        QWidget* tab = FPages->currentWidget();
        TEmbeddedWB* browser = BrowserOf(tab);
        if (!browser)
            return nullptr;
        const bool loaded =
            QTest::qWaitFor([&] { return browser->title() == QStringLiteral("Room"); }, 20000);
        return loaded ? tab : nullptr;
    }

private slots:
    void init()
    {
        FServer = std::make_unique<TRoomServer>();
        // The page most tests use. A test that needs another title for the same path sets the page
        // again before it opens a tab.
        FServer->SetPage("/room", Page(QStringLiteral("Room")));
        FWindow = std::make_unique<QWidget>();
        FWindow->resize(892, 616);
        auto* layout = new QVBoxLayout(FWindow.get());
        FPages = new QTabWidget(FWindow.get());
        layout->addWidget(FPages);
        FHome = new QWidget;
        FPages->addTab(FHome, HomeCaption);
        FTray = new TCoolTrayIcon(FWindow.get());
        // Comes last because it is given the strip and the tray icon, which must exist by then,
        // with the home tab already in place.
        FManage = std::make_unique<TManage>(TestProgram(), FPages, FTray);
        FWindow->show();
        // Visibility checks and clicks in later steps need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
    }

    void cleanup()
    {
        // The order matters: the manager goes while the strip and tray icon it was given still
        // exist, then the window with its browsers, and the server last, so no page outlives the
        // server it loads from. Resetting the manager is harmless when a test has already done it.
        FManage.reset();
        FWindow.reset();
        FServer.reset();
    }

    void OpenRoomPostsLogin_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("body");
        // Letters stay, the space becomes "+", and the digit 1 (byte 31 hex) is escaped too,
        // giving "abc+%31". An empty password still sends its field, as "PASS=" with nothing after
        // it.
        QTest::newRow("worked example") << QByteArray("/room") << QByteArray("abc 1")
                                        << QByteArray() << QByteArray("USER=abc+%31&PASS=");
        // Escaping works on the code page 936 bytes, not on UTF-8: the two characters are C1 C4
        // and CC EC, so four escapes come out.
        QTest::newRow("double-byte user")
            << QByteArray("/room") << Gbk(QStringLiteral("聊天")) << QByteArray("x y")
            << QByteArray("USER=%C1%C4%CC%EC&PASS=x+y");
        // An "&" or "=" inside a value must not start a new field, so they go out as %26 and %3D.
        // A typed plus becomes %2B, which keeps it apart from the "+" that stands for a space.
        QTest::newRow("form delimiters escaped")
            << QByteArray("/room") << QByteArray("a&PASS=b") << QByteArray("1+2%")
            << QByteArray("USER=a%26PASS%3Db&PASS=%31%2B%32%25");
        // The address keeps its query exactly as written, escapes included, and the login travels
        // in the body alone.
        QTest::newRow("room url with its own query")
            << QByteArray("/room?id=7&nick=a%26b+c%2F") << QByteArray("guest") << QByteArray("pw")
            << QByteArray("USER=guest&PASS=pw");
    }

    void OpenRoomPostsLogin()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, body);

        FManage->OpenRoom(Gbk(QStringLiteral("大厅")), FServer->Url(target), user, password);
        TEmbeddedWB* browser = BrowserOf(FPages->currentWidget());
        QVERIFY(browser);
        QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("Room"), 20000);

        // Requests are looked up by path without the query, as the row with "?id=7" is found here
        // too. Exactly one means that the login is not preceded by a plain load of the page.
        const QList<TRoomServer::TRequest> posts = FServer->RequestsTo("/room");
        QCOMPARE(posts.size(), 1);
        const TRoomServer::TRequest& post = posts.first();
        QCOMPARE(post.Method, QByteArray("POST"));
        // With no "?" the index is -1 and the query must be empty. For
        // "/room?id=7&nick=a%26b+c%2F" all that follows the "?" must arrive unchanged.
        const qsizetype mark = target.indexOf('?');
        QCOMPARE(post.Query, mark < 0 ? QByteArray() : target.mid(mark + 1));
        QCOMPARE(post.Header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(post.Body, body);
        // The length counts the escaped body: "USER=abc+%31&PASS=" makes 18 bytes.
        QCOMPARE(post.Header("Content-Length"), QByteArray::number(body.size()));
    }

    void RoomTabMakeUp()
    {
        // The title differs from the room name on purpose, so a caption that followed the page
        // would show up.
        FServer->SetPage("/room", Page(QStringLiteral("A title the caption never follows")));
        const QByteArray name = Gbk(QStringLiteral("聊天大厅"));
        const QByteArray url = FServer->Url("/room?x=1");
        // The length is given outright: two high bytes, a space and six letters make 9. Comparing
        // the stored login with these bytes later shows that the password is kept as bytes and
        // never passes through text.
        const QByteArray password("\x81\xff secret", 9); // bytes that decode to nothing
        FManage->OpenRoom(name, url, "guest", password);

        // Nothing has waited yet, so these checks show that the tab is added and made current
        // within OpenRoom itself.
        QCOMPARE(FPages->count(), 2);
        QCOMPARE(FPages->currentIndex(), 1);
        TTab* tab = FManage->Tab(FPages->currentWidget());
        QVERIFY(tab);
        QCOMPARE(tab->Kind(), TTabKind::Room);
        // A room tab has tag 1 and image 1, where a web tab has tag 0 and image 3.
        QCOMPARE(tab->Tag(), 1);
        QCOMPARE(tab->ImageIndex(), 1);
        // The room's picture once its page is in (until then, the busy mark).
        QTRY_VERIFY_WITH_TIMEOUT(
            ShowsPicture(FPages, 1, QStringLiteral(":/resources/tab_room.svg")), 20000);
        // A room's caption is its name and five spaces; a web tab's title gets four.
        const QString caption = QStringLiteral("聊天大厅     ");
        QCOMPARE(Caption(1), caption);

        // The login as it was given, its texts and its address made from it.
        QVERIFY(tab->Login());
        const TLogin& login = *tab->Login();
        QCOMPARE(login.RoomName, name);
        QCOMPARE(login.RoomUrl, url);
        QCOMPARE(login.UserName, QByteArray("guest"));
        QCOMPARE(login.Password, password);
        QCOMPARE(login.RoomNameText, QStringLiteral("聊天大厅"));
        QCOMPARE(login.RoomUrlText, QString::fromLatin1(url));
        QCOMPARE(login.UserNameText, QStringLiteral("guest"));
        QCOMPARE(login.Address, QUrl::fromUserInput(QString::fromLatin1(url)));
        // A login built from the same four byte strings equals the stored one, so the derived
        // texts and address add no difference.
        QVERIFY(tab->Login() == (TLogin{name, url, "guest", password}));
        QVERIFY(tab->layout());

        // The browser, and nothing else on the tab; the manager finds the tab by its place
        // and by its page, and the home tab is none of its.
        TEmbeddedWB* browser = tab->Browser();
        QVERIFY(browser);
        // Only direct children count, because a web view creates widgets of its own further down.
        QCOMPARE(tab->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly),
                 (QList<QWidget*>{browser}));
        QCOMPARE(FManage->Tab(1), tab);
        QVERIFY(!FManage->Tab(0));
        QVERIFY(!FManage->Tab(FHome));
        QTRY_VERIFY(browser->isVisible());
        QCOMPARE(tab->layout()->indexOf(browser), 0);
        // The title has to be in before the caption is checked again; otherwise the caption could
        // be unchanged merely because the title had not come yet.
        QTRY_COMPARE_WITH_TIMEOUT(browser->title(),
                                  QStringLiteral("A title the caption never follows"), 20000);
        QCOMPARE(Caption(1), caption);
    }

    // A room tab is refreshed by logging in again, even when its page has since moved elsewhere.
    void RefreshRoomPostsLoginAgain()
    {
        FServer->SetPage("/elsewhere", Page(QStringLiteral("Elsewhere")));
        FManage->OpenRoom("hall", FServer->Url("/room?id=3"), "abc 1", "p&q");
        QWidget* tab = FPages->currentWidget();
        TEmbeddedWB* browser = BrowserOf(tab);
        QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("Room"), 20000);

        RunScript(browser, QStringLiteral("location.href = '/elsewhere';"));
        QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("Elsewhere"), 20000);

        FManage->RefreshPage(tab);
        QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("Room"), 20000);
        const QList<TRoomServer::TRequest> posts = FServer->RequestsTo("/room");
        // Two posts, the first login and the refresh, and the loop holds both to the same query
        // and body. The "&" in the password comes out as %26 each time.
        QCOMPARE(posts.size(), 2);
        for (const TRoomServer::TRequest& post : posts) {
            QCOMPARE(post.Method, QByteArray("POST"));
            QCOMPARE(post.Query, QByteArray("id=3"));
            QCOMPARE(post.Body, QByteArray("USER=abc+%31&PASS=p%26q"));
            QCOMPARE(post.Header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        }
        // Still one request: the refresh went to the room and did not reload the page that was
        // showing.
        QCOMPARE(FServer->Count("/elsewhere"), 1);
    }

    // Unlike a room, a web tab reloads the page it shows now, not the address it was opened with.
    void RefreshWebReloadsPageShownNow()
    {
        FServer->SetPage("/first", Page(QStringLiteral("First")));
        FServer->SetPage("/second", Page(QStringLiteral("Second")));
        TEmbeddedWB* browser = FManage->OpenUrl(FServer->Url("/first"));
        QVERIFY(browser);
        QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("First"), 20000);
        QWidget* tab = FPages->currentWidget();

        RunScript(browser, QStringLiteral("location.href = '/second';"));
        QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("Second"), 20000);
        QCOMPARE(FServer->Count("/second"), 1);

        FManage->RefreshPage(tab);
        // The title is "Second" before and after the reload, so only the server's count can tell
        // that the reload took place.
        QTRY_COMPARE_WITH_TIMEOUT(FServer->Count("/second"), 2, 20000);
        QCOMPARE(FServer->RequestsTo("/second").last().Method, QByteArray("GET"));
        QCOMPARE(FServer->Count("/first"), 1);
    }

    // The caption is the title cut to at most 20 bytes of code page 936, followed by four spaces.
    void WebTabCaptionFollowsTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("caption");
        QTest::newRow("short") << QStringLiteral("Hello") << QStringLiteral("Hello    ");
        // The limit itself still fits: 20 bytes are kept whole, and the next row loses everything
        // from byte 21 on.
        QTest::newRow("exactly 20 bytes")
            << QStringLiteral("12345678901234567890") << QStringLiteral("12345678901234567890    ");
        QTest::newRow("long, cut at 20 bytes") << QStringLiteral("12345678901234567890XYZ")
                                               << QStringLiteral("12345678901234567890    ");
        // Thirteen characters take 26 bytes; the first ten take exactly 20 and stay.
        QTest::newRow("double-byte, cut between characters")
            << QStringLiteral("欢迎光临本站聊天室大家好呀")
            << QStringLiteral("欢迎光临本站聊天室大    ");
        // 19 bytes, then a character that would not fit whole: left out, never halved.
        QTest::newRow("double-byte, cut before a character")
            << QStringLiteral("a欢迎光临本站聊天室大家")
            << QStringLiteral("a欢迎光临本站聊天室    ");
    }

    void WebTabCaptionFollowsTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, caption);
        // A held page has its request counted but its answer kept back until Release, which leaves
        // time to check the caption while the load is pending.
        FServer->SetPage("/held", [&] {
            TRoomServer::TPage page;
            page.Body = Page(title);
            page.Held = true;
            return page;
        }());

        // An empty address opens a tab that loads nothing, so the make-up of a web tab can be
        // checked before any page takes part.
        TEmbeddedWB* browser = FManage->OpenUrl(QByteArray());
        QVERIFY(browser);
        TTab* tab = FManage->Tab(FPages->currentWidget());
        QVERIFY(tab);
        QCOMPARE(FPages->indexOf(tab), 1);
        QCOMPARE(tab->Kind(), TTabKind::Web);
        QCOMPARE(tab->Tag(), 0);
        QCOMPARE(tab->ImageIndex(), 3);
        QVERIFY(ShowsPicture(FPages, 1, QStringLiteral(":/resources/tab_web.svg")));
        QVERIFY(!tab->Login());
        QCOMPARE(tab->Browser(), browser);
        QCOMPARE(Caption(1), QStringLiteral("Loading...  "));

        // The load is started on the browser itself, past the manager, and the caption must follow
        // the title all the same.
        browser->Navigate(QString::fromLatin1(FServer->Url("/held")));
        QTRY_COMPARE_WITH_TIMEOUT(FServer->Count("/held"), 1, 20000);
        // The request has reached the server but no title has come back, so the caption must still
        // be the waiting one.
        QCOMPARE(Caption(1), QStringLiteral("Loading...  "));
        FServer->Release("/held");
        QTRY_COMPARE_WITH_TIMEOUT(Caption(1), caption, 20000);
    }

    // Opening returns at once, before the page has even been asked for; the tab loads
    // on from the event loop while input goes on.
    void OpenUrlReturnsWhilePageLoads()
    {
        FServer->SetPage("/slow", [] {
            TRoomServer::TPage page;
            page.Body = Page(QStringLiteral("Slow"));
            page.Held = true;
            return page;
        }());
        // A failed check returns from the test at once, and this lets the held page go even then.
        // On the normal path the page is released below and once more here, so Release has to
        // accept a second call. The server is still there, as cleanup runs after the test function
        // has returned.
        struct TLetGo {
            TRoomServer* Server;
            ~TLetGo() { Server->Release("/slow"); }
        } letGo{FServer.get()};
        // Lives on the stack but has the window as parent. It is destroyed at the end of the test,
        // which takes it out of the window before cleanup deletes that.
        QPushButton button(QStringLiteral("press"), FWindow.get());
        button.show();
        int presses = 0;
        connect(&button, &QPushButton::clicked, [&] { ++presses; });

        TEmbeddedWB* browser = FManage->OpenUrl(FServer->Url("/slow"));
        QVERIFY(browser);
        // There is no wait before this check: had OpenUrl waited for the page, the request would
        // already be counted.
        QCOMPARE(FServer->Count("/slow"), 0);
        QCOMPARE(FPages->currentIndex(), 1);
        QCOMPARE(Caption(1), QStringLiteral("Loading...  "));

        QTRY_COMPARE_WITH_TIMEOUT(FServer->Count("/slow"), 1, 20000);
        // The page is still held here, so a click that gets through shows that a pending load does
        // not block input.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(presses, 1);
        QCOMPARE(Caption(1), QStringLiteral("Loading...  "));
        FServer->Release("/slow");
        QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("Slow"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(Caption(1), QStringLiteral("Slow    "), 20000);
    }

    void OpenUrlEmptyLoadsNothing()
    {
        TEmbeddedWB* browser = FManage->OpenUrl(QByteArray());
        QVERIFY(browser);
        QCOMPARE(FPages->count(), 2);
        QCOMPARE(FPages->currentIndex(), 1);
        QCOMPARE(Caption(1), QStringLiteral("Loading...  "));
        // Empty is not the same as about:blank: the browser has been given no address at all.
        QVERIFY(browser->url().isEmpty());
        QCOMPARE(FServer->Count(), 0);
    }

    void WindowOpenFromRoomMakesWebTab()
    {
        FServer->SetPage("/popup", Page(QStringLiteral("Popup")));
        QWidget* room = OpenLoadedRoom("hall", "/room");
        QVERIFY(room);

        // A page opens a window only on the user's click.
        QVERIFY(PageInput::Click(BrowserOf(room), QStringLiteral("window.open('/popup');")));
        QTRY_COMPARE_WITH_TIMEOUT(FPages->count(), 3, 20000);
        QCOMPARE(FPages->currentIndex(), 2);
        TTab* web = FManage->Tab(2);
        QVERIFY(web);
        QCOMPARE(web->Tag(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(Caption(2), QStringLiteral("Popup    "), 20000);
        // The script gave only "/popup"; the address is completed from the room's page.
        QCOMPARE(BrowserOf(web)->url(), QUrl(QString::fromLatin1(FServer->Url("/popup"))));
        // One request, so the page is loaded in the new tab only and not fetched a second time on
        // the way.
        QCOMPARE(FServer->Count("/popup"), 1);
        QCOMPARE(Caption(1), QStringLiteral("hall     "));
    }

    // A window asked for while the active tab is blank goes into that tab instead of a new one,
    // whichever of the two pages asks.
    void WindowOpenLoadsIntoBlankTab_data()
    {
        QTest::addColumn<bool>("blankTabAsks");
        QTest::newRow("room page asks") << false;
        QTest::newRow("blank tab itself asks") << true;
    }

    // The blank tab is one of the room's session: a page's window can only go to its own.
    void WindowOpenLoadsIntoBlankTab()
    {
        QFETCH(bool, blankTabAsks);
        FServer->SetPage("/popup", Page(QStringLiteral("Popup")));
        QWidget* room = OpenLoadedRoom("hall", "/room");
        QVERIFY(room);
        // Passing the room's profile puts the blank tab into the room's session, without which it
        // would be passed over.
        TEmbeddedWB* blank = FManage->OpenUrl("about:blank", BrowserOf(room)->page()->profile());
        QVERIFY(blank);
        QTRY_VERIFY_WITH_TIMEOUT(Caption(2).startsWith(QStringLiteral("about:blank")), 20000);
        QCOMPARE(FPages->currentIndex(), 2);

        // A page opens a window only on the user's click, which a page takes only while it
        // shows; the window it asks for right after comes while the blank tab is active.
        TEmbeddedWB* asking = blankTabAsks ? blank : BrowserOf(room);
        // The strip knows the tab, not the browser inside it, so the browser's parent is what gets
        // selected.
        FPages->setCurrentWidget(asking->parentWidget());
        // This click only gives the page the right to open a window. Browsers let that right lapse
        // after a short time, so nothing slow belongs between here and the script.
        QVERIFY(PageInput::Click(asking));
        FPages->setCurrentIndex(2);
        // The full address is needed because about:blank offers no base against which "/popup"
        // could be completed.
        RunScript(
            asking,
            QStringLiteral("window.open('%1');").arg(QString::fromLatin1(FServer->Url("/popup"))));
        QTRY_COMPARE_WITH_TIMEOUT(Caption(2), QStringLiteral("Popup    "), 20000);
        // Home, room and blank tab: no fourth tab was made, and the browser in the third is still
        // the same object.
        QCOMPARE(FPages->count(), 3);
        QCOMPARE(BrowserOf(Tab(2)), blank);
        QCOMPARE(FServer->Count("/popup"), 1);
    }

    // A blank tab of another session is passed over: the room's window gets a tab of the
    // room's session instead.
    void WindowOpenPassesBlankTabOfOtherSession()
    {
        FServer->SetPage("/popup", Page(QStringLiteral("Popup")));
        QWidget* room = OpenLoadedRoom("hall", "/room");
        QVERIFY(room);
        // No profile is passed, so this tab does not share the room's session.
        TEmbeddedWB* blank = FManage->OpenUrl("about:blank");
        QVERIFY(blank);
        QTRY_VERIFY_WITH_TIMEOUT(Caption(2).startsWith(QStringLiteral("about:blank")), 20000);

        // The room's page takes the user's click while it shows; the blank tab is active
        // again when the window comes.
        FPages->setCurrentWidget(room);
        QVERIFY(PageInput::Click(BrowserOf(room)));
        FPages->setCurrentIndex(2);
        RunScript(BrowserOf(room), QStringLiteral("window.open('/popup');"));
        QTRY_COMPARE_WITH_TIMEOUT(FPages->count(), 4, 20000);
        QCOMPARE(FPages->currentIndex(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(Caption(3), QStringLiteral("Popup    "), 20000);
        // The new tab must have the very profile of the room; the blank tab must stay as it was,
        // in browser, address and caption.
        QCOMPARE(BrowserOf(Tab(3))->page()->profile(), BrowserOf(room)->page()->profile());
        QCOMPARE(FServer->Count("/popup"), 1);
        QCOMPARE(BrowserOf(Tab(2)), blank);
        QCOMPARE(blank->url(), QUrl(QStringLiteral("about:blank")));
        QVERIFY(Caption(2).startsWith(QStringLiteral("about:blank")));
    }

    // The room's page is at "/room", yet its window is loaded into the room's own tab. What makes
    // a tab count as blank is thus its text beginning with "about:blank", not the address of its
    // page.
    void WindowOpenLoadsIntoRoomNamedAboutBlank()
    {
        FServer->SetPage("/popup", Page(QStringLiteral("Popup")));
        QWidget* room = OpenLoadedRoom("about:blank hall", "/room");
        QVERIFY(room);
        QCOMPARE(FPages->currentWidget(), room);

        // A page opens a window only on the user's click.
        QVERIFY(PageInput::Click(BrowserOf(room)));
        RunScript(BrowserOf(room), QStringLiteral("window.open('/popup');"));
        QTRY_COMPARE_WITH_TIMEOUT(BrowserOf(room)->title(), QStringLiteral("Popup"), 20000);
        QCOMPARE(FPages->count(), 2);
        // The tab now shows another page but keeps the room's caption, as room tabs do.
        QCOMPARE(Caption(1), QStringLiteral("about:blank hall     "));
        QCOMPARE(FServer->Count("/popup"), 1);
    }

    // Each script ends by setting the title, which can only happen once the message call has
    // returned. The balloon therefore does not hold up the page.
    void ScriptMessageShowsBalloon_data()
    {
        QTest::addColumn<bool>("room");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("titleAfter");
        QTest::newRow("alert in room tab")
            << true << QStringLiteral("alert('abc'); document.title = 'after';")
            << QByteArray("abc\r") << QStringLiteral("after");
        QTest::newRow("alert in web tab")
            << false << QStringLiteral("alert('abc'); document.title = 'after';")
            << QByteArray("abc\r") << QStringLiteral("after");
        QTest::newRow("double-byte alert")
            << false << QStringLiteral("alert('你好'); document.title = 'after';")
            << Gbk(QStringLiteral("你好\r")) << QStringLiteral("after");
        // The script writes the answer into the title, so "no" shows that confirm returned false
        // without asking anybody.
        QTest::newRow("confirm is answered no")
            << false << QStringLiteral("document.title = confirm('sure?') ? 'yes' : 'no';")
            << QByteArray("sure?\r") << QStringLiteral("no");
        // The balloon holds one message: after "one" and "two" only "two" is left.
        QTest::newRow("second message replaces the first")
            << false << QStringLiteral("alert('one'); alert('two'); document.title = 'after';")
            << QByteArray("two\r") << QStringLiteral("after");
        // The doubled backslash leaves "\n" for JavaScript to read, so the message really contains
        // line feeds.
        QTest::newRow("message of several lines")
            << false << QStringLiteral("alert('one\\ntwo\\nthree'); document.title = 'after';")
            << QByteArray("one\ntwo\nthree\r") << QStringLiteral("after");
    }

    void ScriptMessageShowsBalloon()
    {
        QFETCH(bool, room);
        QFETCH(QString, script);
        QFETCH(QByteArray, text);
        QFETCH(QString, titleAfter);
        FServer->SetPage("/script", Page(QStringLiteral("before"), script));

        TEmbeddedWB* browser = nullptr;
        if (room) {
            FManage->OpenRoom("hall", FServer->Url("/script"), "u", "p");
            browser = BrowserOf(FPages->currentWidget());
        } else {
            browser = FManage->OpenUrl(FServer->Url("/script"));
        }
        QVERIFY(browser);
        // Waiting for the final title makes sure that every message of the script has been raised
        // before the balloon is read.
        QTRY_COMPARE_WITH_TIMEOUT(browser->title(), titleAfter, 20000);
        // The message names who raised it: the room, or the web page's site.
        const QByteArray source =
            room ? QByteArray("hall") : "127.0.0.1:" + QByteArray::number(FServer->Port());
        text = Gbk(QStringLiteral("【")) + source + Gbk(QStringLiteral("】")) + text;
        // The CR that ends the message ends its last line.
        QTRY_COMPARE_WITH_TIMEOUT(FTray->BalloonText(), Cp936::Decode(text).chopped(1), 20000);

        QByteArray title = Gbk(QStringLiteral("消息提示"));
        // The title's four characters take 8 bytes, and 26 spaces bring it to 34. The padding is
        // part of the text, in the popup's label too.
        title += QByteArray(26, ' ');
        QCOMPARE(title.size(), 34);
        QCOMPARE(FTray->BalloonTitle(), Cp936::Decode(title));
        QCOMPARE(FTray->BalloonIcon(), TBalloonIcon::Own);
        QCOMPARE(FTray->BalloonMilliseconds(), 10000);

        QWidget* popup = FTray->BalloonPopup();
        QVERIFY(popup);
        QVERIFY(popup->isVisible());
        // The labels are found by object name, so the popup has to keep the names BalloonTitle and
        // BalloonText.
        QCOMPARE(popup->findChild<QLabel*>(QStringLiteral("BalloonTitle"))->text(),
                 Cp936::Decode(title));
        // Each line break shows as one; the CR that ends the message ends its last line.
        QCOMPARE(popup->findChild<QLabel*>(QStringLiteral("BalloonText"))->text(),
                 Cp936::Decode(text).chopped(1));
    }

    // The strip frees its tabs after the manager has gone: their pages' events then reach
    // nobody, neither a message nor a title nor a new window.
    void BrowsersOutlivingManagerCallNobody()
    {
        FServer->SetPage("/popup", Page(QStringLiteral("Popup")));
        QWidget* room = OpenLoadedRoom("hall", "/room");
        QVERIFY(room);
        TEmbeddedWB* web = FManage->OpenUrl(FServer->Url("/room"));
        QVERIFY(web);
        // The page's title must have reached the caption while the manager still exists; once the
        // manager is gone, nobody updates the caption.
        QTRY_COMPARE_WITH_TIMEOUT(Caption(2), QStringLiteral("Room    "), 20000);
        FManage.reset();

        for (TEmbeddedWB* browser : {BrowserOf(room), web})
            RunScript(browser, QStringLiteral("alert('late'); window.open('/popup');"
                                              "document.title = 'after';"));
        // The browsers still live and run their scripts, so their own titles change while the
        // strip, the tray and the server's count must not.
        QTRY_COMPARE_WITH_TIMEOUT(BrowserOf(room)->title(), QStringLiteral("after"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(web->title(), QStringLiteral("after"), 20000);
        // Gives events still in the queue a chance to arrive before the checks that nothing
        // happened.
        QCoreApplication::processEvents();
        QCOMPARE(FPages->count(), 3);
        QCOMPARE(Caption(2), QStringLiteral("Room    "));
        QCOMPARE(FTray->BalloonText(), QString());
        QCOMPARE(FServer->Count("/popup"), 0);
    }

    void CloseMakesFollowingTabActive_data()
    {
        QTest::addColumn<int>("active");
        QTest::addColumn<int>("closed");
        QTest::addColumn<int>("activeAfter"); // index among the tabs left
        // With nothing to its right, the last tab hands over to the first, which is home.
        QTest::newRow("rightmost, active") << 3 << 3 << 0;
        // A tab closed in the background leaves the active tab as it is.
        QTest::newRow("rightmost, not active") << 1 << 3 << 1;
        // The tab that follows slides into the freed place, so the active index stays 2 although
        // the tab is another one.
        QTest::newRow("middle, active") << 2 << 2 << 2;
        QTest::newRow("middle, not active") << 1 << 2 << 1;
        // The active tab stays the same but moves one place to the left, from 3 to 2.
        QTest::newRow("before the active one") << 3 << 1 << 2;
        QTest::newRow("first after home, home active") << 0 << 1 << 0;
    }

    void CloseMakesFollowingTabActive()
    {
        QFETCH(int, active);
        QFETCH(int, closed);
        QFETCH(int, activeAfter);
        for (const char* name : {"one", "two", "three"})
            FManage->OpenRoom(name, FServer->Url("/room"), "u", "p");
        QCOMPARE(FPages->count(), 4);
        // These pointers turn null when their widget is destroyed, which tells a deleted tab from
        // one merely taken off the strip.
        QList<QPointer<QWidget>> tabs;
        for (int i = 0; i < 4; ++i)
            tabs.append(Tab(i));
        QPointer<TEmbeddedWB> browser = BrowserOf(Tab(closed));
        FPages->setCurrentIndex(active);

        FManage->ClosePage(Tab(closed));

        // ClosePage returns before the tab is gone, so the count has to be waited for.
        QTRY_COMPARE(FPages->count(), 3);
        QVERIFY(!tabs.at(closed));
        QVERIFY(!browser);
        // Without the closed entry the list is the expected order of the tabs left, and the loop
        // compares it place by place.
        tabs.removeAt(closed);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(Tab(i), tabs.at(i).data());
        QCOMPARE(FPages->currentIndex(), activeAfter);
        QCOMPARE(Tab(0), FHome);
    }

    // Closing takes effect later, and in between the tab is still on the strip, marked as closing.
    void SecondCloseDuringWaitChangesNothing()
    {
        FManage->OpenRoom("one", FServer->Url("/room"), "u", "p");
        FManage->OpenRoom("two", FServer->Url("/room"), "u", "p");
        FPages->setCurrentIndex(1);
        QPointer<QWidget> closing = Tab(1);
        QWidget* following = Tab(2);
        QVERIFY(BrowserOf(closing));

        FManage->ClosePage(closing);
        // While the close waits for the page: a second close and a refresh change nothing.
        QVERIFY(FManage->IsClosing(closing));
        FManage->ClosePage(closing);
        FManage->RefreshPage(closing);
        QCOMPARE(FPages->count(), 3);
        QCOMPARE(FPages->indexOf(closing), 1);

        QTRY_VERIFY(!closing);
        // Only one tab has gone: the second close did not carry over to the tab that followed.
        QCOMPARE(FPages->count(), 2);
        QCOMPARE(FPages->currentWidget(), following);
        // The tab has gone, and with it its closing.
        QVERIFY(!closing);
        // The pointer is null by now, so IsClosing has to accept null and answer false.
        QVERIFY(!FManage->IsClosing(closing));
    }

    // A tab closed while its page is still on its way goes, and the page's late end
    // reaches nobody.
    void CloseDuringOpen()
    {
        FServer->SetPage("/slow", [] {
            TRoomServer::TPage page;
            page.Body = Page(QStringLiteral("Slow"));
            page.Held = true;
            return page;
        }());
        QPointer<TEmbeddedWB> browser = FManage->OpenUrl(FServer->Url("/slow"));
        QVERIFY(browser);
        // Waits until the request is at the server, so the close surely falls in the middle of a
        // load.
        QTRY_COMPARE_WITH_TIMEOUT(FServer->Count("/slow"), 1, 20000);
        FManage->ClosePage(FPages->currentWidget());
        // The answer is let go only after the close was asked for, which makes the page's end come
        // late.
        FServer->Release("/slow");

        QTRY_VERIFY_WITH_TIMEOUT(!browser, 20000);
        QTRY_COMPARE(FPages->count(), 1);
        QCOMPARE(FPages->currentWidget(), FHome);
        // A late title must not end up on the tab that became current, so home keeps its own
        // caption.
        QCOMPARE(Caption(0), HomeCaption);
        QCOMPARE(FServer->Count("/slow"), 1);
    }
};

// The class has Q_OBJECT and is defined in a .cpp, so the moc output has to be included after it.
QUORVEX_GUI_TEST_MAIN(TestManage)
#include "tst_manage.moc"
