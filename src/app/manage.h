#pragma once
// TManage: the tab manager. It makes room tabs and web tabs on the main window's tab
// strip, posts room logins, refreshes and tears tabs down, and routes browser events.
// It owns nothing: tabs belong to the tab strip, controls to their tab.

#include <QByteArray>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTabWidget>
#include <QWidget>

#include "app/tabsheet.h"
#include "app/unread.h"
#include "platform/tray.h"

class QUrl;
class QWebEngineProfile;
class TEmbeddedWB;

class TManage {
public:
    TManage(QTabWidget* pageControl, TCoolTrayIcon* tray);
    TManage(const TManage&) = delete;
    TManage& operator=(const TManage&) = delete;

    // An active tab of that kind, appended to the strip with its picture.
    TTabSheet* NewPage(TTabKind kind);
    void OpenRoom(const QByteArray& roomName, const QByteArray& roomUrl, const QByteArray& userName,
                  const QByteArray& password);
    // The new web tab's browser; nullptr when the tab was closed while its page loaded.
    // profile: the one its page lives in; nullptr for the shared profile.
    TEmbeddedWB* OpenUrl(const QByteArray& url, QWebEngineProfile* profile = nullptr);
    // Tears the tab down and removes it; a tab that is already being closed, a page that is
    // no tab of this strip's (the home tab) or nullptr is left alone.
    void ClosePage(QWidget* tab);
    // Closes the tabs as ClosePage closes each, in the order given, with the tab strip left
    // as those closes one after the other would leave it; but every page is left at once,
    // and the browsers are waited for together. The same tabs are left alone.
    void ClosePages(const QList<QWidget*>& tabs);
    void RefreshPage(QWidget* tab);

    void PostLogin(TEmbeddedWB* browser, const QByteArray& roomUrl, const QByteArray& userName,
                   const QByteArray& password);
    void NavigatePost(TEmbeddedWB* browser, const QByteArray& url, const QByteArray& body);

    // Browser events.
    TEmbeddedWB* DoNewWindow2(TEmbeddedWB* sender);
    void DoTitleChange(TEmbeddedWB* sender, const QString& title);
    void DoShowMessage(TEmbeddedWB* sender, const QString& text, const QString& caption);
    // A message raised by the page of a tab, as a balloon that names the tab's room (or
    // site) and that, clicked, leads back to the tab.
    void ShowPageMessage(QWidget* tab, const QString& text);
    // Who raised a tab's messages: a room tab's room name, a web tab's site (host and
    // port of its page, the caption when the page has none); code page 936.
    QByteArray MessageSource(QWidget* tab) const;

    // True while ClosePage or ClosePages is tearing the tab down.
    bool IsClosing(QWidget* tab) const { return FClosing.contains(tab); }
    // The marks of the tabs whose pages showed something new in the background.
    TUnreadMarks* UnreadMarks() const { return FUnread; }

private:
    void SetUpBrowser(TEmbeddedWB* browser, TTabSheet* tab);
    void SetCaption(QWidget* tab, const QByteArray& caption);
    // The tab's busy mark while its page loads, its picture otherwise.
    void SetLoadMark(TTabSheet* tab);
    // A web notification shown by a page of the profile, from origin: a message of the
    // room tab it belongs to, marking that tab.
    void ShowNotification(QWebEngineProfile* profile, const QUrl& origin, const QString& text);

    QPointer<QTabWidget> FPageControl;
    QPointer<TCoolTrayIcon> FTray;
    QSet<QWidget*> FClosing;
    QPointer<TUnreadMarks> FUnread;
    // The browsers' events reach the manager through this object; tabs the strip frees
    // after the manager has gone find nobody to call.
    QObject FEvents;
};
