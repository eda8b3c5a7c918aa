#pragma once
// TWebsiteMenu: "网站(&S)" on the menu bar, the sites of the store, each item opening its
// site in a tab. Without items the bar shows a plain command in its place, since Qt would
// drop an empty list from the bar. Which site to open it tells with a signal.

#include <QByteArray>
#include <QMenu>

class QAction;
class QMenuBar;
class TConf;

class TWebsiteMenu : public QMenu {
    Q_OBJECT
public:
    // Adds itself to the end of the bar, with stand-in items until the first list is read.
    explicit TWebsiteMenu(QMenuBar* bar);

    // The store the sites come from. Taken away (null), the items open nothing.
    void SetConf(TConf* conf) { FConf = conf; }

    // The sites of the store as the menu's items, "-" as a separator.
    void LoadChatWebSite();
    void WebSiteItemOnclick(QAction* sender);

signals:
    // A site was picked; its address as the store has it now.
    void SiteChosen(const QByteArray& address);

private:
    void ShowWebsiteList(bool list);

    QMenuBar* FBar;
    // "网站(&S)" as a plain command, standing in for the menu while it has no items.
    QAction* FWebsiteEntry;
    TConf* FConf = nullptr;
};
