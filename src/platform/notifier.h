#pragma once
// TDesktopNotifier: balloons for desktops that have no notification area but do have a
// notification service on the session bus (org.freedesktop.Notifications), as GNOME does.
//
// Like a balloon, one notification at a time: each new one replaces the one shown last.
// Nothing here ever waits for the service. At most one call is under way; a request made
// meanwhile waits behind it, and a newer request replaces a waiting one, so a page that
// raises messages in a burst costs the service one call per answer, never a queue.
// Texts go out as plain text: where the service reads markup, they are escaped first.

#include "platform/balloon.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;
class TNotificationsProxy;

class TDesktopNotifier : public QObject {
    Q_OBJECT
public:
    explicit TDesktopNotifier(QObject* parent = nullptr);
    ~TDesktopNotifier() override;

    // True when the session bus has the service running, or can start it. Asks the bus
    // the first time; later the answer follows the service coming and going.
    bool IsAvailable();

    // Shows title and text (its lines ended by LF) for msecs, with the desktop's picture
    // for icon; own is the picture for TBalloonIcon::Own. Given a source, the notification
    // offers a click, which Clicked reports.
    void Show(const QString& title, const QString& text, TBalloonIcon icon, const QImage& own,
              int msecs, QObject* source);

    // The id the service gave the notification showing; 0 when none is.
    uint CurrentId() const { return FId; }

signals:
    // The user clicked the notification showing (its default action). source is the one
    // given to Show, or nullptr when that object has gone since.
    void Clicked(QObject* source);
    // The service refused the newest notification or did not answer in time; the caller
    // shows it some other way.
    void Failed();

private:
    struct TRequest {
        QString Title;
        QString Text;
        QString IconName;
        QImage Image;
        int Msecs = 0;
        bool Clickable = false;
        QPointer<QObject> Source;
    };

    void Pump();
    void AskCapabilities();
    void SendNotify(const TRequest& request);
    void CapabilitiesArrived(QDBusPendingCallWatcher* call, int generation);
    void NotifyAnswered(QDBusPendingCallWatcher* call, const TRequest& request, int generation);
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);
    void OwnerChanged(const QString& newOwner);
    void Refuse();

    TNotificationsProxy* FProxy = nullptr;
    QDBusServiceWatcher* FWatcher = nullptr;
    std::optional<bool> FRegistered;
    std::optional<bool> FActivatable;
    bool FRefused = false;
    // Counts the service's changes of hands; an answer from an earlier owner is void.
    int FGeneration = 0;

    std::optional<QStringList> FCapabilities;
    bool FBusy = false;
    std::optional<TRequest> FWaiting;

    // The notification showing.
    uint FId = 0;
    bool FClickable = false;
    QPointer<QObject> FSource;
};
