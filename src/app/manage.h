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

#include "platform/tray.h"

class QListWidget;
class TEmbeddedWB;

// A tab made by TManage. Tag tells the kind (1 room tab, 0 web tab); ImageIndex the
// picture shown in the tab (1 room, 3 web).
class TTabSheet : public QWidget {
    Q_OBJECT
public:
    explicit TTabSheet(QWidget* parent = nullptr)
        : QWidget(parent)
    {
    }
    int Tag = 0;
    int ImageIndex = -1;
};

class TManage {
public:
    TManage(QTabWidget* pageControl, TCoolTrayIcon* tray);
    // Browsers that outlive the manager (the strip frees its tabs later) stop calling it.
    ~TManage();
    TManage(const TManage&) = delete;
    TManage& operator=(const TManage&) = delete;

    TTabSheet* NewPage();
    void OpenRoom(const QByteArray& roomName, const QByteArray& roomUrl, const QByteArray& userName,
                  const QByteArray& password);
    // The new web tab's browser; nullptr when the tab was closed while its page loaded.
    TEmbeddedWB* OpenUrl(const QByteArray& url);
    // Tears the tab down and removes it; a tab that is already being closed, the home
    // tab's equal (not a tab of this strip) or nullptr is left alone.
    void ClosePage(QWidget* tab);
    void RefreshPage(QWidget* tab);

    void PostLogin(TEmbeddedWB* browser, const QByteArray& roomUrl, const QByteArray& userName,
                   const QByteArray& password);
    void NavigatePost(TEmbeddedWB* browser, const QByteArray& url, const QByteArray& body);
    static QByteArray UrlEncode(const QByteArray& text);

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

    // The hidden login record of a room tab (nullptr on other tabs): room name, room URL,
    // user name and password, one per line; each line keeps its code-page-936 bytes.
    static QListWidget* LoginRecord(QWidget* tab);
    // True while ClosePage is tearing the tab down.
    bool IsClosing(QWidget* tab) const { return FClosing.contains(tab); }

private:
    void SetUpBrowser(TEmbeddedWB* browser, QWidget* tab, bool followTitle);
    void SetCaption(QWidget* tab, const QByteArray& caption);

    QPointer<QTabWidget> FPageControl;
    QPointer<TCoolTrayIcon> FTray;
    QSet<QWidget*> FClosing;
};
