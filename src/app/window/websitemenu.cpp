#include "app/window/websitemenu.h"

#include "core/conf.h"
#include "core/cp936.h"

#include <QAction>
#include <QMenuBar>

TWebsiteMenu::TWebsiteMenu(QMenuBar* bar)
    : QMenu(QStringLiteral("网站(&S)"), bar)
    , FBar(bar)
{
    bar->addMenu(this);
    // Stand-ins until the first list is read from the store.
    for (const QString& site : {QStringLiteral("学聊"), QStringLiteral("网聊"),
                                QStringLiteral("情感聊"), QStringLiteral("ab聊")})
        addAction(site);
    FWebsiteEntry = new QAction(title(), this);
}

void TWebsiteMenu::LoadChatWebSite()
{
    if (!FConf)
        return;
    const QByteArrayList keys = FConf->GetKeys(TConf::WebsiteSection);
    const QList<QAction*> items = actions();
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        removeAction(items.at(i));
        delete items.at(i);
    }
    for (const QByteArray& key : keys) {
        if (key == "-") {
            addSeparator();
            continue;
        }
        QAction* item = addAction(Cp936::Decode(key));
        // The item keeps its key's own bytes: the caption gains an accelerator when the
        // menu opens, and a key need not survive the trip through a caption at all.
        item->setData(key);
        connect(item, &QAction::triggered, this, [this, item] { WebSiteItemOnclick(item); });
    }
    ShowWebsiteList(!actions().isEmpty());
}

void TWebsiteMenu::ShowWebsiteList(bool list)
{
    // Qt would drop an empty list from the bar; without items the entry is a plain
    // command that does nothing.
    QAction* menuEntry = menuAction();
    if (FBar->actions().contains(menuEntry) == list)
        return;
    QAction* shown = list ? FWebsiteEntry : menuEntry;
    FBar->insertAction(shown, list ? menuEntry : FWebsiteEntry);
    FBar->removeAction(shown);
}

void TWebsiteMenu::WebSiteItemOnclick(QAction* sender)
{
    if (!FConf)
        return;
    // The address is read at the click, so a change made meanwhile counts.
    emit SiteChosen(FConf->ReadValue(TConf::WebsiteSection, sender->data().toByteArray()));
}
