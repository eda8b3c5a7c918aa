// Sessions as two users and their room site see them: each login keeps the cookie the site
// gave it, across a restart of the program too; the windows a room opens go on in the
// room's session, the user's own web tabs in none; a login's profile goes with its last
// page, but not before it nor under a running download; no user name reaches a path.

#include "formfixture.h"
#include "pageinput.h"

#include "app/program.h"
#include "app/tabs/manage.h"
#include "core/loginform.h"
#include "platform/browser.h"
#include "platform/downloads.h"
#include "platform/profiles.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabWidget>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <functional>

namespace {

QByteArray Html(const QString& title)
{
    return Cp936::Encode(QStringLiteral("<html><head><title>%1</title></head><body>%1</body>"
                                        "</html>")
                             .arg(title));
}

// A room that starts the user's session at login, as chat sites do: the answer to the
// login post sets a cookie that lasts an hour.
TRoomServer::TPage SessionRoom(const QByteArray& cookie)
{
    TRoomServer::TPage page;
    page.Body = Html(QStringLiteral("Room"));
    page.Headers = {{"Set-Cookie", cookie + "; Max-Age=3600; Path=/"}};
    return page;
}

// Two rooms and a favourite site, all on the one local site.
QStringList Ini(const TRoomServer& server)
{
    return {"[system]",
            "tray=0",
            "[username]",
            "[room]",
            QStringLiteral("一号=") + QString::fromLatin1(server.Url("/room1")),
            QStringLiteral("二号=") + QString::fromLatin1(server.Url("/room2")),
            "[website]",
            QStringLiteral("本站=") + QString::fromLatin1(server.Url("/site"))};
}

void RunScript(TTab* tab, const QString& script)
{
    tab->Browser()->page()->runJavaScript(script);
}

// A page opens a window only on the user's click, which it takes only while it shows: its
// tab is made current, the page clicked, and the script runs as the click's handler.
bool ClickToRun(QTabWidget* strip, QWidget* page, QWebEngineView* view, const QString& script)
{
    strip->setCurrentWidget(page);
    return PageInput::Click(view, script);
}

QWebEngineProfile* ProfileOf(TTab* tab)
{
    return tab->Browser()->page()->profile();
}

TTab* Active(TMainWindow* form)
{
    return form->Manage()->Tab(form->MainPageCtrl()->currentWidget());
}

// Logs in from the panel of the home tab as the user does; the room tab once its page is in.
TTab* LogIn(TMainWindow* form, const QString& room, const QString& user)
{
    form->MainPageCtrl()->setCurrentIndex(0);
    form->LoginPanel()->RoomList()->setCurrentIndex(form->LoginPanel()->RoomList()->findText(room));
    form->LoginPanel()->NameList()->setEditText(user);
    QTest::mouseClick(form->LoginPanel()->LoginBtn(), Qt::LeftButton);
    TTab* tab = Active(form);
    if (!tab || tab->Kind() != TTabKind::Room || !tab->Browser())
        return nullptr;
    const bool in =
        QTest::qWaitFor([&] { return tab->Browser()->title() == QStringLiteral("Room"); }, 20000);
    return in ? tab : nullptr;
}

// The first request to path with that query, once it has come.
std::optional<TRoomServer::TRequest> Await(const TRoomServer& server, const QByteArray& path,
                                           const QByteArray& query)
{
    std::optional<TRoomServer::TRequest> found;
    // Nothing come by then shows as no request.
    (void)QTest::qWaitFor(
        [&] {
            for (const TRoomServer::TRequest& request : server.RequestsTo(path))
                if (request.Query == query)
                    found = request;
            return found.has_value();
        },
        20000);
    return found;
}

// The cookie the tab's next request carries: its page moves on by itself, as a chat
// room's page does.
QByteArray NextCookie(const TRoomServer& server, TTab* tab, const QByteArray& mark)
{
    RunScript(tab, QStringLiteral("location.href = '/next?%1';").arg(QString::fromLatin1(mark)));
    const std::optional<TRoomServer::TRequest> request = Await(server, "/next", mark);
    return request ? request->Header("Cookie") : QByteArray("<no request>");
}

// The open profile of that name, if any: looked for without opening one.
QWebEngineProfile* OpenProfile(const QString& name)
{
    const auto profiles = TestProgram().Profiles().findChildren<QWebEngineProfile*>(
        QString(), Qt::FindDirectChildrenOnly);
    for (QWebEngineProfile* profile : profiles)
        if (profile->storageName() == name)
            return profile;
    return nullptr;
}

// Runs every call already posted: what the program deferred has happened by then.
void Flush()
{
    bool flushed = false;
    QMetaObject::invokeMethod(
        qApp, [&flushed] { flushed = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(flushed);
}

// Alice in room one, then Bob in room two, on one site that keys its session by cookie.
struct TTwoSessions {
    TTwoSessions()
    {
        F.Server.SetPage("/room1", SessionRoom("sid=alice-1"));
        F.Server.SetPage("/room2", SessionRoom("sid=bob-2"));
        F.Server.SetPage("/next", Html(QStringLiteral("Next")));
        F.Server.SetPage("/popup", Html(QStringLiteral("Popup")));
        F.Server.SetPage("/site", Html(QStringLiteral("Site")));
        QVERIFY(F.WriteIni(Ini(F.Server)));
        Form = F.StartShown();
        if (!Form)
            return;
        Alice = LogIn(Form, QStringLiteral("一号"), QStringLiteral("alice"));
        Bob = LogIn(Form, QStringLiteral("二号"), QStringLiteral("bob"));
    }
    bool Ready() const { return Form && Alice && Bob; }

    TFormFixture F;
    TMainWindow* Form = nullptr;
    QPointer<TTab> Alice;
    QPointer<TTab> Bob;
};

using TOpenWebTab = std::function<void(TTwoSessions&)>;

} // namespace

Q_DECLARE_METATYPE(TOpenWebTab)

class TestSessions : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // The engine says so when a profile goes while a page of its still lives.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Release of profile requested")));
    }

    void LoginNames_data()
    {
        QTest::addColumn<QString>("urlA");
        QTest::addColumn<QByteArray>("userA");
        QTest::addColumn<QString>("urlB");
        QTest::addColumn<QByteArray>("userB");
        QTest::addColumn<bool>("same");
        QTest::newRow("rooms of one site")
            << "http://chat.example:8080/room/1?id=2" << QByteArray("a")
            << "http://CHAT.example:8080/other" << QByteArray("a") << true;
        QTest::newRow("default port written out")
            << "http://chat.example/room" << QByteArray("a") << "http://chat.example:80/room"
            << QByteArray("a") << true;
        QTest::newRow("another user") << "http://chat.example/room" << QByteArray("a")
                                      << "http://chat.example/room" << QByteArray("A") << false;
        QTest::newRow("another port") << "http://chat.example:81/room" << QByteArray("a")
                                      << "http://chat.example:82/room" << QByteArray("a") << false;
        QTest::newRow("another scheme") << "http://chat.example/room" << QByteArray("a")
                                        << "https://chat.example/room" << QByteArray("a") << false;
        QTest::newRow("another host") << "http://one.example/room" << QByteArray("a")
                                      << "http://two.example/room" << QByteArray("a") << false;
        QTest::newRow("slash against its escapes")
            << "http://chat.example/room" << QByteArray("a/b") << "http://chat.example/room"
            << QByteArray("a%2Fb") << false;
    }
    void LoginNames()
    {
        QFETCH(QString, urlA);
        QFETCH(QByteArray, userA);
        QFETCH(QString, urlB);
        QFETCH(QByteArray, userB);
        QFETCH(bool, same);
        const QString a = TProfiles::LoginName(urlA, userA);
        const QString b = TProfiles::LoginName(urlB, userB);
        const QRegularExpression form(QStringLiteral("^login-[0-9a-f]{64}$"));
        QVERIFY2(form.match(a).hasMatch(), qPrintable(a));
        QVERIFY2(form.match(b).hasMatch(), qPrintable(b));
        QCOMPARE(a == b, same);
    }

    // Each tab's next request carries the cookie its own login got, and so does the next
    // login of each user after the program has gone and come back.
    void TwoAccountsKeepTheirSessions()
    {
        TTwoSessions s;
        QVERIFY(s.Ready());
        QCOMPARE(NextCookie(s.F.Server, s.Alice, "alice"), QByteArray("sid=alice-1"));
        QCOMPARE(NextCookie(s.F.Server, s.Bob, "bob"), QByteArray("sid=bob-2"));

        QPointer<QWebEngineProfile> alice = ProfileOf(s.Alice);
        QPointer<QWebEngineProfile> bob = ProfileOf(s.Bob);
        QVERIFY(alice != bob);
        s.F.Form.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!alice && !bob, 20000);

        s.F.Server.ClearRequests();
        TMainWindow* form = s.F.StartShown();
        QVERIFY(form);
        QVERIFY(LogIn(form, QStringLiteral("二号"), QStringLiteral("bob")));
        QVERIFY(LogIn(form, QStringLiteral("一号"), QStringLiteral("alice")));
        const QList<TRoomServer::TRequest> one = s.F.Server.RequestsTo("/room1");
        const QList<TRoomServer::TRequest> two = s.F.Server.RequestsTo("/room2");
        QCOMPARE(one.size(), 1);
        QCOMPARE(two.size(), 1);
        QCOMPARE(one.first().Header("Cookie"), QByteArray("sid=alice-1"));
        QCOMPARE(two.first().Header("Cookie"), QByteArray("sid=bob-2"));
    }

    // The program quit from its tray menu with a room tab open, as users end it: the next
    // start's login of that user carries the session it had.
    void SessionOutlivesQuit()
    {
        TFormFixture f;
        f.Server.SetPage("/room1", SessionRoom("sid=alice-1"));
        QVERIFY(f.WriteIni(Ini(f.Server)));
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LOGGING_RULES"),
                   QStringLiteral("qt.webenginecontext.info=false"));
        program.setProcessEnvironment(env);
        program.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--quitting-program"), f.Path(),
                       QString::fromLatin1(f.Server.Url("")), QStringLiteral("0"),
                       QStringLiteral("alice")});
        QVERIFY(program.waitForFinished(120000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(f.Server.Count("/room1"), 1);
        QVERIFY(!f.Server.RequestsTo("/room1").first().HasHeader("Cookie"));

        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        QVERIFY(LogIn(form, QStringLiteral("一号"), QStringLiteral("alice")));
        QCOMPARE(f.Server.Count("/room1"), 2);
        QCOMPARE(f.Server.RequestsTo("/room1").at(1).Header("Cookie"), QByteArray("sid=alice-1"));
    }

    // A room's window opens in a web tab of the room's session, and so do that tab's own
    // windows.
    void RoomWindowsShareTheRoomSession()
    {
        TTwoSessions s;
        QVERIFY(s.Ready());
        QVERIFY(ClickToRun(s.Form->MainPageCtrl(), s.Alice, s.Alice->Browser(),
                           QStringLiteral("window.open('/popup?first');")));
        const auto first = Await(s.F.Server, "/popup", "first");
        QVERIFY(first);
        QCOMPARE(first->Header("Cookie"), QByteArray("sid=alice-1"));
        TTab* popup = Active(s.Form);
        QVERIFY(popup);
        QCOMPARE(popup->Kind(), TTabKind::Web);
        QCOMPARE(ProfileOf(popup), ProfileOf(s.Alice));
        QTRY_COMPARE_WITH_TIMEOUT(popup->Browser()->title(), QStringLiteral("Popup"), 20000);

        QVERIFY(ClickToRun(s.Form->MainPageCtrl(), popup, popup->Browser(),
                           QStringLiteral("window.open('/popup?second');")));
        const auto second = Await(s.F.Server, "/popup", "second");
        QVERIFY(second);
        QCOMPARE(second->Header("Cookie"), QByteArray("sid=alice-1"));
        QCOMPARE(s.Form->MainPageCtrl()->count(), 5);
        QCOMPARE(ProfileOf(Active(s.Form)), ProfileOf(s.Alice));
    }

    // A web tab the user opens, from the website menu or from the home page, goes to the
    // same site in no room's session.
    void OwnWebTabsCarryNoRoomSession_data()
    {
        QTest::addColumn<TOpenWebTab>("open");
        QTest::newRow("website menu") << TOpenWebTab([](TTwoSessions& s) {
            OpenAndClose(s.Form->WebsiteMenu());
            for (QAction* item : s.Form->WebsiteMenu()->actions())
                if (item->text().startsWith(QStringLiteral("本站(")))
                    item->trigger();
        });
        QTest::newRow("home page window") << TOpenWebTab([](TTwoSessions& s) {
            QVERIFY(ClickToRun(s.Form->MainPageCtrl(), s.Form->HomeTab(), s.Form->HomeBrowser(),
                               QStringLiteral("window.open('%1');")
                                   .arg(QString::fromLatin1(s.F.Server.Url("/site")))));
        });
    }
    void OwnWebTabsCarryNoRoomSession()
    {
        QFETCH(TOpenWebTab, open);
        TTwoSessions s;
        QVERIFY(s.Ready());
        open(s);
        QTRY_COMPARE_WITH_TIMEOUT(s.F.Server.Count("/site"), 1, 20000);
        QVERIFY(!s.F.Server.RequestsTo("/site").first().HasHeader("Cookie"));
        TTab* web = Active(s.Form);
        QVERIFY(web);
        QCOMPARE(web->Kind(), TTabKind::Web);
        QCOMPARE(ProfileOf(web), TestProgram().Profiles().Shared());
    }

    // A login's profile lives as long as a page of its does, and goes once the last one
    // has gone; the shared profile and the other logins' stay.
    void LastTabOfSessionFreesIt()
    {
        TTwoSessions s;
        QVERIFY(s.Ready());
        QVERIFY(ClickToRun(s.Form->MainPageCtrl(), s.Alice, s.Alice->Browser(),
                           QStringLiteral("window.open('/popup');")));
        QTRY_COMPARE_WITH_TIMEOUT(s.F.Server.Count("/popup"), 1, 20000);
        QPointer<TTab> popup = Active(s.Form);
        QVERIFY(popup && popup->Kind() == TTabKind::Web);
        QPointer<QWebEngineProfile> alice = ProfileOf(s.Alice);
        QPointer<QWebEngineProfile> bob = ProfileOf(s.Bob);
        QPointer<QWebEngineProfile> shared = TestProgram().Profiles().Shared();

        s.Form->Manage()->ClosePage(s.Alice);
        QTRY_VERIFY(!s.Alice);
        Flush();
        QVERIFY(alice);
        QCOMPARE(NextCookie(s.F.Server, popup, "popup"), QByteArray("sid=alice-1"));

        s.Form->Manage()->ClosePage(popup);
        QTRY_VERIFY(!popup);
        QTRY_VERIFY_WITH_TIMEOUT(!alice, 20000);
        QVERIFY(bob);
        QVERIFY(shared);
        QCOMPARE(NextCookie(s.F.Server, s.Bob, "bob"), QByteArray("sid=bob-2"));

        s.Form->Manage()->ClosePage(s.Bob);
        QTRY_VERIFY_WITH_TIMEOUT(!bob, 20000);
        QCOMPARE(s.Form->MainPageCtrl()->count(), 1);
        Flush();
        QVERIFY(shared);
    }

    // The login the panel shows is opened before its press and stays open while the panel
    // shows it, its tab closed or not; the panel moving to another login frees it. A name
    // being typed is opened by its press only.
    void PanelLoginIsOpenedAhead()
    {
        TFormFixture f;
        f.Server.SetPage("/room1", SessionRoom("sid=ahead-1"));
        QStringList ini = Ini(f.Server);
        ini.insert(ini.indexOf("[username]") + 1, "alice=pw");
        ini.insert(ini.indexOf("[username]") + 2, "carol=pw2");
        QVERIFY(f.WriteIni(ini));
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        const QString room = QString::fromLatin1(f.Server.Url("/room1"));
        QTRY_VERIFY_WITH_TIMEOUT(OpenProfile(TProfiles::LoginName(room, "alice")), 20000);
        QPointer<QWebEngineProfile> alice = OpenProfile(TProfiles::LoginName(room, "alice"));
        QCOMPARE(f.Server.Count("/room1"), 0);

        // The press logs in on the profile already open, which outlives the room's tab.
        QPointer<TTab> tab = LogIn(form, QStringLiteral("一号"), QStringLiteral("alice"));
        QVERIFY(tab);
        QCOMPARE(ProfileOf(tab), alice.data());
        QCOMPARE(f.Server.RequestsTo("/room1").first().Body, QByteArray("USER=alice&PASS=pw"));
        form->Manage()->ClosePage(tab);
        QTRY_VERIFY(!tab);
        Flush();
        Flush();
        QVERIFY(alice);

        // Another room of the same site is the same login.
        form->LoginPanel()->RoomList()->setCurrentIndex(
            form->LoginPanel()->RoomList()->findText(QStringLiteral("二号")));
        QTest::qWait(1000);
        QVERIFY(alice);

        // Another saved user: that login is opened and the one before is freed.
        form->LoginPanel()->NameList()->setCurrentIndex(
            form->LoginPanel()->NameList()->findText(QStringLiteral("carol")));
        QTRY_VERIFY_WITH_TIMEOUT(!alice, 20000);
        QPointer<QWebEngineProfile> carol = OpenProfile(TProfiles::LoginName(room, "carol"));
        QVERIFY(carol);

        // A typed name: the saved one is freed and nothing is opened for the new one.
        form->LoginPanel()->NameList()->setEditText(QStringLiteral("bob"));
        QTRY_VERIFY_WITH_TIMEOUT(!carol, 20000);
        QVERIFY(!OpenProfile(TProfiles::LoginName(room, "bob")));

        // The window going frees the login it showed.
        form->LoginPanel()->NameList()->setEditText(QStringLiteral("carol"));
        QTRY_VERIFY_WITH_TIMEOUT(OpenProfile(TProfiles::LoginName(room, "carol")), 20000);
        carol = OpenProfile(TProfiles::LoginName(room, "carol"));
        f.Form.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!carol, 20000);
    }

    // A download belongs to its profile: the profile waits for it past its last tab.
    void RunningDownloadKeepsSession()
    {
        TTwoSessions s;
        QVERIFY(s.Ready());
        TRoomServer::TPage file;
        file.Body = "first half, second half";
        file.HeldAfter = 12; // "second half" waits for Release

        file.ContentType = "application/octet-stream";
        file.Headers = {{"Content-Disposition", "attachment; filename=\"log.txt\""}};
        s.F.Server.SetPage("/file", file);

        QPointer<QWebEngineProfile> alice = ProfileOf(s.Alice);
        QPointer<QWebEngineDownloadRequest> download;
        connect(alice, &QWebEngineProfile::downloadRequested, this,
                [&](QWebEngineDownloadRequest* request) { download = request; });
        const QString target = s.F.FilePath(QStringLiteral("log.txt"));
        TDownloads::SetQuestionHookForTesting(
            [target](QFileDialog* dialog) { PickFile(dialog, target); });
        const auto unhook = qScopeGuard([] { TDownloads::SetQuestionHookForTesting(nullptr); });
        RunScript(s.Alice, QStringLiteral("location.href = '/file';"));
        QTRY_VERIFY_WITH_TIMEOUT(download, 20000);
        // Agreed to: it runs (what came while the user was asked is taken in with the next
        // bytes, so the count may wait for the release).
        QTRY_VERIFY_WITH_TIMEOUT(TestProgram().Downloads().Agreed() == 1 && !download->isPaused(),
                                 20000);

        s.Form->Manage()->ClosePage(s.Alice);
        QTRY_VERIFY(!s.Alice);
        Flush();
        QVERIFY(alice);
        QVERIFY(download);
        QCOMPARE(download->state(), QWebEngineDownloadRequest::DownloadInProgress);

        s.F.Server.Release("/file");
        QTRY_VERIFY_WITH_TIMEOUT(!alice, 20000);
        QFile saved(target);
        QTRY_VERIFY_WITH_TIMEOUT(saved.exists(), 20000);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("first half, second half"));
    }

    // A user name full of path characters gets a folder of its own, right inside the
    // logins' folder, and makes nothing where the name would point.
    void PathCharactersStayInside_data()
    {
        QTest::addColumn<QString>("user");
        QTest::newRow("parent steps") << "../../escape-a";
        QTest::newRow("absolute path") << "/tmp/escape-b";
        QTest::newRow("drive, backslashes and colons") << "C:\\..\\..\\escape-c:d";
        QTest::newRow("mixed") << "a/../../../escape-d/x:y";
        QTest::newRow("trailing slash") << "../escape-e/";
    }
    void PathCharactersStayInside()
    {
        QFETCH(QString, user);
        TFormFixture f;
        f.Server.SetPage("/room1", SessionRoom("sid=path"));
        QVERIFY(f.WriteIni(Ini(f.Server)));
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        TTab* tab = LogIn(form, QStringLiteral("一号"), user);
        QVERIFY(tab);
        QCOMPARE(f.Server.RequestsTo("/room1").first().Body,
                 "USER=" + LoginForm::UrlEncode(user.toLatin1()) + "&PASS=");

        const QString folder = ProfileOf(tab)->persistentStoragePath();
        const QString logins = QFileInfo(TProfiles::LoginsDir()).canonicalFilePath();
        QVERIFY(!logins.isEmpty());
        QVERIFY(logins.startsWith(QFileInfo(Paths::UserDataDir()).canonicalFilePath() + u'/'));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(folder).isDir() && !QDir(folder).isEmpty(), 20000);
        QCOMPARE(QFileInfo(QFileInfo(folder).canonicalFilePath()).path(), logins);

        for (const QString& base : {TProfiles::LoginsDir(), Paths::UserDataDir(), QString()})
            QVERIFY2(!QFileInfo::exists(QDir::cleanPath(base + user)),
                     qPrintable(QDir::cleanPath(base + user)));
    }
};

// The program as the restart test runs it in a process of its own, over the test's
// chat.ini and data folder: user logs into the room at roomIndex, and once the room is in,
// the user quits from the tray menu with the room tab still open.
int RunQuittingProgram(int argc, char** argv)
{
    const QString dir = QString::fromLocal8Bit(argv[2]);
    const QString site = QString::fromLocal8Bit(argv[3]);
    const int roomIndex = QByteArray(argv[4]).toInt();
    const QString user = QString::fromLocal8Bit(argv[5]);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    Paths::SetExecutableDirForTesting(dir);
    Maker::SetSiteForTesting(site);
    Maker::SetLauncherForTesting([](const QUrl&) {});
    TProgram program;
    TMainWindow form(program);
    form.show();
    form.LoginPanel()->RoomList()->setCurrentIndex(roomIndex);
    form.LoginPanel()->NameList()->setEditText(user);
    form.LoginPanel()->LoginBtnClick();
    TTab* tab = Active(&form);
    if (!tab ||
        !QTest::qWaitFor([&] { return tab->Browser()->title() == QStringLiteral("Room"); }, 60000))
        return 2;
    QMetaObject::invokeMethod(&form, &TMainWindow::QuitClick, Qt::QueuedConnection);
    return app.exec();
}

int main(int argc, char** argv)
{
    if (argc == 6 && qstrcmp(argv[1], "--quitting-program") == 0)
        return RunQuittingProgram(argc, argv);
    PrepareGuiTestEnvironment();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestSessions tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_sessions.moc"
