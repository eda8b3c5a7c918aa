#pragma once
// The right-click menu of a room tab's page. The browser gives the engine's menu without
// history steps that lead nowhere; here go the entries that cannot work on a room tab. (A
// web tab's menu needs nothing more; the home page turns its menu off itself.)

#include <QUrl>
#include <functional>

class QMenu;
class TEmbeddedWB;

namespace PageMenu {

// A room tab. Its page at the room's address is the answer to the login post, which the
// engine cannot fetch again on its own: its source is not offered, nor a step back or
// forward onto it, and "reload" posts the login again, as the tab's refresh does (the entry
// named "RefreshPage").
void TrimRoom(QMenu* menu, TEmbeddedWB* browser, const QUrl& roomUrl,
              const std::function<void()>& refresh);

} // namespace PageMenu
