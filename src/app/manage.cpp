#include "app/manage.h"

#include "core/cp936.h"
#include "platform/browser.h"

#include <QFile>
#include <QIcon>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Tab pictures by image index; an index without a picture shows none.
QIcon TabImage(int imageIndex)
{
    QString path;
    if (imageIndex == 1)
        path = QStringLiteral(":/resources/tab_room.svg");
    else if (imageIndex == 3)
        path = QStringLiteral(":/resources/tab_web.svg");
    return !path.isEmpty() && QFile::exists(path) ? QIcon(path) : QIcon();
}

QByteArray Spaces(int n)
{
    return QByteArray(n, ' ');
}

const QByteArray LoadingCaption = QByteArrayLiteral("Loading...") + Spaces(2);

// How long a close waits for its browser to show the blank page. A page whose process
// hangs (an endless script) never shows it, and must not hold the close.
constexpr int CloseWaitMs = 2000;

} // namespace

TManage::TManage(QTabWidget* pageControl, TCoolTrayIcon* tray)
    : FPageControl(pageControl)
    , FTray(tray)
{
}

TManage::~TManage()
{
    if (!FPageControl)
        return;
    for (TEmbeddedWB* browser : FPageControl->findChildren<TEmbeddedWB*>()) {
        if (!qobject_cast<TTabSheet*>(browser->parentWidget()))
            continue; // the home browser is the main window's
        browser->OnShowMessage = nullptr;
        browser->OnNewWindow2 = nullptr;
        browser->OnTitleChange = nullptr;
    }
}

TTabSheet* TManage::NewPage()
{
    auto* tab = new TTabSheet;
    tab->Tag = 1;
    FPageControl->addTab(tab, QString());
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

void TManage::SetUpBrowser(TEmbeddedWB* browser, QWidget* tab, bool followTitle)
{
    // The browser fills its tab; the login record stays out of the layout.
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    browser->OnShowMessage = [this](TEmbeddedWB* sender, const QString& text,
                                    const QString& caption) {
        DoShowMessage(sender, text, caption);
    };
    browser->OnNewWindow2 = [this](TEmbeddedWB* sender) {
        return DoNewWindow2(sender);
    };
    if (followTitle)
        browser->OnTitleChange = [this](TEmbeddedWB* sender, const QString& title) {
            DoTitleChange(sender, title);
        };
}

void TManage::OpenRoom(const QByteArray& roomName, const QByteArray& roomUrl,
                       const QByteArray& userName, const QByteArray& password)
{
    TTabSheet* tab = NewPage();
    tab->ImageIndex = 1;
    FPageControl->setTabIcon(FPageControl->indexOf(tab), TabImage(1));
    SetCaption(tab, roomName + Spaces(5));

    auto* record = new QListWidget(tab);
    record->setObjectName(QStringLiteral("LoginRecord"));
    record->setVisible(false);
    for (const QByteArray& line : {roomName, roomUrl, userName, password}) {
        auto* item = new QListWidgetItem(Cp936::Decode(line), record);
        item->setData(Qt::UserRole, line);
    }

    auto* browser = new TEmbeddedWB(tab);
    SetUpBrowser(browser, tab, false);
    PostLogin(browser, roomUrl, userName, password);
}

TEmbeddedWB* TManage::OpenUrl(const QByteArray& url)
{
    TTabSheet* tab = NewPage();
    tab->Tag = 0;
    tab->ImageIndex = 3;
    FPageControl->setTabIcon(FPageControl->indexOf(tab), TabImage(3));
    SetCaption(tab, LoadingCaption);

    QPointer<TEmbeddedWB> browser;
    try {
        browser = new TEmbeddedWB(tab);
        SetUpBrowser(browser, tab, true);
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

void TManage::ClosePage(QWidget* tab)
{
    if (!tab || !FPageControl || FClosing.contains(tab) || FPageControl->indexOf(tab) < 0)
        return;
    // The waits below let further commands in, this same close among them.
    FClosing.insert(tab);
    QPointer<QWidget> guard = tab;
    try {
        tab->setVisible(false);
        const QList<QWidget*> controls = tab->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        QList<QPointer<QWidget>> pending(controls.cbegin(), controls.cend());
        for (auto it = pending.crbegin(); it != pending.crend(); ++it) {
            QPointer<QWidget> control = *it;
            if (!control)
                continue;
            if (auto* browser = qobject_cast<TEmbeddedWB*>(control.data())) {
                try {
                    browser->Stop();
                } catch (...) {
                }
                browser->NavigateWait(QStringLiteral("about:blank"), CloseWaitMs);
            }
            delete control.data();
        }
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

void TManage::RefreshPage(QWidget* tab)
{
    if (!tab || FClosing.contains(tab))
        return;
    TEmbeddedWB* browser = nullptr;
    QListWidget* record = nullptr;
    for (QWidget* control : tab->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (auto* b = qobject_cast<TEmbeddedWB*>(control))
            browser = b;
        else if (auto* l = qobject_cast<QListWidget*>(control))
            record = l;
    }
    if (!browser)
        return;
    auto* sheet = qobject_cast<TTabSheet*>(tab);
    if (sheet && sheet->Tag == 1) {
        if (!record || record->count() < 4)
            return;
        const auto line = [record](int i) {
            return record->item(i)->data(Qt::UserRole).toByteArray();
        };
        PostLogin(browser, line(1), line(2), line(3));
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

QListWidget* TManage::LoginRecord(QWidget* tab)
{
    auto* sheet = qobject_cast<TTabSheet*>(tab);
    if (!sheet || sheet->Tag != 1)
        return nullptr;
    return sheet->findChild<QListWidget*>(QString(), Qt::FindDirectChildrenOnly);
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
        if (auto* browser = active->findChild<TEmbeddedWB*>(QString(), Qt::FindDirectChildrenOnly))
            return browser;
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
