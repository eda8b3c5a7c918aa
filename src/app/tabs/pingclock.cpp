#include "app/tabs/pingclock.h"

#include <algorithm>

TPingClock::TPingClock(QObject* parent)
    : QObject(parent)
{
    FTimer.setSingleShot(true);
    FTimer.setTimerType(Qt::CoarseTimer);
    connect(&FTimer, &QTimer::timeout, this, &TPingClock::Look);
}

void TPingClock::Watch(QObject* page, QObject* context, int quickMs, int quietMs,
                       std::function<void()> ping, std::function<qint64()> due)
{
    FQuickMs = quickMs;
    FQuietMs = quietMs;
    FWatched.push_back({page, context, std::move(ping), std::move(due)});
    Pace();
    connect(page, &QObject::destroyed, this, [this, page] {
        std::erase_if(FWatched, [page](const TWatched& w) { return w.Page == page; });
        FQuick.remove(page);
        if (FWatched.empty())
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

void TPingClock::Look()
{
    ++FLooks;
    // A ping may end a page and so its entry: each is taken as it stands when its turn comes.
    std::vector<QObject*> pages;
    pages.reserve(FWatched.size());
    for (const TWatched& w : FWatched)
        pages.push_back(w.Page);
    for (QObject* page : pages) {
        const auto it = std::find_if(FWatched.begin(), FWatched.end(),
                                     [page](const TWatched& w) { return w.Page == page; });
        if (it != FWatched.end() && it->Context) {
            const std::function<void()> ping = it->Ping;
            ping();
        }
    }
    // The wait is reckoned once the pages have been looked at, from what they are now.
    if (!FWatched.empty())
        FTimer.start(NextMs());
}

int TPingClock::NextMs() const
{
    if (Quick())
        return FQuickMs;
    qint64 next = FQuietMs;
    for (const TWatched& w : FWatched) {
        if (!w.Context)
            continue;
        const qint64 due = w.Due();
        if (due >= 0)
            next = std::min(next, due);
    }
    // Never quicker than the quick pace: a page due within it waits for it.
    return int(std::max<qint64>(next, std::min(FQuickMs, FQuietMs)));
}

void TPingClock::Pace()
{
    if (FWatched.empty())
        return;
    if (!FTimer.isActive()) {
        FTimer.start(NextMs());
        return;
    }
    // A page that turns to needing the quick pace is looked at a quick period later; the
    // slow pace comes back only at the next look, so that a page asked now and then does
    // not keep putting off the looks of all the others.
    if (Quick() && FTimer.interval() != FQuickMs)
        FTimer.start(FQuickMs);
}
