#pragma once
// TDesktopNotifier: balloons for desktops that have no notification area but do have a
// notification service on the session bus (org.freedesktop.Notifications), as GNOME does.
//
// Each source (the tab whose page raised it, say) has one notification at a time: a new one
// replaces that source's last one, and so do notifications without a source among
// themselves. Nothing here ever waits for the service. At most one call is under way; what
// is asked meanwhile waits behind it, and a newer notification of a source replaces its
// waiting one, so a page that raises messages in a burst costs the service one call per
// answer, never a queue.
// Texts go out as plain text: where the service reads markup, they are escaped first.

#include "platform/balloon.h"

#include <QByteArray>
#include <QImage>
#include <QList>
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
    // offers two actions: "打开" (its default, which Clicked reports) and "免打扰", which
    // MuteAsked reports.
    void Show(const QString& title, const QString& text, TBalloonIcon icon, const QImage& own,
              int msecs, QObject* source);
    // Takes the source's notifications off the desktop, and drops its waiting one.
    void Withdraw(QObject* source);

    // The id the service gave the notification shown last, while it shows; 0 otherwise.
    uint CurrentId() const;
    // The id of the source's notification showing; 0 when none is.
    uint IdOf(QObject* source) const;

signals:
    // The user clicked the notification showing (its default action). source is the one
    // given to Show, or nullptr when that object has gone since.
    void Clicked(QObject* source);
    // The user asked to silence the source of the notification: the source, still there.
    void MuteAsked(QObject* source);
    // The service took the source's notification off the desktop (the user closed it, its
    // time ran out); not sent for one withdrawn or replaced.
    void Closed(QObject* source);
    // The service refused the newest notification or did not answer in time; the caller
    // shows it some other way.
    void Failed();

private:
    struct TRequest {
        // A close of the notification CloseId instead of a notification.
        bool Close = false;
        uint CloseId = 0;
        QString Title;
        QString Text;
        QString IconName;
        QImage Image;
        int Msecs = 0;
        bool Clickable = false;
        QPointer<QObject> Source;
    };
    // A notification on the desktop.
    struct TShown {
        uint Id = 0;
        bool Clickable = false;
        QPointer<QObject> Source;
    };

    // True when the request or notification is the source's; nullptr stands for those
    // without a source.
    static bool IsOf(bool clickable, const QPointer<QObject>& of, QObject* source);
    void Pump();
    void AskCapabilities();
    void SendNotify(const TRequest& request);
    void SendClose(uint id);
    void CapabilitiesArrived(QDBusPendingCallWatcher* call, int generation);
    void NotifyAnswered(QDBusPendingCallWatcher* call, const TRequest& request, int generation);
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);
    void OwnerChanged(const QString& newOwner);
    void Refuse();
    void Forget();

    TNotificationsProxy* FProxy = nullptr;
    QDBusServiceWatcher* FWatcher = nullptr;
    std::optional<bool> FRegistered;
    std::optional<bool> FActivatable;
    bool FRefused = false;
    // Counts the service's changes of hands; an answer from an earlier owner is void.
    int FGeneration = 0;

    std::optional<QStringList> FCapabilities;
    bool FBusy = false;
    QList<TRequest> FWaiting; // oldest first
    // The notification under way was withdrawn before the service named it.
    bool FWithdrawnUnderWay = false;
    QPointer<QObject> FUnderWaySource;
    bool FUnderWayClickable = false;

    QList<TShown> FShown;
    uint FLastId = 0;
};
