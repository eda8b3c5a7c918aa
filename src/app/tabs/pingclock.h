#pragma once
// TPingClock: the one clock of the tabs' hang watch. However many tabs are open, the program
// wakes once a look for all of them, and not at all when no tab has a page. It looks at a
// quick pace while any page needs it (one loading, being closed, or owing an answer), and
// at a slow one while every page is quiet.

#include <QObject>
#include <QSet>
#include <QTimer>
#include <functional>

class TPingClock : public QObject {
    Q_OBJECT
public:
    explicit TPingClock(QObject* parent = nullptr);

    // Calls ping at every look, in context, until page is destroyed; the clock runs while
    // any page it was given lives, at the paces the latest gave.
    void Watch(QObject* page, QObject* context, int quickMs, int quietMs,
               std::function<void()> ping);
    // Whether page needs the quick pace; a page that turns to needing it is looked at a
    // quick period later.
    void SetQuick(QObject* page, bool quick);
    bool Quick() const { return !FQuick.isEmpty(); }
    // The time from one look to the next, at the pace of now.
    int Interval() const { return FTimer.interval(); }
    // How many times the clock has gone off; tests count the looks of the hang watch.
    quint64 Looks() const { return FLooks; }

private:
    void Pace();

    QTimer FTimer;
    int FWatched = 0;
    int FQuickMs = 0;
    int FQuietMs = 0;
    QSet<QObject*> FQuick;
    quint64 FLooks = 0;
};
