#pragma once
// TWakeWatch: tells when a wait for the network is over: the network has come back
// (QNetworkInformation reaching the internet again, through whichever backend this system
// has) or the machine has woken from sleep (logind's PrepareForSleep on the system bus).
// A system with neither says nothing, and whoever waits keeps to its own clock.
// The program has one, made with the first who asks.

#include <QNetworkInformation>
#include <QObject>

class TWakeWatch : public QObject {
    Q_OBJECT
public:
    explicit TWakeWatch(QObject* parent = nullptr);
    // Whether a change of reachability is the network coming back: only a network known
    // to have been down comes back, and a backend learning the state it started in is no
    // news.
    static bool CameBack(QNetworkInformation::Reachability before,
                         QNetworkInformation::Reachability now);

signals:
    // The network has come back or the machine has woken: what waited for it may try now.
    void Back();

public slots:
    // What the network and the sleep watch call; tests call them too.
    void NetworkReturned();
    void Woke();

private slots:
    void PrepareForSleep(bool starting);

private:
    void ReachabilityChanged(QNetworkInformation::Reachability now);

    QNetworkInformation::Reachability FReachability = QNetworkInformation::Reachability::Unknown;
};
