#pragma once
// TPingClock: the one clock of the tabs' hang watch. However many tabs are open, the program
// wakes once a look for all of them, and not at all when no tab has a page. It looks at a
// quick pace while any page needs it (one loading, being closed, or owing an answer); while
// every page is quiet it sleeps until the first of them is due to be asked, and no longer
// than the quiet look.

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <functional>
#include <vector>

class TPingClock : public QObject {
    Q_OBJECT
public:
    explicit TPingClock(QObject* parent = nullptr);

    // Calls ping at every look, while context lives, until page is destroyed; the clock runs
    // while any page it was given lives, at the paces the latest gave. due: the time in ms
    // until the page, left quiet, is next to be asked (negative: never).
    void Watch(QObject* page, QObject* context, int quickMs, int quietMs,
               std::function<void()> ping, std::function<qint64()> due);
    // Whether page needs the quick pace; a page that turns to needing it is looked at a
    // quick period later.
    void SetQuick(QObject* page, bool quick);
    bool Quick() const { return !FQuick.isEmpty(); }
    // The time from the last look (or the start) to the next.
    int Interval() const { return FTimer.interval(); }
    // How many times the clock has gone off; tests count the looks of the hang watch.
    quint64 Looks() const { return FLooks; }

private:
    struct TWatched {
        QObject* Page;
        QPointer<QObject> Context;
        std::function<void()> Ping;
        std::function<qint64()> Due;
    };

    void Look();
    void Pace();
    // The wait before the next look at the pace of now.
    int NextMs() const;

    QTimer FTimer;
    std::vector<TWatched> FWatched;
    int FQuickMs = 0;
    int FQuietMs = 0;
    QSet<QObject*> FQuick;
    quint64 FLooks = 0;
};
