#include "platform/browser.h"

#include "core/cp936.h"

#include "platform/downloads.h"
#include "platform/profiles.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <memory>

namespace {

bool ApplicationQuitting = false;

// The text the engine puts to its own leave-page question, asked when a page with a
// leave-page handler that the user has used is about to be left. The engine asks it as
// a confirm of the page, in these words (translated like the engine's).
QString LeavePageQuestion()
{
    return QCoreApplication::translate("QWebEnginePage",
                                       "Are you sure you want to leave this page? Changes that "
                                       "you made may not be saved.");
}

int BurstInForce = TEmbeddedWB::MaxWindowBurst;
int BurstSpanInForce = TEmbeddedWB::WindowBurstMs;

// A steady clock for counting a page's windows.
qint64 Now()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

} // namespace

struct TEmbeddedWB::TFamily {
    QList<qint64> Opened; // when the windows of the burst so far were asked for
    int Windows = 0;      // its windows open now
};

// The page of a TEmbeddedWB: script message boxes and new windows go to the browser's
// events instead of the engine's own dialogs and windows.
class TWebPage : public QWebEnginePage {
public:
    TWebPage(QWebEngineProfile* profile, TEmbeddedWB* browser)
        : QWebEnginePage(profile, browser)
        , FBrowser(browser)
    {
        // The leave-page question comes before the load it guards starts; once a load that
        // started after the program's navigation has ended, that navigation is over. A
        // load already running when the program navigated ends with the program's own.
        connect(this, &QWebEnginePage::loadStarted, this, [this] {
            if (FOwnNavigation)
                FOwnStarted = true;
        });
        connect(this, &QWebEnginePage::loadFinished, this, [this] {
            if (FOwnStarted && !isLoading())
                FOwnNavigation = FOwnStarted = false;
        });
    }

    // The program itself has just navigated (a close, a refresh, a login): the page may
    // not keep it. The engine asks its question later, from the event loop.
    void BeginOwnNavigation()
    {
        FOwnNavigation = true;
        FOwnStarted = isLoading();
    }
    // The program closes the page: it is never kept again.
    void BeginClose() { FClosing = true; }

    QUrl Held() const { return FHeld; }
    void DropHeld() { FHeld.clear(); }

protected:
    // The script waits for these answers, so they come at once and the browser's event
    // follows from the event loop: whatever the handler does, the page never stalls.
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override
    {
        Deliver(securityOrigin, msg);
    }
    // Nobody sees the question, so nothing is agreed to on the user's behalf. The engine's
    // own leave-page question is no message of the page's: the program's own commands are
    // never held by a page, and nothing else is let through in the user's name.
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override
    {
        if (msg == LeavePageQuestion()) {
            if (FOwnNavigation || FClosing)
                return true;
            // The question may not wait for the user, and the engine tells where the page
            // was going only after it: the handler is let pass, the navigation that follows
            // is held (the page stays as it is) and the user is asked from the event loop.
            FHoldNext = true;
            return true;
        }
        Deliver(securityOrigin, msg);
        return false;
    }
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString&,
                          QString*) override
    {
        Deliver(securityOrigin, msg);
        return false;
    }

    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (!isMainFrame)
            return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
        const bool hold = FHoldNext && !FOwnNavigation && !FClosing;
        FHoldNext = false;
        if (!hold)
            return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
        // One question at a time: a page that asks again only moves the held address.
        FHeld = url;
        QPointer<TEmbeddedWB> browser = FBrowser;
        QMetaObject::invokeMethod(
            FBrowser,
            [browser] {
                if (browser)
                    emit browser->LeaveAsked(browser);
            },
            Qt::QueuedConnection);
        return false;
    }

    // The engine asks only on the user's click or key (see the set-up). Clicks can come
    // fast, and a page may turn each into a window, each window into more: past a handful
    // in a burst, or a bound open at once, the whole family gets none.
    QWebEnginePage* createWindow(WebWindowType) override
    {
        if (!FBrowser->OpensNewWindows())
            return nullptr;
        TEmbeddedWB::TFamily& family = FBrowser->OwnFamily();
        const qint64 now = Now();
        while (!family.Opened.isEmpty() && now - family.Opened.first() >= BurstSpanInForce)
            family.Opened.removeFirst();
        if (family.Opened.size() >= BurstInForce) {
            Refuse(TEmbeddedWB::TRefusal::TooFast);
            return nullptr;
        }
        if (family.Windows >= TEmbeddedWB::MaxFamilyWindows) {
            Refuse(TEmbeddedWB::TRefusal::TooMany);
            return nullptr;
        }
        family.Opened.append(now);
        TEmbeddedWB* target = FBrowser->NewWindow();
        // A browser that has a family already (one that opened windows itself, say) keeps it.
        if (target && target != FBrowser && !target->Family())
            target->JoinFamily(FBrowser->Family());
        return target ? target->page() : nullptr;
    }

private:
    void Refuse(TEmbeddedWB::TRefusal why)
    {
        QPointer<TEmbeddedWB> browser = FBrowser;
        QMetaObject::invokeMethod(
            FBrowser,
            [browser, why] {
                if (browser)
                    emit browser->WindowRefused(browser, why);
            },
            Qt::QueuedConnection);
    }

    void Deliver(const QUrl& securityOrigin, const QString& msg)
    {
        const QString caption = securityOrigin.toString();
        QPointer<TEmbeddedWB> browser = FBrowser;
        QMetaObject::invokeMethod(
            FBrowser,
            [browser, msg, caption] {
                if (browser)
                    emit browser->ShowMessage(browser, msg, caption);
            },
            Qt::QueuedConnection);
    }

    TEmbeddedWB* FBrowser;
    bool FOwnNavigation = false;
    bool FOwnStarted = false;
    bool FClosing = false;
    bool FHoldNext = false; // the page's leave-page handler has just been let pass
    QUrl FHeld;
};

namespace {

void BeginOwnNavigation(TEmbeddedWB* browser)
{
    if (auto* page = dynamic_cast<TWebPage*>(browser->page()))
        page->BeginOwnNavigation();
}

QUrl ToUrl(const QString& url)
{
    return QUrl::fromUserInput(url);
}

// The engine runs a script address in the page shown and moves to a mark of the page
// shown within it; neither loads a page, so neither reports the end of one.
bool LoadsNoPage(const QUrl& url, const QUrl& shown)
{
    if (url.scheme() == QLatin1String("javascript"))
        return true;
    return url.hasFragment() && !shown.isEmpty() &&
           url.adjusted(QUrl::RemoveFragment) == shown.adjusted(QUrl::RemoveFragment);
}

// Leaves no separator first, last or next to another.
void TidySeparators(QMenu* menu)
{
    QAction* previous = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() && (!previous || previous->isSeparator()))
            menu->removeAction(action);
        else
            previous = action;
    }
    if (previous && previous->isSeparator())
        menu->removeAction(previous);
}

} // namespace

TEmbeddedWB::TEmbeddedWB(TProfiles& profiles, QWidget* parent, QWebEngineProfile* profile)
    : QWebEngineView(parent)
    , FProfiles(profiles)
{
    static const bool quitWatched = [] {
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         [] { ApplicationQuitting = true; });
        return true;
    }();
    Q_UNUSED(quitWatched);

    auto* page = new TWebPage(profile ? profile : profiles.Shared(), this);
    profiles.Track(page);
    setPage(page);

    // The common set-up of the program's browsers, in the engine's terms. Scripts run,
    // may open windows on the user's click or key (they become tabs) and go on after an
    // error, which is the engine's way anyway. The old component's keyboard hook (Enter
    // reaching the page), its start-up step and its masking of floating-point exceptions
    // have no counterpart: the view takes its keys like any widget, and pages run in their
    // own processes.
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    // A window only on the user's click or key: a page's script alone could open tabs
    // without end.
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);

    connect(page, &QWebEnginePage::titleChanged, this,
            [this](const QString& title) { emit TitleChange(this, title); });
}

TEmbeddedWB::~TEmbeddedWB()
{
    // The page goes first, while the view it renders into still exists.
    delete page();
    if (FFamilyWindow)
        --FFamily->Windows;
}

TEmbeddedWB::TFamily& TEmbeddedWB::OwnFamily()
{
    if (!FFamily)
        FFamily = std::make_shared<TFamily>();
    return *FFamily;
}

void TEmbeddedWB::JoinFamily(const std::shared_ptr<TFamily>& family)
{
    FFamily = family;
    FFamilyWindow = true;
    ++FFamily->Windows;
}

void TEmbeddedWB::SetWindowBurstForTesting(int max, int spanMs)
{
    BurstInForce = max;
    BurstSpanInForce = spanMs;
}

int TEmbeddedWB::WindowBurst()
{
    return BurstInForce;
}

int TEmbeddedWB::WindowBurstSpanMs()
{
    return BurstSpanInForce;
}

void TEmbeddedWB::SetNewWindow(TNewWindow newWindow)
{
    FNewWindow = std::move(newWindow);
}

TEmbeddedWB* TEmbeddedWB::NewWindow()
{
    return FNewWindow ? FNewWindow(this) : nullptr;
}

void TEmbeddedWB::Navigate(const QString& url)
{
    load(ToUrl(url));
    BeginOwnNavigation(this);
}

void TEmbeddedWB::Navigate(const TPostRequest& request)
{
    QWebEngineHttpRequest post(request.Address, QWebEngineHttpRequest::Post);
    post.setPostData(request.Body);
    for (const auto& [name, value] : request.Headers)
        post.setHeader(name, value);
    load(post);
    BeginOwnNavigation(this);
}

void TEmbeddedWB::Open(const QString& url)
{
    QWebEnginePage* current = page();
    const QUrl target = ToUrl(url);
    const bool loadsPage = target.isValid() && !LoadsNoPage(target, current->url());
    Navigate(url);
    if (!loadsPage) {
        QMetaObject::invokeMethod(
            this, [this] { emit NavigationEnded(); }, Qt::QueuedConnection);
        return;
    }

    // The engine reports the start of a load and its end (complete, failed, stopped, or
    // taken over by a later navigation and ended) from the event loop. An end reported
    // before this navigation's load started belongs to an earlier one; a load running
    // already has become this one.
    auto* watch = new QObject(this);
    auto started = std::make_shared<bool>(current->isLoading());
    connect(current, &QWebEnginePage::loadStarted, watch, [started] { *started = true; });
    connect(current, &QWebEnginePage::loadFinished, watch, [this, watch, started, current] {
        if (!*started || current->isLoading())
            return;
        disconnect(current, nullptr, watch, nullptr);
        watch->deleteLater();
        emit NavigationEnded();
    });
}

void TEmbeddedWB::Leave()
{
    if (FLeaving)
        return;
    FLeaving = true;
    // The engine closes a page in steps, each answered from the event loop: the leave-page
    // handler runs, then the unload handlers, and the page then asks for its window to
    // close. A page whose process has gone has nothing left to run; a page without
    // handlers is closed without asking its process at all.
    QWebEnginePage* current = page();
    connect(current, &QWebEnginePage::windowCloseRequested, this, &TEmbeddedWB::TellLeft);
    connect(current, &QWebEnginePage::renderProcessTerminated, this, &TEmbeddedWB::TellLeft);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            &TEmbeddedWB::TellLeft);
    if (auto* own = dynamic_cast<TWebPage*>(current))
        own->BeginClose();
    current->triggerAction(QWebEnginePage::RequestClose);
    if (ApplicationQuitting)
        TellLeft();
}

void TEmbeddedWB::TellLeft()
{
    if (FLeft)
        return;
    FLeft = true;
    emit Left();
}

void TEmbeddedWB::Stop()
{
    triggerPageAction(QWebEnginePage::Stop);
}

void TEmbeddedWB::Refresh()
{
    triggerPageAction(QWebEnginePage::Reload);
    BeginOwnNavigation(this);
}

QUrl TEmbeddedWB::HeldAddress() const
{
    const auto* own = dynamic_cast<const TWebPage*>(page());
    return own ? own->Held() : QUrl();
}

void TEmbeddedWB::LeaveHeld()
{
    const QUrl target = HeldAddress();
    DropHeld();
    if (target.isEmpty())
        return;
    load(target);
    BeginOwnNavigation(this);
}

void TEmbeddedWB::DropHeld()
{
    if (auto* own = dynamic_cast<TWebPage*>(page()))
        own->DropHeld();
}

void TEmbeddedWB::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    // A step back or forward with no page there would do nothing.
    for (const QWebEnginePage::WebAction step : {QWebEnginePage::Back, QWebEnginePage::Forward}) {
        QAction* action = pageAction(step);
        if (!action->isEnabled())
            menu->removeAction(action);
    }
    // "Save page" asks where first, then saves; the engine's own would ask afterwards.
    QAction* save = pageAction(QWebEnginePage::SavePage);
    if (menu->actions().contains(save)) {
        auto* ours = new QAction(save->icon(), save->text(), menu);
        ours->setObjectName(QStringLiteral("SavePage"));
        connect(ours, &QAction::triggered, this, [this, page = QPointer<QWebEnginePage>(page())] {
            FProfiles.Downloads().SavePage(page);
        });
        menu->insertAction(save, ours);
        menu->removeAction(save);
    }
    emit ContextMenu(this, menu);
    TidySeparators(menu);
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(event->globalPos());
}

void TEmbeddedWB::LoadHTML(const QString& html, const QUrl& baseUrl)
{
    // The program's pages declare gb2312, as the rooms' pages do, and are taken in as such.
    setContent(Cp936::Encode(html), QStringLiteral("text/html;charset=gb2312"), baseUrl);
}
