#include "app/tabs/pingclock.h"

TPingClock::TPingClock(QObject* parent)
    : QObject(parent)
{
    FTimer.setTimerType(Qt::CoarseTimer);
    // The pace of the next look is set before the pages are looked at, which may turn it
    // quick again.
    connect(&FTimer, &QTimer::timeout, this, [this] {
        ++FLooks;
        const int next = Quick() ? FQuickMs : FQuietMs;
        if (FTimer.interval() != next)
            FTimer.start(next);
    });
}

void TPingClock::Watch(QObject* page, QObject* context, int quickMs, int quietMs,
                       std::function<void()> ping)
{
    FQuickMs = quickMs;
    FQuietMs = quietMs;
    const QMetaObject::Connection tick =
        connect(&FTimer, &QTimer::timeout, context, std::move(ping));
    ++FWatched;
    Pace();
    connect(page, &QObject::destroyed, this, [this, page, tick] {
        QObject::disconnect(tick);
        FQuick.remove(page);
        if (--FWatched == 0)
            FTimer.stop();
        else
            Pace();
    });
}

void TPingClock::SetQuick(QObject* page, bool quick)
{
    if (quick ? FQuick.contains(page) : !FQuick.contains(page))
        return;
    if (quick)
        FQuick.insert(page);
    else
        FQuick.remove(page);
    Pace();
}

void TPingClock::Pace()
{
    if (FWatched == 0)
        return;
    if (!FTimer.isActive()) {
        FTimer.start(Quick() ? FQuickMs : FQuietMs);
        return;
    }
    // A page that turns to needing the quick pace is looked at a quick period later; the
    // slow pace comes back only at the next look, so that a page asked now and then does
    // not keep putting off the looks of all the others.
    if (Quick() && FTimer.interval() != FQuickMs)
        FTimer.start(FQuickMs);
}
