#include "app/manage.h"

#include "app/pagemenu.h"
#include "app/unread.h"
#include "core/cp936.h"
#include "platform/browser.h"

#include <QListWidget>
#include <QMenu>
#include <QPointer>

namespace {

QByteArray Spaces(int n)
{
    return QByteArray(n, ' ');
}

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

void TManage::SetUpBrowser(TEmbeddedWB* browser, TTabSheet* tab)
{
    tab->SetBrowser(browser);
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
    // (its page going blank) is no news.
    const auto mark = [this, tab] {
        if (FUnread && !FClosing.contains(tab))
            FUnread->Mark(tab);
    };
    QObject::connect(browser, &TEmbeddedWB::TitleChange, &FEvents, mark);
    QObject::connect(browser, &TEmbeddedWB::ShowMessage, &FEvents, mark);

    if (const std::optional<TLogin> login = tab->Login()) {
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

    auto* browser = new TEmbeddedWB(tab);
    SetUpBrowser(browser, tab);
    PostLogin(browser, roomUrl, userName, password);
}

TEmbeddedWB* TManage::OpenUrl(const QByteArray& url)
{
    TTabSheet* tab = NewPage(TTabKind::Web);
    SetCaption(tab, QByteArrayLiteral("Loading...") + Spaces(2));

    QPointer<TEmbeddedWB> browser;
    try {
        browser = new TEmbeddedWB(tab);
        SetUpBrowser(browser, tab);
        if (!url.isEmpty())
            browser->NavigateWait(Cp936::Decode(url));
    } catch (...) {
    }
    return browser;
}

void TManage::ClosePage(QWidget* page)
{
    TTabSheet* tab = TTabSheet::Of(page);
    if (!tab || !FPageControl || FClosing.contains(tab) || FPageControl->indexOf(tab) < 0)
        return;
    // The waits below let further commands in, this same close among them.
    FClosing.insert(tab);
    QPointer<QWidget> guard = tab;
    try {
        tab->setVisible(false);
        // The controls go from the last to the first: the browser, then the login record.
        if (QPointer<TEmbeddedWB> browser = tab->Browser()) {
            try {
                browser->Stop();
            } catch (...) {
            }
            browser->NavigateWait(QStringLiteral("about:blank"));
            delete browser.data();
        }
        if (guard)
            delete tab->LoginRecord();
        if (guard && FPageControl) {
            const int index = FPageControl->indexOf(tab);
            if (index >= 0) {
                FPageControl->removeTab(index);
                // The tab that followed becomes active, or the first one when it was the
                // last, whichever tab was active before.
                FPageControl->setCurrentIndex(index < FPageControl->count() ? index : 0);
            }
            delete tab;
        }
    } catch (...) {
    }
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
    const QByteArray user = UrlEncode(userName);
    const QByteArray pass = UrlEncode(password);
    NavigatePost(browser, roomUrl, "USER=" + user + "&PASS=" + pass);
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

QByteArray TManage::UrlEncode(const QByteArray& text)
{
    static const char Hex[] = "0123456789ABCDEF";
    QByteArray result(text.size() * 3, Qt::Uninitialized);
    char* out = result.data();
    qsizetype written = 0;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0)
            break;
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '*' || b == '-' || b == '.' ||
            b == '@' || b == '_') {
            out[written++] = c;
        } else if (b == ' ') {
            out[written++] = '+';
        } else {
            out[written++] = '%';
            out[written++] = Hex[b >> 4];
            out[written++] = Hex[b & 0x0F];
        }
    }
    result.truncate(written);
    return result;
}

TEmbeddedWB* TManage::DoNewWindow2(TEmbeddedWB* sender)
{
    Q_UNUSED(sender);
    if (!FPageControl)
        return nullptr;
    QWidget* active = FPageControl->currentWidget();
    // A tab that is being torn down takes in nothing: its browser is about to go.
    if (active && !FClosing.contains(active) &&
        Cp936::Encode(FPageControl->tabText(FPageControl->currentIndex()))
            .startsWith("about:blank")) {
        if (TTabSheet* tab = TTabSheet::Of(active); tab && tab->Browser())
            return tab->Browser();
    }
    return OpenUrl(QByteArray());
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
    Q_UNUSED(sender);
    Q_UNUSED(caption);
    if (!FTray)
        return;
    FTray->ShowBalloonHint(Cp936::Encode(QStringLiteral("消息提示")) + Spaces(26),
                           Cp936::Encode(text) + '\r', 4, 10);
}
