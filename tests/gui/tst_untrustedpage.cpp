// Pages are the program's untrusted input. Whatever a page does, the program's own commands
// (refresh, the closes, quit) go through, no wait of the program's hangs on it, and the
// tabs it can open stay few. Seen as the user and the room server see it: the tabs in the
// strip, the requests that arrive, the balloon.

#include "app/manage.h"
#include "formfixture.h"
#include "pageinput.h"
#include "platform/browser.h"
#include "platform/tray.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWebEnginePage>
#include <functional>
#include <memory>

namespace {

const QByteArray LeavePath = "/leave";

// A page that asks before it is left once the user has used it, with a field to type into.
// hang() sets its title, then runs a script that never ends.
QByteArray LeavePage()
{
    return "<html><head><title>Leave</title></head><body>"
           "<input id=\"say\">"
           "<script>"
           "addEventListener('beforeunload', function (e) {"
           "  e.preventDefault(); e.returnValue = 'stay';"
           "});"
           "function hang() {"
           "  setTimeout(function () { for (;;) {} }, 0);"
           "  document.title = 'hanging';"
           "}"
           "</script></body></html>";
}

QByteArray Titled(const QByteArray& title)
{
    return "<html><head><title>" + title + "</title></head><body>" + title + "</body></html>";
}

TEmbeddedWB* BrowserOf(QWidget* tab)
{
    return tab ? tab->findChild<TEmbeddedWB*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// Ends a wait that a command should never have made: long after any sound command is
// over, it deletes the browsers of the strip's tabs (which ends every wait on them) and
// remembers that it had to.
class TRescue {
public:
    explicit TRescue(QTabWidget* strip)
    {
        FTimer.setSingleShot(true);
        QObject::connect(&FTimer, &QTimer::timeout, [this, strip = QPointer<QTabWidget>(strip)] {
            Fired = true;
            for (int i = 1; strip && i < strip->count(); ++i)
                delete BrowserOf(strip->widget(i));
        });
        FTimer.start(30000);
    }
    bool Fired = false;

private:
    QTimer FTimer;
};

// One F5 key-down and its release, as the window system delivers them.
void PressF5(QWidget* window)
{
    QTest::simulateEvent(window->windowHandle(), true, Qt::Key_F5, Qt::NoModifier, QString(),
                         false);
    QTest::simulateEvent(window->windowHandle(), false, Qt::Key_F5, Qt::NoModifier, QString(),
                         false);
}

// Two quick presses on the tab: the double press that closes it.
void DoublePress(TForm1* form, QWidget* tab)
{
    QTabBar* bar = form->MainPageCtrl->tabBar();
    const QPoint at = bar->tabRect(form->MainPageCtrl->indexOf(tab)).center();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, at);
}

// The command under test, given the window and the tab that the page is in.
using TCommand = std::function<void(TForm1*, QWidget*)>;

} // namespace

Q_DECLARE_METATYPE(TCommand)

// Takes the addresses the engine hands to the desktop, so that nothing outside starts.
class TDesktopSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Urls;
public slots:
    void Open(const QUrl& url) { Urls.append(url); }
};

class TestUntrustedPage : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TFormFixture> FFixture;
    TForm1* FForm = nullptr;
    TDesktopSink FDesktop;

    TRoomServer& Server() const { return FFixture->Server; }
    QTabWidget* Strip() const { return FForm->MainPageCtrl; }

    void MakeForm()
    {
        FFixture->WriteIni({"[system]", "tray=0", "[username]", "user=", "[room]",
                            "房间=" + QString::fromLatin1(Server().Url(LeavePath))});
        FForm = FFixture->StartShown();
        QVERIFY(FForm);
        FForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FForm));
    }

    // A room tab on path whose page has shown its title.
    QWidget* OpenRoom(const QByteArray& name, const QByteArray& path, const QString& title)
    {
        FForm->Manage()->OpenRoom(name, Server().Url(path), "user", "pw");
        QWidget* tab = Strip()->currentWidget();
        TEmbeddedWB* browser = BrowserOf(tab);
        if (!browser || !QTest::qWaitFor([&] { return browser->title() == title; }, 20000))
            return nullptr;
        return tab;
    }

    // Nothing of the page's reached the tray.
    bool NoBalloon() const
    {
        return FForm->Tray->BalloonText().isEmpty() &&
               (!FForm->Tray->BalloonPopup() || !FForm->Tray->BalloonPopup()->isVisible());
    }

private slots:
    void initTestCase()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &FDesktop, "Open");
        QDesktopServices::setUrlHandler(QStringLiteral("quorvex-test"), &FDesktop, "Open");
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("quorvex-test"));
    }

    void init()
    {
        FFixture = std::make_unique<TFormFixture>();
        TRoomServer::TPage script;
        script.ContentType = "application/javascript";
        Server().SetPage("/lab/quorvex2009/login.js", script);
        Server().SetPage(LeavePath, LeavePage());
    }

    void cleanup()
    {
        FForm = nullptr;
        FFixture.reset();
    }

    // A page that the user has typed into asks before it is left. The program's own
    // commands leave it all the same, and the engine's question shows nowhere.
    void LeavePageHoldsNoCommand_data()
    {
        QTest::addColumn<bool>("room"); // a room tab, else a web tab
        QTest::addColumn<TCommand>("command");
        QTest::addColumn<QByteArray>("again"); // the method that reaches the page again,
                                               // or empty when the tab must go
        QTest::newRow("F5 on a room tab")
            << true << TCommand([](TForm1* form, QWidget*) { PressF5(form); })
            << QByteArray("POST");
        QTest::newRow("刷新 on a web tab")
            << false << TCommand([](TForm1* form, QWidget*) { form->N8Click(); })
            << QByteArray("GET");
        QTest::newRow("double press") << true << TCommand(DoublePress) << QByteArray();
        QTest::newRow("关闭") << true << TCommand([](TForm1* form, QWidget*) { form->N7Click(); })
                              << QByteArray();
        QTest::newRow("关闭所有") << false
                                  << TCommand([](TForm1* form, QWidget*) { form->N9Click(); })
                                  << QByteArray();
        QTest::newRow("关闭其它") << true << TCommand([](TForm1* form, QWidget*) {
            form->Manage()->OpenUrl(QByteArray());
            form->N16Click();
        }) << QByteArray();
    }
    void LeavePageHoldsNoCommand()
    {
        QFETCH(bool, room);
        QFETCH(TCommand, command);
        QFETCH(QByteArray, again);
        MakeForm();
        QWidget* tab = nullptr;
        if (room) {
            tab = OpenRoom("room", LeavePath, QStringLiteral("Leave"));
        } else {
            TEmbeddedWB* browser = FForm->Manage()->OpenUrl(Server().Url(LeavePath));
            tab = browser ? browser->parentWidget() : nullptr;
        }
        QVERIFY(tab);
        QPointer<QWidget> alive = tab;
        QVERIFY(PageInput::TypeInto(BrowserOf(tab), QStringLiteral("say")));
        const int arrived = Server().Count(LeavePath);

        TRescue rescue(Strip());
        command(FForm, tab);

        if (again.isEmpty()) {
            QTRY_VERIFY(!alive);
            QVERIFY(!rescue.Fired);
        } else {
            QTRY_COMPARE(Server().Count(LeavePath), arrived + 1);
            const TRoomServer::TRequest request = Server().RequestsTo(LeavePath).last();
            QCOMPARE(request.Method, again);
            if (room)
                QCOMPARE(request.Body, QByteArray("USER=user&PASS=pw"));
            QTRY_COMPARE(BrowserOf(tab)->title(), QStringLiteral("Leave"));
            QVERIFY(alive);
        }
        QVERIFY(NoBalloon());
    }

    // Quitting never asks the page either.
    void QuitLeavesAPageThatAsks()
    {
        MakeForm();
        QWidget* tab = OpenRoom("room", LeavePath, QStringLiteral("Leave"));
        QVERIFY(tab);
        QVERIFY(PageInput::TypeInto(BrowserOf(tab), QStringLiteral("say")));
        FForm->N4Click();
        QTRY_VERIFY(!FForm->isVisible());
        QVERIFY(NoBalloon());
    }

    // A page whose script never ends (and that asks before it is left) holds no close:
    // the close ends and the tab goes.
    void EndlessScriptHoldsNoClose_data()
    {
        QTest::addColumn<TCommand>("command");
        QTest::newRow("double press") << TCommand(DoublePress);
        QTest::newRow("关闭") << TCommand([](TForm1* form, QWidget*) { form->N7Click(); });
        QTest::newRow("关闭所有") << TCommand([](TForm1* form, QWidget*) { form->N9Click(); });
    }
    void EndlessScriptHoldsNoClose()
    {
        QFETCH(TCommand, command);
        MakeForm();
        QWidget* tab = OpenRoom("room", LeavePath, QStringLiteral("Leave"));
        QVERIFY(tab);
        QPointer<QWidget> alive = tab;
        TEmbeddedWB* browser = BrowserOf(tab);
        QVERIFY(PageInput::TypeInto(browser, QStringLiteral("say")));
        browser->page()->runJavaScript(QStringLiteral("hang();"));
        QTRY_COMPARE(browser->title(), QStringLiteral("hanging"));

        TRescue rescue(Strip());
        command(FForm, tab);
        QTRY_VERIFY(!alive);
        QVERIFY(!rescue.Fired);
        QCOMPARE(Strip()->count(), 1);
        QVERIFY(NoBalloon());
    }

    // An address that shows no page of its own opens a tab that does not wait, nor stay
    // "Loading..." for ever.
    void AddressThatLoadsNoPage_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QString>("caption");
        QTest::newRow("script address")
            << QByteArray("javascript:void(document.title='ran')") << QStringLiteral("ran    ");
        QTest::newRow("mail address") << QByteArray("mailto:someone@example.invalid")
                                      << QStringLiteral("mailto:someone@examp    ");
        QTest::newRow("unknown scheme")
            << QByteArray("quorvex-test:nothing") << QStringLiteral("quorvex-test:nothing    ");
    }
    void AddressThatLoadsNoPage()
    {
        QFETCH(QByteArray, url);
        QFETCH(QString, caption);
        MakeForm();
        TRescue rescue(Strip());
        QPointer<TEmbeddedWB> browser = FForm->Manage()->OpenUrl(url);
        QVERIFY(!rescue.Fired);
        QVERIFY(browser);
        QCOMPARE(Strip()->count(), 2);
        QCOMPARE(Strip()->currentWidget(), browser->parentWidget());
        QTRY_COMPARE(Strip()->tabText(1), caption);
    }

    // The wait for a move to a mark on the page shown ends at once: no page loads.
    void NavigateWaitToAMarkOnThePage()
    {
        Server().SetPage("/page", Titled("Page"));
        QWidget window;
        window.resize(400, 300);
        auto* browser = new TEmbeddedWB(&window);
        browser->resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        browser->NavigateWait(QString::fromLatin1(Server().Url("/page")));
        QCOMPARE(browser->title(), QStringLiteral("Page"));

        QTimer rescue;
        bool rescued = false;
        rescue.setSingleShot(true);
        connect(&rescue, &QTimer::timeout, browser, [&] {
            rescued = true;
            browser->Stop();
            browser->Navigate(QStringLiteral("about:blank"));
        });
        rescue.start(30000);
        browser->NavigateWait(QString::fromLatin1(Server().Url("/page#mark")));
        QVERIFY(!rescued);
        QTRY_COMPARE(browser->url().fragment(), QStringLiteral("mark"));
        QCOMPARE(Server().Count("/page"), 1);
    }
};

QUORVEX_GUI_TEST_MAIN(TestUntrustedPage)
#include "tst_untrustedpage.moc"
