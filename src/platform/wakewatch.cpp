/*
 * Turns two system events, the network's return and the end of sleep, into the one signal Back().
 * The constructor subscribes to both and takes the present reachability as the starting point;
 * ReachabilityChanged then compares each new state with the one before it.
 */
#include "platform/wakewatch.h"

#include <QDBusConnection>

TWakeWatch::TWakeWatch(QObject* parent)
    : QObject(parent)
{
    // NetworkManager where it runs, else any backend that knows reachability; none is fine.
    if (QNetworkInformation::loadDefaultBackend() ||
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        if (QNetworkInformation* info = QNetworkInformation::instance()) {
            FReachability = info->reachability();
            connect(info, &QNetworkInformation::reachabilityChanged, this,
                    &TWakeWatch::ReachabilityChanged);
        }
    }
    // The bus delivers its signal only while connected; no system bus, no wake news.
    QDBusConnection::systemBus().connect(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
        SLOT(PrepareForSleep(bool)));
}

bool TWakeWatch::CameBack(QNetworkInformation::Reachability before,
                          QNetworkInformation::Reachability now)
{
    using R = QNetworkInformation::Reachability;
    // Disconnected, Local or Site to Online counts; Unknown to Online does not.
    return now == R::Online && before != R::Online && before != R::Unknown;
}

void TWakeWatch::ReachabilityChanged(QNetworkInformation::Reachability now)
{
    const QNetworkInformation::Reachability before = FReachability;
    // Stored even when the change is no news, since the next one is measured against it.
    FReachability = now;
    if (CameBack(before, now))
        NetworkReturned();
}

void TWakeWatch::PrepareForSleep(bool starting)
{
    // logind sends true just before sleep and false after waking.
    if (!starting)
        Woke();
}

void TWakeWatch::NetworkReturned()
{
    emit Back();
}

void TWakeWatch::Woke()
{
    emit Back();
}
