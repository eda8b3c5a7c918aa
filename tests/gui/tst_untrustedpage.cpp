// Pages are the program's untrusted input. Whatever a page does, the program's own commands
// (refresh, the closes, quit) go through, no wait of the program's hangs on it, and the
// tabs it can open stay few. Seen as the user and the room server see it: the tabs in the
// strip, the requests that arrive, the balloon.

#include "app/program.h"
#include "app/tabs/manage.h"
#include "app/window/statusarea.h"
#include "app/window/tabcommands.h"
#include "app/window/traywiring.h"
#include "formtest.h"
#include "pageinput.h"
#include "platform/browser.h"
#include "platform/profiles.h"
#include "platform/tray.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWebEnginePage>
#include <functional>
#include <memory>

namespace {

const QByteArray LeavePath = "/leave";
const QByteArray PopupPath = "/popup";
const QByteArray OpenerPath = "/opener";
const QByteArray SelfPath = "/self";

// A page that asks before it is left once the user has used it, with a field to type into
// and a link to "/room".
// hang() sets its title, then runs a script that never ends.
QByteArray LeavePage()
{
    return "<html><head><title>Leave</title></head><body>"
           "<input id=\"say\"><a id=\"go\" href=\"/room\">go</a>"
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

// A page that asks for count windows in one go and shows in its title how many it got;
// on load, or when openMany() is called.
QByteArray OpenerPage(bool onLoad, int count)
{
    const QByteArray open = "function openMany() {"
                            "  var n = 0;"
                            "  for (var i = 0; i < " +
                            QByteArray::number(count) +
                            "; i++) if (window.open('/popup?' + i)) n++;"
                            "  document.title = 'opened ' + n;"
                            "}";
    return "<html><head><title>Opener</title></head><body>opener<script>" + open +
           (onLoad ? "openMany();" : "") + "</script></body></html>";
}

QByteArray Titled(const QByteArray& title)
{
    return "<html><head><title>" + title + "</title></head><body>" + title + "</body></html>";
}

TEmbeddedWB* BrowserOf(QWidget* tab)
{
    const auto* sheet = qobject_cast<const TTab*>(tab);
    return sheet ? sheet->Browser() : nullptr;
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
void DoublePress(TMainWindow* form, QWidget* tab)
{
    QTabBar* bar = form->MainPageCtrl()->tabBar();
    const QPoint at = bar->tabRect(form->MainPageCtrl()->indexOf(tab)).center();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, at);
}

// The command under test, given the window and the tab that the page is in.
using TCommand = std::function<void(TMainWindow*, QWidget*)>;
// Opens a page on the server and gives its browser.
using TOpenPage = std::function<TEmbeddedWB*(TMainWindow*, const TRoomServer&)>;

} // namespace

Q_DECLARE_METATYPE(TCommand)
Q_DECLARE_METATYPE(TOpenPage)

// Takes the addresses the engine hands to the desktop, so that nothing outside starts.
class TDesktopSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Urls;
public slots:
    void Open(const QUrl& url) { Urls.append(url); }
};

class TestUntrustedPage : public TFormTest {
    Q_OBJECT

private:
    TDesktopSink FDesktop;

    TRoomServer& Server() const { return FFixture->Server; }

    void MakeForm()
    {
        QVERIFY(FFixture->WriteIni({"[system]", "tray=0", "[username]", "user=", "[room]",
                                    "房间=" + QString::fromLatin1(Server().Url(LeavePath))}));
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

    // A click in the page of tab, the active tab, that opens a copy of the page; the copy's
    // tab once its page has loaded, or nullptr when no window came of the click (the status
    // bar then says why).
    QWidget* OpenCopy(QWidget* tab)
    {
        FForm->StatusArea()->Bar()->clearMessage();
        const int count = Strip()->count();
        if (Strip()->currentWidget() != tab ||
            !PageInput::Click(
                BrowserOf(tab),
                QStringLiteral("window.open('%1');").arg(QString::fromLatin1(SelfPath))))
            return nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    return Strip()->count() > count ||
                           !FForm->StatusArea()->Bar()->currentMessage().isEmpty();
                },
                20000) ||
            Strip()->count() == count)
            return nullptr;
        QWidget* copy = Strip()->currentWidget();
        TEmbeddedWB* browser = BrowserOf(copy);
        if (copy == tab || !browser ||
            !QTest::qWaitFor([&] { return browser->title() == QStringLiteral("Self"); }, 20000))
            return nullptr;
        return copy;
    }

    // Nothing of the page's reached the tray.
    bool NoBalloon() const
    {
        return FForm->TrayWiring()->Tray()->BalloonText().isEmpty() &&
               (!FForm->TrayWiring()->Tray()->BalloonPopup() ||
                !FForm->TrayWiring()->Tray()->BalloonPopup()->isVisible());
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
        BeginFixture();
        Server().SetPage(LeavePath, LeavePage());
        Server().SetPage(PopupPath, Titled("Popup"));
        Server().SetPage("/room", Titled("Room"));
    }

    void cleanup() { EndFixture(); }

    // A page that the user has typed into asks before it is left. The program's own
    // commands leave it all the same, and the engine's question shows nowhere.
    void LeavePageHoldsNoCommand_data()
    {
        QTest::addColumn<bool>("room"); // a room tab, else a web tab
        QTest::addColumn<TCommand>("command");
        QTest::addColumn<QByteArray>("again"); // the method that reaches the page again,
                                               // or empty when the tab must go
        QTest::newRow("F5 on a room tab")
            << true << TCommand([](TMainWindow* form, QWidget*) { PressF5(form); })
            << QByteArray("POST");
        QTest::newRow("刷新 on a web tab") << false << TCommand([](TMainWindow* form, QWidget*) {
            form->TabCommands()->RefreshClick();
        }) << QByteArray("GET");
        QTest::newRow("double press") << true << TCommand(DoublePress) << QByteArray();
        QTest::newRow("关闭") << true << TCommand([](TMainWindow* form, QWidget*) {
            form->TabCommands()->CloseClick();
        }) << QByteArray();
        QTest::newRow("关闭所有") << false << TCommand([](TMainWindow* form, QWidget*) {
            form->TabCommands()->CloseAllClick();
        }) << QByteArray();
        QTest::newRow("关闭其它") << true << TCommand([](TMainWindow* form, QWidget*) {
            form->Manage()->OpenUrl(QByteArray());
            form->TabCommands()->CloseOthersClick();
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

    // The page's own link, once the user has typed into a page that asks before it is
    // left: the page stays at once and the tab asks, in a bar over the page, one however
    // often the page asks. "离开" goes where the link pointed, "留下" keeps the page.
    void LeavePageAsksInTheTab_data()
    {
        QTest::addColumn<bool>("leave");
        QTest::newRow("离开") << true;
        QTest::newRow("留下") << false;
    }
    void LeavePageAsksInTheTab()
    {
        QFETCH(bool, leave);
        MakeForm();
        auto* tab = qobject_cast<TTab*>(OpenRoom("room", LeavePath, QStringLiteral("Leave")));
        QVERIFY(tab);
        TEmbeddedWB* browser = tab->Browser();
        QVERIFY(PageInput::TypeInto(browser, QStringLiteral("say")));
        const QString follow = QStringLiteral("document.getElementById('go').click();");
        QSignalSpy asked(browser, &TEmbeddedWB::LeaveAsked);

        for (int i = 1; i <= 2; ++i) {
            QVERIFY(PageInput::Click(browser, follow));
            QTRY_COMPARE(asked.count(), i);
            QVERIFY(tab->LeaveBar());
            QVERIFY(tab->LeaveBar()->isVisible());
        }
        QCOMPARE(tab->findChildren<QFrame*>(QStringLiteral("LeaveBar")).size(), 1);
        const auto* text = tab->LeaveBar()->findChild<QLabel*>();
        QVERIFY(text);
        QCOMPARE(text->text(),
                 QStringLiteral("这个页面询问您是否要离开：您输入的内容可能不会保存。"));
        // Over the page, which stays as the user left it.
        QTRY_VERIFY(tab->LeaveBar()->geometry().bottom() < browser->geometry().top());
        // One row above the page; the page keeps the rest of the tab.
        QVERIFY(tab->LeaveBar()->height() <= tab->LeaveBar()->sizeHint().height());
        QVERIFY(browser->height() >= tab->height() - 2 * tab->LeaveBar()->sizeHint().height());
        QCOMPARE(Server().Count("/room"), 0);
        QCOMPARE(browser->title(), QStringLiteral("Leave"));
        QVERIFY(!PageInput::Run(browser, QStringLiteral("document.getElementById('say').value"))
                     .toString()
                     .isEmpty());

        auto* button = tab->LeaveBar()->findChild<QPushButton*>(
            leave ? QStringLiteral("LeaveButton") : QStringLiteral("StayButton"));
        QVERIFY(button);
        QCOMPARE(button->text(), leave ? QStringLiteral("离开") : QStringLiteral("留下"));
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!tab->LeaveBar()->isVisible());
        if (leave) {
            QTRY_COMPARE(Server().Count("/room"), 1);
            QCOMPARE(Server().RequestsTo("/room").first().Method, QByteArray("GET"));
            QTRY_COMPARE(browser->title(), QStringLiteral("Room"));
            QCOMPARE(asked.count(), 2);
        } else {
            // Still the page, which asks again at the next try.
            QCOMPARE(browser->title(), QStringLiteral("Leave"));
            QVERIFY(PageInput::Click(browser, follow));
            QTRY_COMPARE(asked.count(), 3);
            QVERIFY(tab->LeaveBar()->isVisible());
            QCOMPARE(Server().Count("/room"), 0);
        }
        QVERIFY(!tab->Notice() || !tab->Notice()->isVisible());
        QVERIFY(NoBalloon());
    }

    // Quitting never asks the page either.
    void QuitLeavesAPageThatAsks()
    {
        MakeForm();
        QWidget* tab = OpenRoom("room", LeavePath, QStringLiteral("Leave"));
        QVERIFY(tab);
        QVERIFY(PageInput::TypeInto(BrowserOf(tab), QStringLiteral("say")));
        FForm->QuitClick();
        QTRY_VERIFY(!FForm->isVisible());
        QVERIFY(NoBalloon());
    }

    // A page whose script never ends (and that asks before it is left) holds no close:
    // the close ends and the tab goes.
    void EndlessScriptHoldsNoClose_data()
    {
        QTest::addColumn<TCommand>("command");
        QTest::newRow("double press") << TCommand(DoublePress);
        QTest::newRow("关闭") << TCommand(
            [](TMainWindow* form, QWidget*) { form->TabCommands()->CloseClick(); });
        QTest::newRow("关闭所有") << TCommand(
            [](TMainWindow* form, QWidget*) { form->TabCommands()->CloseAllClick(); });
    }
    void EndlessScriptHoldsNoClose()
    {
        QFETCH(TCommand, command);
        // The close's bound is what ends the wait on such a page: not waited out in full.
        const int bound = TManage::CloseBoundMs();
        const auto restore = qScopeGuard([bound] { TManage::SetCloseBoundMs(bound); });
        TManage::SetCloseBoundMs(300);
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

    // A move to a mark on the page shown ends at once: no page loads.
    void OpenToAMarkOnThePage()
    {
        Server().SetPage("/page", Titled("Page"));
        QWidget window;
        window.resize(400, 300);
        auto* browser = new TEmbeddedWB(TestProgram().Profiles(), &window);
        browser->resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(PageInput::Open(browser, QString::fromLatin1(Server().Url("/page"))));
        QCOMPARE(browser->title(), QStringLiteral("Page"));

        QVERIFY(PageInput::Open(browser, QString::fromLatin1(Server().Url("/page#mark")), 30000));
        QTRY_COMPARE(browser->url().fragment(), QStringLiteral("mark"));
        QCOMPARE(Server().Count("/page"), 1);
    }

    // A page gets no window without the user's click or key, however often it asks.
    void WindowWithoutGestureIsRefused_data()
    {
        QTest::addColumn<bool>("homePage");
        QTest::addColumn<TOpenPage>("open");
        QTest::newRow("room tab") << false
                                  << TOpenPage([](TMainWindow* form, const TRoomServer& server) {
                                         form->Manage()->OpenRoom("room", server.Url(OpenerPath),
                                                                  "user", "pw");
                                         return ::BrowserOf(form->MainPageCtrl()->currentWidget());
                                     });
        QTest::newRow("web tab") << false
                                 << TOpenPage([](TMainWindow* form, const TRoomServer& server) {
                                        return form->Manage()->OpenUrl(server.Url(OpenerPath));
                                    });
        QTest::newRow("home page")
            << true
            << TOpenPage([](TMainWindow* form, const TRoomServer&) { return form->HomeBrowser(); });
    }
    void WindowWithoutGestureIsRefused()
    {
        QFETCH(bool, homePage);
        QFETCH(TOpenPage, open);
        Server().SetPage(OpenerPath, OpenerPage(true, 20));
        if (homePage) {
            // The home page's login script is a page's script like any other.
            TRoomServer::TPage script;
            script.ContentType = "application/javascript";
            script.Body = OpenerPage(true, 20);
            script.Body = script.Body.mid(script.Body.indexOf("function openMany"));
            script.Body.truncate(script.Body.indexOf("</script>"));
            Server().SetPage("/lab/quorvex2009/login.js", script);
        }
        MakeForm();
        const int tabs = Strip()->count() + (homePage ? 0 : 1);
        TEmbeddedWB* browser = open(FForm, Server());
        QVERIFY(browser);
        // Each window.open is decided before the script goes on: by the title, all are.
        QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("opened 0"), 20000);
        QCOMPARE(Strip()->count(), tabs);
        QCOMPARE(Server().Count(PopupPath), 0);
    }

    // One click lets a page open a window, but not a run of them.
    void OneGestureOpensFewWindows()
    {
        Server().SetPage(OpenerPath, OpenerPage(false, 20));
        MakeForm();
        QWidget* room = OpenRoom("room", OpenerPath, QStringLiteral("Opener"));
        QVERIFY(room);
        TEmbeddedWB* browser = BrowserOf(room);
        QVERIFY(PageInput::Click(browser, QStringLiteral("openMany();")));
        QTRY_VERIFY(browser->title().startsWith(QStringLiteral("opened ")));
        const int opened = browser->title().mid(7).toInt();
        QVERIFY2(opened >= 1 && opened <= TEmbeddedWB::MaxWindowBurst,
                 qPrintable(browser->title()));
        QCOMPARE(Strip()->count(), 2 + opened);
        QTRY_COMPARE(Server().Count(PopupPath), opened);
    }

    // Clicks that come fast, each turned into a window by the page: past a handful within
    // the burst's span, the page gets none.
    void BurstOfWindowsIsCut()
    {
        Server().SetPage(OpenerPath, Titled("Opener"));
        QWidget window;
        window.resize(400, 300);
        QWidget hold; // the new windows' browsers, never shown
        auto* opener = new TEmbeddedWB(TestProgram().Profiles(), &window);
        opener->resize(400, 300);
        int opened = 0;
        opener->SetNewWindow([&](TEmbeddedWB*) {
            ++opened;
            return new TEmbeddedWB(TestProgram().Profiles(), &hold);
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(PageInput::Open(opener, QString::fromLatin1(Server().Url(OpenerPath))));
        QCOMPARE(opener->title(), QStringLiteral("Opener"));

        // Once the page takes clicks, it opens a window on each one, the first among them.
        QElapsedTimer clock;
        clock.start();
        QVERIFY(PageInput::Click(opener, QStringLiteral(R"JS(
var clicks = 0;
document.addEventListener('click', function () {
  window.open('/popup');
  document.title = 'clicks ' + (++clicks);
});
)JS")));
        QWidget* input = opener->focusProxy();
        const int clicks = 3 * TEmbeddedWB::MaxWindowBurst;
        for (int i = 1; i < clicks; ++i)
            QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, input->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(opener->title(), QStringLiteral("clicks %1").arg(clicks), 20000);
        const qint64 spans = 1 + clock.elapsed() / TEmbeddedWB::WindowBurstMs;

        QVERIFY2(opened >= TEmbeddedWB::MaxWindowBurst, qPrintable(QString::number(opened)));
        // However slowly the clicks came, no span let more through.
        QVERIFY2(opened <= TEmbeddedWB::MaxWindowBurst * spans,
                 qPrintable(QStringLiteral("%1 in %2 ms").arg(opened).arg(clock.elapsed())));
    }

    // A page that opens a copy of itself on each click, in each copy in turn: the copies
    // share the allowance of the tab that began it, and the refusal shows in the status bar.
    void FamilySharesOneBurst()
    {
        // A span long enough for the whole chain however slow the machine.
        const int burst = 3;
        TEmbeddedWB::SetWindowBurstForTesting(burst, 600000);
        const auto restore = qScopeGuard([] {
            TEmbeddedWB::SetWindowBurstForTesting(TEmbeddedWB::MaxWindowBurst,
                                                  TEmbeddedWB::WindowBurstMs);
        });
        Server().SetPage(SelfPath, Titled("Self"));
        MakeForm();
        QWidget* room = OpenRoom("room", SelfPath, QStringLiteral("Self"));
        QVERIFY(room);
        QWidget* last = room;
        for (int i = 0; i < burst; ++i) {
            last = OpenCopy(last);
            QVERIFY2(last, qPrintable(QString::number(i)));
        }
        QCOMPARE(Strip()->count(), 2 + burst);
        // Each copy is a window of the family: its click is refused too.
        QVERIFY(!OpenCopy(last));
        QCOMPARE(Strip()->count(), 2 + burst);
        QCOMPARE(FForm->StatusArea()->Bar()->currentMessage(),
                 QStringLiteral("已阻止页面打开新窗口：这个页面和它打开的窗口在 600 秒内已打开了 "
                                "%1 个窗口，请稍后再试。")
                     .arg(burst));
        QCOMPARE(Server().Count(SelfPath), 1 + burst);
    }

    // However slowly the copies come, a family holds so many windows at once; once one of
    // them is closed, the family may open one again.
    void FamilyHoldsFewWindows()
    {
        // No burst limit: only the bound holds.
        TEmbeddedWB::SetWindowBurstForTesting(1000, TEmbeddedWB::WindowBurstMs);
        const auto restore = qScopeGuard([] {
            TEmbeddedWB::SetWindowBurstForTesting(TEmbeddedWB::MaxWindowBurst,
                                                  TEmbeddedWB::WindowBurstMs);
        });
        Server().SetPage(SelfPath, Titled("Self"));
        MakeForm();
        QWidget* room = OpenRoom("room", SelfPath, QStringLiteral("Self"));
        QVERIFY(room);
        QList<QPointer<QWidget>> copies;
        QWidget* last = room;
        for (int i = 0; i < TEmbeddedWB::MaxFamilyWindows; ++i) {
            last = OpenCopy(last);
            QVERIFY2(last, qPrintable(QString::number(i)));
            copies.append(last);
        }
        QCOMPARE(Strip()->count(), 2 + TEmbeddedWB::MaxFamilyWindows);
        const QString refused =
            QStringLiteral("已阻止页面打开新窗口：这个页面和它打开的窗口已有 %1 个窗口开着，"
                           "请先关闭一些。")
                .arg(TEmbeddedWB::MaxFamilyWindows);
        // Neither the newest copy nor the tab that began it gets another.
        QVERIFY(!OpenCopy(last));
        QCOMPARE(FForm->StatusArea()->Bar()->currentMessage(), refused);
        FForm->StatusArea()->Bar()->clearMessage();
        Strip()->setCurrentWidget(room);
        QVERIFY(!OpenCopy(room));
        QCOMPARE(FForm->StatusArea()->Bar()->currentMessage(), refused);
        QCOMPARE(Strip()->count(), 2 + TEmbeddedWB::MaxFamilyWindows);

        // One copy closed, one may come.
        FForm->Manage()->ClosePage(copies.at(3));
        QTRY_VERIFY(!copies.at(3));
        Strip()->setCurrentWidget(last);
        QWidget* again = OpenCopy(last);
        QVERIFY(again);
        QCOMPARE(Strip()->count(), 2 + TEmbeddedWB::MaxFamilyWindows);
        QVERIFY(!OpenCopy(again));
    }

    // The close loops close the tabs there were when they began, and end when those are
    // gone, however many tabs arrive meanwhile; those stay.
    void CloseLoopEndsWhileTabsArrive_data()
    {
        QTest::addColumn<TCommand>("command");
        QTest::addColumn<bool>("keepSecond"); // the second tab is kept: close others on it
        QTest::newRow("关闭所有") << TCommand([](TMainWindow* form, QWidget*) {
            form->TabCommands()->CloseAllClick();
        }) << false;
        QTest::newRow("关闭其它") << TCommand([](TMainWindow* form, QWidget*) {
            form->TabCommands()->CloseOthersClick();
        }) << true;
    }
    void CloseLoopEndsWhileTabsArrive()
    {
        QFETCH(TCommand, command);
        QFETCH(bool, keepSecond);
        MakeForm();
        QList<QPointer<QWidget>> rooms;
        for (const char* name : {"A", "B", "C"}) {
            rooms.append(OpenRoom(name, "/room", QStringLiteral("Room")));
            QVERIFY(rooms.last());
        }
        if (keepSecond)
            Strip()->setCurrentWidget(rooms.at(1));

        // New windows as the engine hands them in, while the command runs.
        int arrived = 0;
        QTimer arrivals;
        arrivals.setInterval(1);
        connect(&arrivals, &QTimer::timeout, this, [&] {
            if (arrived < 6 && FForm->Manage()->DoNewWindow2(FForm->HomeBrowser()))
                ++arrived;
        });
        arrivals.start();
        TRescue rescue(Strip());
        command(FForm, Strip()->currentWidget());
        // They keep coming while the close waits for the pages to be left.
        QTRY_VERIFY(!FForm->Manage()->ClosesPending());
        arrivals.stop();

        QVERIFY(!rescue.Fired);
        QVERIFY(arrived > 0);
        for (int i = 0; i < rooms.size(); ++i)
            QCOMPARE(bool(rooms.at(i)), keepSecond && i == 1);
        QCOMPARE(Strip()->count(), 1 + (keepSecond ? 1 : 0) + arrived);
    }
};

QUORVEX_GUI_TEST_MAIN(TestUntrustedPage)
#include "tst_untrustedpage.moc"
