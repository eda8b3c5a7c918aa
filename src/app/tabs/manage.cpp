#include "app/tabs/manage.h"

#include "app/program.h"
#include "app/tabs/attention.h"
#include "app/tabs/pagemenu.h"
#include "app/tabs/tabstrip.h"
#include "app/tabs/webnotify.h"
#include "core/cp936.h"
#include "platform/browser.h"
#include "platform/profiles.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QUrl>
#include <QWebEngineNotification>
#include <QWebEnginePage>

namespace {

const QString LoadingCaption = QStringLiteral("Loading...  ");

int CloseBound = 2000;

// The side of a tab that the close button leaves free.
QTabBar::ButtonPosition DotSide(const QTabBar* bar)
{
    const auto closeSide = QTabBar::ButtonPosition(
        bar->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, bar));
    return closeSide == QTabBar::LeftSide ? QTabBar::RightSide : QTabBar::LeftSide;
}

// The fault mark: a warning sign drawn by the program, so that it shows whatever fonts
// are installed.
QPixmap FaultSign(qreal ratio)
{
    constexpr int Size = 12;
    QPixmap pixmap(QSize(Size, Size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPolygonF triangle(
        {QPointF(Size / 2.0, 0.5), QPointF(Size - 0.5, Size - 0.5), QPointF(0.5, Size - 0.5)});
    painter.setPen(QPen(TManage::FaultColor(), 1));
    painter.setBrush(QColor(0xF5, 0xB8, 0x00));
    painter.drawPolygon(triangle);
    painter.setPen(QPen(Qt::black, 1.5));
    painter.drawLine(QPointF(Size / 2.0, 4), QPointF(Size / 2.0, 7.5));
    painter.drawPoint(QPointF(Size / 2.0, 9.5));
    return pixmap;
}

} // namespace

// One close on its way: its tabs, in the order given, and the browsers whose pages are
// still being left; Bound ends the wait for a page that never answers.
class TManage::TClose : public QObject {
public:
    explicit TClose(QObject* parent)
        : QObject(parent)
    {
        Bound.setSingleShot(true);
    }

    QList<QPointer<TTab>> Tabs;
    QList<QObject*> Waiting;
    bool One = false; // ClosePage's close of one tab
    bool Ended = false;
    QTimer Bound;
};

int TManage::CloseBoundMs()
{
    return CloseBound;
}

void TManage::SetCloseBoundMs(int ms)
{
    CloseBound = ms;
}

TManage::TManage(TProgram& program, QTabWidget* pageControl, TCoolTrayIcon* tray, QObject* parent)
    : QObject(parent)
    , FProgram(program)
    , FPageControl(pageControl)
    , FTray(tray)
    , FTitle(pageControl->window()->windowTitle())
    , FHint(tray ? tray->Hint() : QString())
{
    // The tab the user makes active has been seen, and its balloons with it.
    connect(pageControl, &QTabWidget::currentChanged, this, [this] {
        if (TTab* tab = FPageControl ? Tab(FPageControl->currentWidget()) : nullptr) {
            tab->SetUnread(false);
            // The tab's notice tells the rest.
            tab->SetFaultMarked(false);
            if (FTray)
                FTray->WithdrawBalloons(tab);
            EndNote(tab);
        }
    });
    if (tray) {
        connect(tray, &TCoolTrayIcon::BalloonClosed, this, &TManage::EndNote);
        connect(tray, &TCoolTrayIcon::BalloonMuteAsked, this, [this](QObject* source) {
            if (auto* tab = qobject_cast<QWidget*>(source))
                SetMuted(tab, true);
        });
    }
}

TTab* TManage::Tab(int index) const
{
    return FPageControl ? Tab(FPageControl->widget(index)) : nullptr;
}

TTab* TManage::Tab(QWidget* page) const
{
    return qobject_cast<TTab*>(page);
}

TTab* TManage::NewPage(TTabKind kind, const std::optional<TLogin>& login)
{
    auto* tab = new TTab(FProgram, kind, login);
    tab->SetProgramState(FState);
    connect(tab, &TTab::LoadChanged, this, [this, tab] {
        SetLoadMark(tab);
        ShowAccessibleName(tab);
    });
    connect(tab, &TTab::MessageRaised, this,
            [this, tab](const QString& text) { ShowPageMessage(tab, text); });
    if (kind == TTabKind::Web) {
        connect(tab, &TTab::TitleChanged, this,
                [this, tab](const QString& title) { SetTitle(tab, title); });
        // An address that shows no page (a script or mail address, a scheme nobody
        // handles) brings no title: the tab is named by its address, as an untitled page
        // would be, rather than loading for ever.
        connect(tab, &TTab::Opened, this, [this, tab](const QString& url) {
            const int index = FPageControl ? FPageControl->indexOf(tab) : -1;
            if (index >= 0 && FPageControl->tabText(index) == LoadingCaption)
                SetTitle(tab, url);
        });
    }
    connect(tab, &TTab::NeedsAttention, this, [this, tab] { MarkUnread(tab); });
    connect(tab, &TTab::UnreadChanged, this, [this, tab] { ShowMarks(tab); });
    connect(tab, &TTab::TroubleChanged, this, [this, tab] {
        ShowAccessibleName(tab);
        if (tab->Trouble() == TTab::TTrouble::None)
            tab->SetFaultMarked(false);
        else
            MarkFault(tab);
    });
    connect(tab, &TTab::FaultMarkChanged, this, [this, tab] { ShowMarks(tab); });
    // A marked tab that goes leaves the count; the window may be going too, so the count
    // is shown again from the event loop, if anybody is still there.
    connect(tab, &QObject::destroyed, this, [this, tab] {
        FNotes.remove(tab);
        ShowUnreadCountSoon();
    });
    FPageControl->addTab(tab, tab->Picture(), QString());
    FPageControl->setCurrentWidget(tab);
    return tab;
}

void TManage::SetCaption(QWidget* tab, const QString& caption)
{
    if (!FPageControl)
        return;
    const int index = FPageControl->indexOf(tab);
    if (index >= 0)
        FPageControl->setTabText(index, caption);
    if (TTab* own = Tab(tab))
        ShowAccessibleName(own);
}

void TManage::ShowAccessibleName(TTab* tab)
{
    const int index = FPageControl ? FPageControl->indexOf(tab) : -1;
    if (index < 0)
        return;
    const QString name = TTabStrip::AccessibleName(FPageControl, index);
    // The tab in the strip and the page under it: a reader meets either first.
    QTabBar* bar = FPageControl->tabBar();
    bar->setAccessibleTabName(index, name);
    tab->setAccessibleName(name);
    if (TEmbeddedWB* browser = tab->Browser())
        browser->setAccessibleName(name.section(u'，', 0, 0));
    // The strip's own close button would say only "close", and not of which tab.
    for (const QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide})
        if (auto* close = qobject_cast<QAbstractButton*>(bar->tabButton(index, side)))
            close->setAccessibleName(QStringLiteral("关闭 %1").arg(name.section(u'，', 0, 0)));
}

void TManage::SetTitle(TTab* tab, const QString& title)
{
    // The cut may split a double-byte character; the lone first byte shows as it decodes,
    // and the four spaces stay four spaces whatever it decodes to.
    SetCaption(tab, Cp936::Decode(Cp936::Cut(Cp936::Encode(title), 20)) + QString(4, u' '));
}

void TManage::SetLoadMark(TTab* tab)
{
    // A tab that is being torn down keeps its picture while its page is left.
    if (!FPageControl || tab->IsClosing())
        return;
    const int index = FPageControl->indexOf(tab);
    if (index < 0)
        return;
    // Setting a mark lays the strip out and draws it again even when the mark is the same,
    // so only a change is made: the progress of a load leaves the mark as it is.
    const QIcon icon = tab->IsLoading() ? TTab::BusyIcon() : tab->Picture();
    if (FPageControl->tabIcon(index).cacheKey() != icon.cacheKey())
        FPageControl->setTabIcon(index, icon);
}

void TManage::SetUpBrowser(TEmbeddedWB* browser, TTab* tab)
{
    tab->SetBrowser(browser);
    // The new-window event answers with a browser, so it stays a callback; it asks the
    // manager only while the manager lives.
    browser->SetNewWindow([this, alive = QPointer<QObject>(this)](TEmbeddedWB* sender) {
        return alive ? DoNewWindow2(sender) : nullptr;
    });
    connect(browser, &TEmbeddedWB::WindowRefused, this,
            [this](TEmbeddedWB*, TEmbeddedWB::TRefusal why) { emit WindowRefused(why); });

    // Notifications only from a room's own origin: every page of a login's profile (the
    // room and the windows it opens) is answered alike, since the engine keeps an answer
    // for the whole profile; the shared profile's pages never may.
    WebNotify::AnswerPermissions(browser, TProfiles::Site(browser->page()->profile()));

    if (const std::optional<TLogin>& login = tab->Login()) {
        const QUrl roomUrl = login->Address;
        connect(browser, &TEmbeddedWB::ContextMenu, this,
                [roomUrl, alive = QPointer<TTab>(tab)](TEmbeddedWB* sender, QMenu* menu) {
                    // The menu may outlive the tab (it closes on its own).
                    PageMenu::TrimRoom(menu, sender, roomUrl, [alive] {
                        if (alive)
                            alive->Refresh();
                    });
                });
    }
}

void TManage::OpenRoom(const QByteArray& roomName, const QByteArray& roomUrl,
                       const QByteArray& userName, const QByteArray& password)
{
    const TLogin login(roomName, roomUrl, userName, password);
    TTab* tab = NewPage(TTabKind::Room, login);
    SetCaption(tab, Cp936::Decode(login.RoomName + QByteArray(5, ' ')));

    // Each user keeps a session of its own on each site, apart from every other login's.
    QWebEngineProfile* profile = FProgram.Profiles().ForLogin(login.RoomUrlText, userName);
    WebNotify::Present(FProgram.NotifyLimits(), profile,
                       [this, profile, alive = QPointer<QObject>(this)](
                           const QUrl& origin, const QString& text,
                           std::unique_ptr<QWebEngineNotification> notification) {
                           if (alive)
                               ShowNotification(profile, origin, text, std::move(notification));
                       });
    auto* browser = new TEmbeddedWB(FProgram.Profiles(), tab, profile);
    SetUpBrowser(browser, tab);
    tab->Load();
}

TEmbeddedWB* TManage::OpenUrl(const QByteArray& url, QWebEngineProfile* profile)
{
    TTab* tab = NewPage(TTabKind::Web);
    SetCaption(tab, LoadingCaption);

    TEmbeddedWB* browser = nullptr;
    try {
        browser = new TEmbeddedWB(FProgram.Profiles(), tab, profile);
        SetUpBrowser(browser, tab);
        tab->Load(Cp936::Decode(url));
    } catch (...) {
    }
    return browser;
}

void TManage::ClosePage(QWidget* page)
{
    StartClose({page}, true);
}

void TManage::ClosePages(const QList<QWidget*>& pages)
{
    StartClose(pages, false);
}

bool TManage::IsClosing(QWidget* page) const
{
    const TTab* tab = Tab(page);
    return tab && tab->IsClosing();
}

void TManage::StartClose(const QList<QWidget*>& pages, bool one)
{
    if (!FPageControl)
        return;
    // Commands go on coming while pages are left, a close of these same tabs among them:
    // a tab closes once.
    auto* close = new TClose(this);
    close->One = one;
    for (QWidget* page : pages) {
        TTab* tab = Tab(page);
        if (!tab || tab->IsClosing() || FPageControl->indexOf(tab) < 0)
            continue;
        RememberClosed(tab);
        tab->BeginClose();
        close->Tabs.append(tab);
    }
    if (close->Tabs.isEmpty()) {
        delete close;
        return;
    }
    FCloses.append(close);

    // Each page is left as the engine leaves the page of a closing window, so that its room
    // sees it go (its unload handlers run); all of them start together and are waited for
    // together, the wait bounded as one close's is.
    QList<TEmbeddedWB*> browsers;
    for (const QPointer<TTab>& tab : std::as_const(close->Tabs)) {
        try {
            tab->setVisible(false);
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
    // All are counted before any is left, since a page may be left at once. The end comes
    // from the event loop, never from within the engine's own signal: the browser that
    // sends it is freed there.
    for (TEmbeddedWB* browser : std::as_const(browsers)) {
        close->Waiting.append(browser);
        connect(
            browser, &TEmbeddedWB::Left, close, [this, close, browser] { PageLeft(close, browser); },
            Qt::QueuedConnection);
        connect(browser, &QObject::destroyed, close,
                [this, close, browser] { PageLeft(close, browser); });
    }
    connect(&close->Bound, &QTimer::timeout, this, [this, close] { EndClose(close); });
    if (close->Waiting.isEmpty()) {
        EndClose(close);
        return;
    }
    close->Bound.start(CloseBound);
    for (TEmbeddedWB* browser : std::as_const(browsers)) {
        try {
            browser->Leave();
        } catch (...) {
        }
    }
}

void TManage::PageLeft(TClose* close, QObject* browser)
{
    close->Waiting.removeOne(browser);
    if (close->Waiting.isEmpty())
        EndClose(close);
}

void TManage::EndClose(TClose* close)
{
    if (close->Ended)
        return;
    close->Ended = true;
    close->Bound.stop();
    FCloses.removeOne(close);
    close->deleteLater();
    const QList<QPointer<TTab>> tabs = close->Tabs;

    // The tabs go one by one, with nothing let in between: each its browser first, then
    // itself. The tab left active when they have gone is made active before any goes, so
    // that no tab is shown, and drawn, on the way only to go next. A tab closed by itself
    // moves the user only when it is the active one, to the tab that followed it (the first
    // after the rightmost); a close of many leaves the one that followed the last to go, or
    // the first, whichever was active.
    if (FPageControl) {
        QList<QWidget*> strip;
        for (int i = 0; i < FPageControl->count(); ++i)
            strip.append(FPageControl->widget(i));
        QWidget* active = nullptr;
        for (const QPointer<TTab>& tab : tabs) {
            const qsizetype index = strip.indexOf(tab.data());
            if (!tab || index < 0)
                continue;
            const bool wasActive = FPageControl->currentWidget() == tab;
            strip.removeAt(index);
            if (!close->One || wasActive)
                active = strip.value(index < strip.size() ? index : 0);
        }
        if (active)
            FPageControl->setCurrentWidget(active);
    }
    for (const QPointer<TTab>& tab : tabs) {
        try {
            if (!tab)
                continue;
            delete tab->Browser();
            if (FPageControl) {
                const int index = FPageControl->indexOf(tab);
                if (index >= 0)
                    FPageControl->removeTab(index);
            }
            delete tab.data();
        } catch (...) {
        }
    }
    if (FCloses.isEmpty())
        emit ClosesEnded();
}

void TManage::RememberClosed(const TTab* tab)
{
    TClosed closed;
    closed.Login = tab->Login();
    if (const TEmbeddedWB* browser = tab->Browser()) {
        closed.Url = browser->url();
        closed.Profile = browser->page()->profile();
    }
    // A web tab that never got to an address has nothing to go back to.
    if (!closed.Login && closed.Url.isEmpty())
        return;
    FClosed.append(closed);
    while (FClosed.size() > MaxClosed)
        FClosed.removeFirst();
}

bool TManage::ReopenClosed()
{
    if (FClosed.isEmpty() || !FPageControl)
        return false;
    const TClosed closed = FClosed.takeLast();
    if (const std::optional<TLogin>& login = closed.Login)
        OpenRoom(login->RoomName, login->RoomUrl, login->UserName, login->Password);
    else
        // Encoded, the address is plain ASCII, which reads the same in code page 936.
        OpenUrl(closed.Url.toEncoded(), closed.Profile.data());
    return true;
}

void TManage::RefreshPage(QWidget* page)
{
    if (TTab* tab = Tab(page))
        tab->Refresh();
}

TEmbeddedWB* TManage::DoNewWindow2(TEmbeddedWB* sender)
{
    if (!FPageControl)
        return nullptr;
    // The engine shows a new window only in a page of its opener's profile: a room's windows
    // go on in the room's session, the home page's in the shared one.
    QWebEngineProfile* profile = sender ? sender->page()->profile() : nullptr;
    TTab* active = Tab(FPageControl->currentWidget());
    // A tab that is being torn down takes in nothing: its browser is about to go.
    if (active && !active->IsClosing() &&
        Cp936::Encode(FPageControl->tabText(FPageControl->currentIndex()))
            .startsWith("about:blank")) {
        if (active->Browser() && (!profile || active->Browser()->page()->profile() == profile))
            return active->Browser();
    }
    return OpenUrl(QByteArray(), profile);
}

bool TManage::ShowPageMessage(QWidget* tab, const QString& text)
{
    if (!FTray)
        return false;
    const bool ours = tab && FPageControl && FPageControl->indexOf(tab) >= 0;
    if ((FAttention && FAttention->IsQuiet()) || (ours && IsMuted(tab)))
        return false;
    // A message of the tab takes the place of the web notification it showed before.
    if (ours)
        EndNote(tab);
    // The name goes first, so the cut to the balloon's length never takes it.
    const QString source = Cp936::Decode(MessageSource(tab));
    const QString named =
        source.isEmpty() ? QString() : QStringLiteral("【") + source + QStringLiteral("】");
    // The message's line ends as the program's own balloons end theirs.
    FTray->ShowBalloonHint(QStringLiteral("消息提示") + QString(26, u' '), named + text + u'\r',
                           TBalloonIcon::Own, 10, ours ? tab : nullptr);
    return true;
}

void TManage::ShowNotification(QWebEngineProfile* profile, const QUrl& origin, const QString& text,
                               std::unique_ptr<QWebEngineNotification> notification)
{
    if (!FPageControl)
        return;
    // The profile is one user's on one site; its room tab of that origin raised it. A
    // notification whose room has gone (a window of the room's outliving it) is dropped.
    for (int i = 0; i < FPageControl->count(); ++i) {
        TTab* tab = Tab(i);
        if (!tab || !tab->Login() || !tab->Browser() ||
            tab->Browser()->page()->profile() != profile || tab->IsClosing() ||
            !WebNotify::SameOrigin(tab->Login()->Address, origin))
            continue;
        const bool shown = ShowPageMessage(tab, text);
        MarkUnread(tab);
        if (!notification)
            return;
        // Kept while its balloon shows, and never longer than its tab.
        QWebEngineNotification* note = notification.release();
        note->setParent(tab);
        if (shown) {
            FNotes.insert(tab, note);
        } else {
            // Nothing shows it: the page learns that it is over.
            note->close();
            note->deleteLater();
        }
        return;
    }
}

void TManage::EndNote(QObject* tab)
{
    const QPointer<QWebEngineNotification> note = FNotes.take(tab);
    if (!note)
        return;
    note->close();
    note->deleteLater();
}

void TManage::BalloonClicked(QObject* source)
{
    if (const QPointer<QWebEngineNotification> note = FNotes.value(source))
        note->click();
}

void TManage::SetAttention(TAttention* attention)
{
    FAttention = attention;
    if (attention)
        connect(attention, &TAttention::Changed, this, &TManage::ShowUnreadCount);
    ShowUnreadCount();
}

QString TManage::MuteKey(QWidget* page) const
{
    const TTab* tab = Tab(page);
    if (!tab || !FPageControl || FPageControl->indexOf(page) < 0)
        return QString();
    if (const std::optional<TLogin>& login = tab->Login())
        return TAttention::RoomKey(login->RoomName, login->UserName);
    const QByteArray site = MessageSource(page);
    return site.isEmpty() ? QString() : TAttention::SiteKey(site);
}

bool TManage::IsMuted(QWidget* tab) const
{
    const QString key = MuteKey(tab);
    return FAttention && !key.isEmpty() && FAttention->IsMuted(key);
}

void TManage::SetMuted(QWidget* tab, bool muted)
{
    const QString key = MuteKey(tab);
    if (FAttention && !key.isEmpty())
        FAttention->SetMuted(key, muted);
}

QByteArray TManage::MessageSource(QWidget* page) const
{
    if (!page || !FPageControl || FPageControl->indexOf(page) < 0)
        return QByteArray();
    const TTab* tab = Tab(page);
    if (tab && tab->Kind() == TTabKind::Room)
        return tab->Login() ? tab->Login()->RoomName : QByteArray();
    // A page names itself in its title, so the title could pass for any room; its
    // address it cannot choose.
    if (TEmbeddedWB* browser = tab ? tab->Browser() : nullptr) {
        const QUrl url = browser->url();
        if (!url.host().isEmpty())
            return Cp936::Encode(url.port() < 0 ? url.host()
                                                : url.host() + u':' + QString::number(url.port()));
    }
    return Cp936::Encode(FPageControl->tabText(FPageControl->indexOf(page)).trimmed());
}

QColor TManage::UnreadColor()
{
    return QColor(0xC8, 0x32, 0x00);
}

QString TManage::UnreadDotName()
{
    return QStringLiteral("UnreadMark");
}

void TManage::MarkUnread(QWidget* page)
{
    TTab* tab = Tab(page);
    if (!FPageControl || !tab || FPageControl->indexOf(tab) < 0 ||
        FPageControl->currentWidget() == tab)
        return;
    tab->SetUnread(true);
}

int TManage::UnreadCount() const
{
    int count = 0;
    for (int i = 0; FPageControl && i < FPageControl->count(); ++i) {
        const TTab* tab = Tab(i);
        count += tab && tab->IsUnread() ? 1 : 0;
    }
    return count;
}

QColor TManage::FaultColor()
{
    return QColor(0xA0, 0x60, 0x00);
}

QString TManage::FaultMarkName()
{
    return QStringLiteral("FaultMark");
}

void TManage::MarkFault(QWidget* page)
{
    TTab* tab = Tab(page);
    if (!FPageControl || !tab || tab->IsClosing() || FPageControl->indexOf(tab) < 0 ||
        FPageControl->currentWidget() == tab)
        return;
    tab->SetFaultMarked(true);
}

int TManage::MarkedCount() const
{
    int count = 0;
    for (int i = 0; FPageControl && i < FPageControl->count(); ++i) {
        const TTab* tab = Tab(i);
        count += tab && (tab->IsUnread() || tab->IsFaultMarked()) ? 1 : 0;
    }
    return count;
}

void TManage::ShowMarks(TTab* tab)
{
    const int index = FPageControl ? FPageControl->indexOf(tab) : -1;
    if (index >= 0) {
        // The fault is the graver news: it takes the place while both hold.
        const bool fault = tab->IsFaultMarked();
        const bool unread = !fault && tab->IsUnread();
        QTabBar* bar = FPageControl->tabBar();
        bar->setTabTextColor(index, fault ? FaultColor() : unread ? UnreadColor() : QColor());
        const QTabBar::ButtonPosition side = DotSide(bar);
        QWidget* there = bar->tabButton(index, side);
        const QString wanted = fault ? FaultMarkName() : unread ? UnreadDotName() : QString();
        const bool ours = there && (there->objectName() == UnreadDotName() ||
                                    there->objectName() == FaultMarkName());
        if (ours && there->objectName() != wanted) {
            bar->setTabButton(index, side, nullptr);
            there->deleteLater();
            there = nullptr;
        }
        if (!there && fault) {
            auto* sign = new QLabel;
            sign->setObjectName(FaultMarkName());
            sign->setPixmap(FaultSign(bar->devicePixelRatioF()));
            bar->setTabButton(index, side, sign);
        } else if (!there && unread) {
            auto* dot = new QLabel(QStringLiteral("●"));
            dot->setObjectName(UnreadDotName());
            QPalette palette = dot->palette();
            palette.setColor(QPalette::WindowText, UnreadColor());
            dot->setPalette(palette);
            bar->setTabButton(index, side, dot);
        }
        ShowAccessibleName(tab);
    }
    ShowUnreadCount();
}

void TManage::ShowUnreadCountSoon()
{
    if (FCountDue)
        return;
    FCountDue = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FCountDue = false;
            ShowUnreadCount();
        },
        Qt::QueuedConnection);
}

void TManage::ShowUnreadCount()
{
    const int count = MarkedCount();
    const QString suffix = count > 0 ? QStringLiteral(" (%1)").arg(count) : QString();
    if (FPageControl)
        FPageControl->window()->setWindowTitle(FTitle + suffix);
    if (FTray)
        FTray->SetHint(
            FHint + suffix +
            (FAttention && FAttention->IsQuiet() ? QStringLiteral("\n免打扰") : QString()));
    if (count != FMarkedCount) {
        FMarkedCount = count;
        emit MarkedCountChanged(count);
    }
}
