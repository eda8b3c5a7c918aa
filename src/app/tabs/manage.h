#pragma once
// TManage: the tab manager. It makes room tabs and web tabs on the main window's tab
// strip, tears them down, and shows what their pages tell: a web tab's caption follows
// its title, a page's messages go to the notification-area icon, and a tab whose page
// showed something new in the background is marked until the user makes it active.
// It owns nothing: tabs belong to the tab strip, their browsers to their tab.
// The unread mark is the tab's text colour and a dot beside the caption, on the side away
// from the close button; the caption itself and the tab's icon stay as they are. The
// window title and the notification-area icon's tool tip count the marked tabs:
// "Quorvex (2)".

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTabWidget>
#include <QUrl>
#include <QWebEngineProfile>

#include "app/tabs/tab.h"
#include "platform/tray.h"

class TEmbeddedWB;

class TManage : public QObject {
    Q_OBJECT
public:
    // The window's title and the icon's tool tip as they are now are the unmarked ones.
    TManage(QTabWidget* pageControl, TCoolTrayIcon* tray, QObject* parent = nullptr);

    // The room or web tab at that index of the strip, or that page; nullptr for any other
    // page (the home tab).
    TTab* Tab(int index) const;
    TTab* Tab(QWidget* page) const;

    // An active tab of that kind, appended to the strip with its picture.
    TTab* NewPage(TTabKind kind, const std::optional<TLogin>& login = std::nullopt);
    void OpenRoom(const QByteArray& roomName, const QByteArray& roomUrl, const QByteArray& userName,
                  const QByteArray& password);
    // The new web tab's browser, its page on its way. profile: the one its page lives in;
    // nullptr for the shared profile.
    TEmbeddedWB* OpenUrl(const QByteArray& url, QWebEngineProfile* profile = nullptr);
    // Tears the tab down and removes it; a tab that is already being closed, a page that is
    // no tab of this strip's (the home tab) or nullptr is left alone.
    void ClosePage(QWidget* tab);
    // Closes the tabs as ClosePage closes each, in the order given, with the tab strip left
    // as those closes one after the other would leave it; but every page is left at once,
    // and the browsers are waited for together. The same tabs are left alone.
    void ClosePages(const QList<QWidget*>& tabs);
    void RefreshPage(QWidget* tab);

    // Browser events.
    TEmbeddedWB* DoNewWindow2(TEmbeddedWB* sender);
    // A message raised by the page of a tab, as a balloon that names the tab's room (or
    // site) and that, clicked, leads back to the tab.
    void ShowPageMessage(QWidget* tab, const QString& text);
    // Who raised a tab's messages: a room tab's room name, a web tab's site (host and
    // port of its page, the caption when the page has none); code page 936.
    QByteArray MessageSource(QWidget* tab) const;

    // True while ClosePage or ClosePages is tearing the tab down.
    bool IsClosing(QWidget* tab) const;

    // Opens the tab closed last once more, as it was opened: a room tab logs in again with
    // the same login, a web tab goes to the address it showed last, in the profile its page
    // lived in while that is still open (else the shared one). The last MaxClosed closed
    // tabs are kept, in memory only. False when none is left.
    bool ReopenClosed();
    int ClosedCount() const { return int(FClosed.size()); }
    static constexpr int MaxClosed = 10;

    // Marks the tab unless it is active, is no room or web tab, or is not on the strip.
    void MarkUnread(QWidget* tab);
    // How many tabs are marked.
    int UnreadCount() const;
    static QColor UnreadColor();
    // The dot's object name, for whoever looks for it.
    static QString UnreadDotName();

private:
    void SetUpBrowser(TEmbeddedWB* browser, TTab* tab);
    void SetCaption(QWidget* tab, const QString& caption);
    // A web tab's caption: the title cut to 20 bytes of code page 936.
    void SetTitle(TTab* tab, const QString& title);
    // The tab's busy mark while its page loads, its picture otherwise.
    void SetLoadMark(TTab* tab);
    // A web notification shown by a page of the profile, from origin: a message of the
    // room tab it belongs to, marking that tab.
    void ShowNotification(QWebEngineProfile* profile, const QUrl& origin, const QString& text);
    void ShowUnread(TTab* tab, bool unread);
    void ShowUnreadCount();

    QPointer<QTabWidget> FPageControl;
    QPointer<TCoolTrayIcon> FTray;
    QString FTitle;
    QString FHint;

    struct TClosed {
        std::optional<TLogin> Login;
        QUrl Url;
        QPointer<QWebEngineProfile> Profile;
    };
    void RememberClosed(const TTab* tab);
    QList<TClosed> FClosed; // the last closed at the end
};
