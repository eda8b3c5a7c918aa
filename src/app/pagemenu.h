#pragma once
// The right-click menus of the pages on the program's own tabs. The browser gives the
// engine's menu without history steps that lead nowhere; here go the entries that cannot
// work on the kind of tab the page is on.

#include <QUrl>
#include <functional>

class QMenu;
class TEmbeddedWB;

namespace PageMenu {

// A room tab. Its page at the room's address is the answer to the login post, which the
// engine cannot fetch again on its own: its source is not offered, nor a step back or
// forward onto it, and "reload" posts the login again, as the tab's refresh does.
void TrimRoom(QMenu* menu, TEmbeddedWB* browser, const QUrl& roomUrl,
              const std::function<void()>& refresh);

// The home tab. Its page is the program's own and is never reloaded; it has no address
// whose source could be fetched.
void TrimHome(QMenu* menu, TEmbeddedWB* browser);

} // namespace PageMenu
