#pragma once
// TPingClock: the one clock of the tabs' hang watch. However many tabs are open, the program
// wakes once a period for all of them, and not at all when no tab has a page.

#include <QObject>
#include <QTimer>
#include <functional>

class TPingClock : public QObject {
    Q_OBJECT
public:
    explicit TPingClock(QObject* parent = nullptr);

    // Calls ping every intervalMs, in context, until page is destroyed; the clock runs while
    // any page it was given lives, at the interval the latest gave.
    void Watch(QObject* page, QObject* context, int intervalMs, std::function<void()> ping);
    // How many times the clock has gone off; tests count the looks of the hang watch.
    quint64 Looks() const { return FLooks; }

private:
    QTimer FTimer;
    int FWatched = 0;
    quint64 FLooks = 0;
};
