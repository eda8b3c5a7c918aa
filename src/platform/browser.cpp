#include "platform/browser.h"

#include "core/paths.h"
#include "platform/downloads.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMenu>
#include <QPointer>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace {

bool ApplicationQuitting = false;

// The page of a TEmbeddedWB: script message boxes and new windows go to the browser's
// events instead of the engine's own dialogs and windows.
class TWebPage : public QWebEnginePage {
public:
    TWebPage(QWebEngineProfile* profile, TEmbeddedWB* browser)
        : QWebEnginePage(profile, browser)
        , FBrowser(browser)
    {
    }

protected:
    // The script waits for these answers, so they come at once and the browser's event
    // follows from the event loop: whatever the handler does, the page never stalls.
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override
    {
        Deliver(securityOrigin, msg);
    }
    // Nobody sees the question, so nothing is agreed to on the user's behalf.
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override
    {
        Deliver(securityOrigin, msg);
        return false;
    }
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString&,
                          QString*) override
    {
        Deliver(securityOrigin, msg);
        return false;
    }

    QWebEnginePage* createWindow(WebWindowType) override
    {
        if (!FBrowser->OnNewWindow2)
            return nullptr;
        TEmbeddedWB* target = FBrowser->OnNewWindow2(FBrowser);
        return target ? target->page() : nullptr;
    }

private:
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
};

QUrl ToUrl(const QString& url)
{
    return QUrl::fromUserInput(url);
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

TEmbeddedWB::TEmbeddedWB(QWidget* parent)
    : QWebEngineView(parent)
{
    auto* page = new TWebPage(SharedProfile(), this);
    setPage(page);

    // The common set-up of the program's browsers, in the engine's terms. Scripts run,
    // may open windows (they become tabs) and go on after an error, which is the
    // engine's way anyway. The old component's keyboard hook (Enter reaching the page),
    // its start-up step and its masking of floating-point exceptions have no counterpart:
    // the view takes its keys like any widget, and pages run in their own processes.
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);

    connect(page, &QWebEnginePage::titleChanged, this,
            [this](const QString& title) { emit TitleChange(this, title); });
}

TEmbeddedWB::~TEmbeddedWB()
{
    // The page goes first, while the view it renders into still exists.
    delete page();
}

QWebEngineProfile* TEmbeddedWB::SharedProfile()
{
    static QWebEngineProfile* profile = nullptr;
    if (!profile) {
        // One profile for every browser, so cookies last like a browser's and a page can
        // take in another tab's new window (the engine demands the same profile for it).
        profile = new QWebEngineProfile(QStringLiteral("quorvex"), QCoreApplication::instance());
        const QString dir = Paths::UserDataDir() + QStringLiteral("profile");
        profile->setPersistentStoragePath(dir);
        profile->setCachePath(dir + QStringLiteral("/cache"));
        // Chat pages that name no character set are Chinese ones.
        profile->settings()->setDefaultTextEncoding(QStringLiteral("GBK"));
        TDownloads::Watch(profile);
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         [] { ApplicationQuitting = true; });
    }
    return profile;
}

void TEmbeddedWB::Navigate(const QString& url)
{
    load(ToUrl(url));
}

void TEmbeddedWB::Navigate(const QString& url, const QByteArray& postData,
                           const QByteArray& headers)
{
    QWebEngineHttpRequest request(ToUrl(url), QWebEngineHttpRequest::Post);
    request.setPostData(postData);
    for (const QByteArray& line : headers.split('\n')) {
        const QByteArray trimmed = line.endsWith('\r') ? line.chopped(1) : line;
        const qsizetype colon = trimmed.indexOf(':');
        if (colon <= 0)
            continue;
        request.setHeader(trimmed.left(colon).trimmed(), trimmed.mid(colon + 1).trimmed());
    }
    load(request);
}

void TEmbeddedWB::NavigateWait(const QString& url)
{
    QPointer<TEmbeddedWB> self = this;
    QWebEnginePage* current = page();
    Navigate(url);
    // An address the engine cannot load starts no load, so there would be no end to wait for.
    if (ApplicationQuitting || !self || !ToUrl(url).isValid())
        return;

    QEventLoop loop;
    // A load that the new navigation cut short may still report its end; only the end
    // of loading as such counts.
    connect(current, &QWebEnginePage::loadFinished, &loop, [&loop, current] {
        if (!current->isLoading())
            loop.quit();
    });
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
    loop.exec();
}

void TEmbeddedWB::Stop()
{
    triggerPageAction(QWebEnginePage::Stop);
}

void TEmbeddedWB::Refresh()
{
    triggerPageAction(QWebEnginePage::Reload);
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
        connect(ours, &QAction::triggered, this,
                [page = QPointer<QWebEnginePage>(page())] { TDownloads::SavePage(page); });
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
    setHtml(html, baseUrl);
}
