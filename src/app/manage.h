#pragma once
// TManage: the tab manager. It makes room tabs and web tabs on the main window's tab
// strip, posts room logins, refreshes and tears tabs down, and routes browser events.
// It owns nothing: tabs belong to the tab strip, controls to their tab.

#include <QByteArray>
#include <QString>

class QTabWidget;
class QWidget;
class TCoolTrayIcon;
class TEmbeddedWB;

class TManage {
public:
    TManage(QTabWidget* pageControl, TCoolTrayIcon* tray);

    QWidget* NewPage();
    void OpenRoom(const QByteArray& roomName, const QByteArray& roomUrl,
                  const QByteArray& userName, const QByteArray& password);
    TEmbeddedWB* OpenUrl(const QByteArray& url);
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

private:
    QTabWidget* FPageControl;
    TCoolTrayIcon* FTray;
};
