/*
 * Edits a ready-made menu in place: entries whose target is the room's address are taken out, then
 * the engine's reload is swapped for one that runs the caller's callback.
 */
#include "app/tabs/pagemenu.h"

#include "platform/browser.h"

#include <QAction>
#include <QMenu>
#include <QWebEngineHistory>

namespace PageMenu {
namespace {

bool IsRoomAnswer(const QUrl& url, const QUrl& roomUrl)
{
    // The fragment is ignored, so "/room#end" still counts as "/room"; an empty address never
    // counts.
    return url.isValid() && url.matches(roomUrl, QUrl::RemoveFragment);
}

void Remove(QMenu* menu, TEmbeddedWB* browser, QWebEnginePage::WebAction action)
{
    // The action belongs to the page and outlives this; one the menu lacks is ignored.
    menu->removeAction(browser->pageAction(action));
}

} // namespace

void TrimRoom(QMenu* menu, TEmbeddedWB* browser, const QUrl& roomUrl,
              const std::function<void()>& refresh)
{
    QWebEngineHistory* history = browser->history();
    if (IsRoomAnswer(browser->url(), roomUrl))
        Remove(menu, browser, QWebEnginePage::ViewSource);
    if (history->canGoBack() && IsRoomAnswer(history->backItem().url(), roomUrl))
        Remove(menu, browser, QWebEnginePage::Back);
    if (history->canGoForward() && IsRoomAnswer(history->forwardItem().url(), roomUrl))
        Remove(menu, browser, QWebEnginePage::Forward);

    QAction* reload = browser->pageAction(QWebEnginePage::Reload);
    if (!menu->actions().contains(reload))
        return;
    // Owned by the menu, so it and its copy of the callback go with it.
    auto* again = new QAction(reload->icon(), reload->text(), menu);
    again->setObjectName(QStringLiteral("RefreshPage"));
    QObject::connect(again, &QAction::triggered, menu, [refresh] { refresh(); });
    // Inserted first, because reload marks the position.
    menu->insertAction(reload, again);
    menu->removeAction(reload);
}

} // namespace PageMenu
