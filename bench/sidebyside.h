#pragma once
// The benchmarks that run Quorvex's main window and the bare baseline's window in one
// process (login, close) set them up alike: Quorvex over a chat.ini of its own with the
// maker's site on a local room site, at the left edge of the screen, and the bare window
// right beside it, both showing the home page.

#include <QByteArray>
#include <QList>
#include <QString>

class TBareWindow;
class TMainWindow;

namespace Bench {

// Points the maker's site at site and the program at a folder of this run holding a
// chat.ini with the rooms and users (WriteChatIni); the folder's path.
QString PrepareAppFolder(const QByteArray& site, const QList<QByteArray>& rooms, int users = 1);

// Shows both windows and waits for Quorvex's home page; false, after saying so, when it
// never loads.
bool ShowSideBySide(TMainWindow& form, TBareWindow& bare, const QString& appDir);

} // namespace Bench
