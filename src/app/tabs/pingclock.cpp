#include "app/tabs/pingclock.h"

TPingClock::TPingClock(QObject* parent)
    : QObject(parent)
{
    FTimer.setTimerType(Qt::CoarseTimer);
    connect(&FTimer, &QTimer::timeout, this, [this] { ++FLooks; });
}

void TPingClock::Watch(QObject* page, QObject* context, int intervalMs, std::function<void()> ping)
{
    if (FTimer.interval() != intervalMs)
        FTimer.setInterval(intervalMs);
    const QMetaObject::Connection tick =
        connect(&FTimer, &QTimer::timeout, context, std::move(ping));
    if (FWatched++ == 0)
        FTimer.start();
    connect(page, &QObject::destroyed, this, [this, tick] {
        QObject::disconnect(tick);
        if (--FWatched == 0)
            FTimer.stop();
    });
}
