#include "app/manage.h"

#include "app/pagemenu.h"
#include "app/tabwatch.h"
#include "app/unread.h"
#include "app/webnotify.h"
#include "core/cp936.h"
#include "core/loginform.h"
#include "platform/browser.h"
#include "platform/profiles.h"

#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>

namespace {

QByteArray Spaces(int n)
{
    return QByteArray(n, ' ');
}

const QByteArray LoadingCaption = QByteArrayLiteral("Loading...") + Spaces(2);

// How long a close waits for its pages to be left. A page whose process hangs (an endless
// script) never is, and must not hold the close.
constexpr int CloseWaitMs = 2000;

} // namespace

TManage::TManage(QTabWidget* pageControl, TCoolTrayIcon* tray)
    : FPageControl(pageControl)
    , FTray(tray)
    , FUnread(new TUnreadMarks(pageControl, tray))
{
}

TTabSheet* TManage::NewPage(TTabKind kind)
{
    auto* tab = new TTabSheet(kind);
    // The watch comes with the tab, so whoever follows the active tab finds it at once.
    new TTabWatch(tab);
    FPageControl->addTab(tab, tab->Picture(), QString());
    FPageControl->setCurrentWidget(tab);
    return tab;
}

void TManage::SetCaption(QWidget* tab, const QByteArray& caption)
{
    if (!FPageControl)
        return;
    const int index = FPageControl->indexOf(tab);
    if (index >= 0)
        FPageControl->setTabText(index, Cp936::Decode(caption));
}

void TManage::SetLoadMark(TTabSheet* tab)
{
    // A tab that is being torn down keeps its picture while its page is left.
    if (!FPageControl || FClosing.contains(tab))
        return;
    const int index = FPageControl->indexOf(tab);
    const TTabWatch* watch = TTabWatch::Of(tab);
    if (index < 0 || !watch)
        return;
    // Setting a mark lays the strip out and draws it again even when the mark is the same,
    // so only a change is made: the progress of a load leaves the mark as it is.
    const QIcon icon = watch->IsLoading() ? TTabWatch::BusyIcon() : tab->Picture();
    if (FPageControl->tabIcon(index).cacheKey() != icon.cacheKey())
        FPageControl->setTabIcon(index, icon);
}

void TManage::SetUpBrowser(TEmbeddedWB* browser, TTabSheet* tab)
{
    tab->SetBrowser(browser);
    if (TTabWatch* watch = TTabWatch::Of(tab)) {
        watch->Watch(browser);
        QObject::connect(watch, &TTabWatch::LoadChanged, &FEvents,
                         [this, tab] { SetLoadMark(tab); });
        // Trying again is the tab's refresh: a room posts its login again.
        QObject::connect(watch, &TTabWatch::RetryRequested, &FEvents,
                         [this, tab] { RefreshPage(tab); });
    }
    QObject::connect(browser, &TEmbeddedWB::ShowMessage, &FEvents,
                     [this](TEmbeddedWB* sender, const QString& text, const QString& caption) {
                         DoShowMessage(sender, text, caption);
                     });
    // The new-window event answers with a browser, so it stays a callback; it asks the
    // manager only while the manager lives.
    browser->OnNewWindow2 = [this, alive = QPointer<QObject>(&FEvents)](TEmbeddedWB* sender) {
        return alive ? DoNewWindow2(sender) : nullptr;
    };
    if (tab->Kind() == TTabKind::Web)
        QObject::connect(
            browser, &TEmbeddedWB::TitleChange, &FEvents,
            [this](TEmbeddedWB* sender, const QString& title) { DoTitleChange(sender, title); });

    // Something new on a page in the background marks its tab; a tab on its way out
    // (its page being left) is no news.
    const auto mark = [this, tab] {
        if (FUnread && !FClosing.contains(tab))
            FUnread->Mark(tab);
    };
    QObject::connect(browser, &TEmbeddedWB::TitleChange, &FEvents, mark);
    QObject::connect(browser, &TEmbeddedWB::ShowMessage, &FEvents, mark);

    // Notifications only from a room's own origin: every page of a login's profile (the
    // room and the windows it opens) is answered alike, since the engine keeps an answer
    // for the whole profile; the shared profile's pages never may.
    WebNotify::AnswerPermissions(browser, Profiles::Site(browser->page()->profile()));

    const std::optional<TLogin> login = tab->Login();

    if (login) {
        const QUrl roomUrl = QUrl::fromUserInput(Cp936::Decode(login->RoomUrl));
        QObject::connect(
            browser, &TEmbeddedWB::ContextMenu, &FEvents,
            [this, roomUrl, alive = QPointer<QWidget>(tab)](TEmbeddedWB* sender, QMenu* menu) {
                // The menu may outlive the manager (it closes on its own).
                QPointer<QObject> manager = &FEvents;
                PageMenu::TrimRoom(menu, sender, roomUrl, [this, manager, alive] {
                    if (manager && alive)
                        RefreshPage(alive);
                });
            });
    }
}

void TManage::OpenRoom(const QByteArray& roomName, const QByteArray& roomUrl,
                       const QByteArray& userName, const QByteArray& password)
{
    TTabSheet* tab = NewPage(TTabKind::Room);
    SetCaption(tab, roomName + Spaces(5));
    tab->SetLogin({roomName, roomUrl, userName, password});

    // Each user keeps a session of its own on each site, apart from every other login's.
    QWebEngineProfile* profile = Profiles::ForLogin(Cp936::Decode(roomUrl), userName);
    WebNotify::Present(profile, [this, profile, alive = QPointer<QObject>(&FEvents)](
                                    const QUrl& origin, const QString& text) {
        if (alive)
            ShowNotification(profile, origin, text);
    });
    auto* browser = new TEmbeddedWB(tab, profile);
    SetUpBrowser(browser, tab);
    if (TTabWatch* watch = TTabWatch::Of(tab))
        watch->LoadAsked();
    PostLogin(browser, roomUrl, userName, password);
}

TEmbeddedWB* TManage::OpenUrl(const QByteArray& url, QWebEngineProfile* profile)
{
    TTabSheet* tab = NewPage(TTabKind::Web);
    SetCaption(tab, LoadingCaption);

    QPointer<TEmbeddedWB> browser;
    try {
        browser = new TEmbeddedWB(tab, profile);
        SetUpBrowser(browser, tab);
        if (!url.isEmpty()) {
            browser->NavigateWait(Cp936::Decode(url));
            // An address that shows no page (a script or mail address, a scheme nobody
            // handles) brings no title: the tab is named by its address, as an untitled
            // page would be, rather than loading for ever.
            const int index = browser && FPageControl ? FPageControl->indexOf(tab) : -1;
            if (index >= 0 && Cp936::Encode(FPageControl->tabText(index)) == LoadingCaption)
                DoTitleChange(browser, Cp936::Decode(url));
        }
    } catch (...) {
    }
    return browser;
}

void TManage::ClosePage(QWidget* page)
{
    ClosePages({page});
}

void TManage::ClosePages(const QList<QWidget*>& pages)
{
    if (!FPageControl)
        return;
    // The wait below lets further commands in, a close of these same tabs among them.
    QList<QWidget*> taken;
    QList<QPointer<TTabSheet>> tabs;
    for (QWidget* page : pages) {
        TTabSheet* tab = TTabSheet::Of(page);
        if (!tab || FClosing.contains(tab) || FPageControl->indexOf(tab) < 0)
            continue;
        FClosing.insert(tab);
        taken.append(tab);
        tabs.append(tab);
    }
    if (tabs.isEmpty())
        return;

    // Each page is left as the engine leaves the page of a closing window, so that its room
    // sees it go (its unload handlers run); all of them start together and are waited for
    // together, the wait limited as one close's is.
    QList<TEmbeddedWB*> browsers;
    for (const QPointer<TTabSheet>& tab : tabs) {
        try {
            if (!tab)
                continue;
            tab->setVisible(false);
            // A page that hangs would never be left: its watch ends it.
            if (TTabWatch* watch = TTabWatch::Of(tab))
                watch->Closing();
            if (TEmbeddedWB* browser = tab->Browser()) {
                try {
                    browser->Stop();
                } catch (...) {
                }
                browsers.append(browser);
            }
        } catch (...) {
        }
    }
    try {
        TEmbeddedWB::LeaveAll(browsers, CloseWaitMs);
    } catch (...) {
    }

    // Then the tabs go one by one, with nothing let in between: each its browser first, then
    // its login record, then itself. The tab the rule leaves active when they have gone
    // (the one that followed the last to go, or the first) is made active before any goes,
    // so that no tab is shown, and drawn, on the way only to go next.
    if (FPageControl) {
        QList<QWidget*> strip;
        for (int i = 0; i < FPageControl->count(); ++i)
            strip.append(FPageControl->widget(i));
        QWidget* active = nullptr;
        for (const QPointer<TTabSheet>& tab : tabs) {
            const qsizetype index = strip.indexOf(tab.data());
            if (!tab || index < 0)
                continue;
            strip.removeAt(index);
            active = strip.value(index < strip.size() ? index : 0);
        }
        if (active)
            FPageControl->setCurrentWidget(active);
    }
    for (const QPointer<TTabSheet>& tab : tabs) {
        try {
            if (!tab)
                continue;
            delete tab->Browser();
            delete tab->LoginRecord();
            if (FPageControl) {
                const int index = FPageControl->indexOf(tab);
                if (index >= 0)
                    FPageControl->removeTab(index);
            }
            delete tab.data();
        } catch (...) {
        }
    }
    for (QWidget* tab : taken)
        FClosing.remove(tab);
}

void TManage::RefreshPage(QWidget* page)
{
    TTabSheet* tab = TTabSheet::Of(page);
    if (!tab || FClosing.contains(tab))
        return;
    TEmbeddedWB* browser = tab->Browser();
    if (!browser)
        return;
    if (tab->Kind() == TTabKind::Room) {
        if (const std::optional<TLogin> login = tab->Login())
            PostLogin(browser, login->RoomUrl, login->UserName, login->Password);
    } else {
        browser->Refresh();
    }
}

void TManage::PostLogin(TEmbeddedWB* browser, const QByteArray& roomUrl, const QByteArray& userName,
                        const QByteArray& password)
{
    NavigatePost(browser, roomUrl, LoginForm::Body(userName, password));
}

void TManage::NavigatePost(TEmbeddedWB* browser, const QByteArray& url, const QByteArray& body)
{
    try {
        if (!browser)
            return;
        browser->Navigate(Cp936::Decode(url), body,
                          QByteArrayLiteral("Content-Type: application/x-www-form-urlencoded\r\n"));
    } catch (...) {
    }
}

TEmbeddedWB* TManage::DoNewWindow2(TEmbeddedWB* sender)
{
    if (!FPageControl)
        return nullptr;
    // The engine shows a new window only in a page of its opener's profile: a room's windows
    // go on in the room's session, the home page's in the shared one.
    QWebEngineProfile* profile = sender ? sender->page()->profile() : nullptr;
    QWidget* active = FPageControl->currentWidget();
    // A tab that is being torn down takes in nothing: its browser is about to go.
    if (active && !FClosing.contains(active) &&
        Cp936::Encode(FPageControl->tabText(FPageControl->currentIndex()))
            .startsWith("about:blank")) {
        TTabSheet* tab = TTabSheet::Of(active);
        if (tab && tab->Browser() && (!profile || tab->Browser()->page()->profile() == profile))
            return tab->Browser();
    }
    return OpenUrl(QByteArray(), profile);
}

void TManage::DoTitleChange(TEmbeddedWB* sender, const QString& title)
{
    if (!sender)
        return;
    if (!FPageControl)
        return;
    // The cut may split a double-byte character; the lone first byte shows as it decodes,
    // and the four spaces stay four spaces whatever it decodes to.
    const int index = FPageControl->indexOf(sender->parentWidget());
    if (index >= 0)
        FPageControl->setTabText(index, Cp936::Decode(Cp936::Cut(Cp936::Encode(title), 20)) +
                                            QString(4, u' '));
}

void TManage::DoShowMessage(TEmbeddedWB* sender, const QString& text, const QString& caption)
{
    Q_UNUSED(caption);
    ShowPageMessage(sender ? sender->parentWidget() : nullptr, text);
}

void TManage::ShowPageMessage(QWidget* tab, const QString& text)
{
    if (!FTray)
        return;
    const bool ours = tab && FPageControl && FPageControl->indexOf(tab) >= 0;
    // The name goes first, so the cut to the balloon's length never takes it.
    const QByteArray source = MessageSource(tab);
    const QByteArray named = source.isEmpty() ? QByteArray()
                                              : Cp936::Encode(QStringLiteral("【")) + source +
                                                    Cp936::Encode(QStringLiteral("】"));
    FTray->ShowBalloonHint(Cp936::Encode(QStringLiteral("消息提示")) + Spaces(26),
                           named + Cp936::Encode(text) + '\r', 4, 10, ours ? tab : nullptr);
}

void TManage::ShowNotification(QWebEngineProfile* profile, const QUrl& origin, const QString& text)
{
    if (!FPageControl)
        return;
    // The profile is one user's on one site; its room tab of that origin raised it. A
    // notification whose room has gone (a window of the room's outliving it) is dropped.
    for (int i = 0; i < FPageControl->count(); ++i) {
        TTabSheet* tab = TTabSheet::Of(FPageControl->widget(i));
        const std::optional<TLogin> login = tab ? tab->Login() : std::nullopt;
        TEmbeddedWB* browser = tab ? tab->Browser() : nullptr;
        if (!login || !browser || browser->page()->profile() != profile || FClosing.contains(tab) ||
            !WebNotify::SameOrigin(QUrl::fromUserInput(Cp936::Decode(login->RoomUrl)), origin))
            continue;
        ShowPageMessage(tab, text);
        if (FUnread)
            FUnread->Mark(tab);
        return;
    }
}

QByteArray TManage::MessageSource(QWidget* tab) const
{
    if (!tab || !FPageControl || FPageControl->indexOf(tab) < 0)
        return QByteArray();
    TTabSheet* sheet = TTabSheet::Of(tab);
    if (sheet && sheet->Kind() == TTabKind::Room) {
        const std::optional<TLogin> login = sheet->Login();
        return login ? login->RoomName : QByteArray();
    }
    // A page names itself in its title, so the title could pass for any room; its
    // address it cannot choose.
    if (TEmbeddedWB* browser = sheet ? sheet->Browser() : nullptr) {
        const QUrl url = browser->url();
        if (!url.host().isEmpty())
            return Cp936::Encode(url.port() < 0 ? url.host()
                                                : url.host() + u':' + QString::number(url.port()));
    }
    return Cp936::Encode(FPageControl->tabText(FPageControl->indexOf(tab)).trimmed());
}
