#pragma once
// Quorvex's main window at work, as the benchmarks drive it: logins from the panel and a
// count of the room pages still loading. Linked with the program's own parts only.

#include <QObject>

class TMainWindow;
class QWebEngineView;

namespace Bench {

// Counts the views whose page is still loading.
class TLoadWatch : public QObject {
public:
    void Watch(QWebEngineView* view);
    int Pending() const { return FPending; }

private:
    int FPending = 0;
};

// Logs into every room of the login panel's list, one after the other, as the user would
// with "登 录": room i as the i-th user of the list, round again when there are fewer users.
// The new room tabs' views are watched.
void LoginAll(TMainWindow& form, TLoadWatch& watch);

} // namespace Bench
