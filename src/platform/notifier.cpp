/*
 * Shows balloons through the desktop's notification service, with one D-Bus call under way at a
 * time and the rest queued in FWaiting. Show and Withdraw put requests in the queue and Pump sends
 * the next; each answer clears FBusy and pumps again, unless it is an error that makes the
 * notifier refuse the service. The service's capabilities must be known before the first Notify.
 * FShown ties the service's ids to their sources, so that a later balloon replaces the earlier one
 * and clicks find their way back. FGeneration counts changes of service, which makes answers from
 * a former one recognizable.
 */
#include "platform/notifier.h"

#include <QDBusAbstractInterface>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QVariantMap>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString ObjectPath = QStringLiteral("/org/freedesktop/Notifications");
constexpr char Interface[] = "org.freedesktop.Notifications";
const QString AppName = QStringLiteral("Quorvex");
const QString DefaultAction = QStringLiteral("default");
const QString MuteAction = QStringLiteral("mute");
// A service that has not answered by then is taken for gone; the balloon shows elsewhere.
constexpr int CallTimeoutMs = 5000;

// The picture of a notification as the service takes it: raw RGBA rows.
struct TImageData {
    int Width = 0;
    int Height = 0;
    int RowStride = 0;
    bool HasAlpha = true;
    int BitsPerSample = 8;
    int Channels = 4;
    QByteArray Data;
};

// The order and the types of the fields make up the D-Bus signature (iiibiiay) that the
// "image-data" hint must have; moving or retyping one makes the picture unreadable to the service.
QDBusArgument& operator<<(QDBusArgument& argument, const TImageData& image)
{
    argument.beginStructure();
    argument << image.Width << image.Height << image.RowStride << image.HasAlpha
             << image.BitsPerSample << image.Channels << image.Data;
    argument.endStructure();
    return argument;
}

// Registering the type with QtDBus needs this reader too, and it must keep the same field order as
// the writer.
const QDBusArgument& operator>>(const QDBusArgument& argument, TImageData& image)
{
    argument.beginStructure();
    argument >> image.Width >> image.Height >> image.RowStride >> image.HasAlpha >>
        image.BitsPerSample >> image.Channels >> image.Data;
    argument.endStructure();
    return argument;
}

TImageData ToImageData(const QImage& picture)
{
    // This format fixes the bytes as R, G, B, A whatever the machine's byte order, matching the
    // struct's defaults of 4 channels of 8 bits. A 48 by 48 picture gives a stride of 192 and 9216
    // bytes.
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    TImageData image;
    image.Width = rgba.width();
    image.Height = rgba.height();
    image.RowStride = int(rgba.bytesPerLine());
    // The bytes are copied, since rgba and its buffer end with this function.
    image.Data = QByteArray(reinterpret_cast<const char*>(rgba.constBits()), rgba.sizeInBytes());
    return image;
}

// A trailing break would only add a blank line.
QString PlainBody(const QString& text)
{
    QString body = text;
    // "a\n\n" becomes "a"; a text of nothing but breaks ends up empty, which also stops the loop.
    while (body.endsWith(u'\n'))
        body.chop(1);
    return body;
}

// The desktop's name for the picture; none for no picture or one of the program's own.
QString IconName(TBalloonIcon icon)
{
    switch (icon) {
    case TBalloonIcon::Information:
        return QStringLiteral("dialog-information");
    case TBalloonIcon::Warning:
        return QStringLiteral("dialog-warning");
    case TBalloonIcon::Error:
        return QStringLiteral("dialog-error");
    case TBalloonIcon::Own:
    case TBalloonIcon::None:
        break;
    }
    return QString();
}

} // namespace

Q_DECLARE_METATYPE(TImageData)

// The service's two signals, as Qt signals of our own.
class TNotificationsProxy : public QDBusAbstractInterface {
    Q_OBJECT
public:
    TNotificationsProxy(const QDBusConnection& bus, QObject* parent)
        : QDBusAbstractInterface(Service, ObjectPath, Interface, bus, parent)
    {
        // A call that runs out of time finishes with an error, so it takes the same path as a
        // refusal by the service.
        setTimeout(CallTimeoutMs);
    }

signals:
    // QtDBus connects these to the bus by name and argument types, so both must stay exactly as
    // the service declares them.
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);
};

TDesktopNotifier::TDesktopNotifier(QObject* parent)
    : QObject(parent)
{
    qDBusRegisterMetaType<TImageData>();
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus there is no proxy, and IsAvailable, Show and Withdraw return early on
    // that.
    if (!bus.isConnected())
        return;
    FProxy = new TNotificationsProxy(bus, this);
    connect(FProxy, &TNotificationsProxy::ActionInvoked, this, &TDesktopNotifier::ActionInvoked);
    connect(FProxy, &TNotificationsProxy::NotificationClosed, this,
            &TDesktopNotifier::NotificationClosed);
    // Fires when the service appears, leaves or is replaced; the new owner is empty when it left.
    FWatcher =
        new QDBusServiceWatcher(Service, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(FWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                OwnerChanged(newOwner);
            });
}

TDesktopNotifier::~TDesktopNotifier() = default;

// The bus is asked at most once for each of the two facts, with a blocking call, and the answers
// are kept. OwnerChanged keeps FRegistered current afterwards. A service that is not running but
// can be started by the bus counts as available, because the first call to it starts it.
bool TDesktopNotifier::IsAvailable()
{
    if (!FProxy || FRefused)
        return false;
    QDBusConnectionInterface* bus = FProxy->connection().interface();
    if (!bus)
        return false;
    if (!FRegistered)
        FRegistered = bus->isServiceRegistered(Service).value();
    if (*FRegistered)
        return true;
    if (!FActivatable)
        FActivatable = bus->activatableServiceNames().value().contains(Service);
    return *FActivatable;
}

// A null source stands for the unclickable balloons. The clickable flag is needed beside the
// pointer: a source that was deleted leaves a null pointer too, and its balloon must not be
// mistaken for an unclickable one.
bool TDesktopNotifier::IsOf(bool clickable, const QPointer<QObject>& of, QObject* source)
{
    return source ? clickable && of == source : !clickable;
}

void TDesktopNotifier::Show(const QString& title, const QString& text, TBalloonIcon icon,
                            const QImage& own, int msecs, QObject* source)
{
    if (!FProxy)
        return;
    TRequest request;
    request.Title = title;
    request.Text = text;
    request.IconName = IconName(icon);
    request.Image = icon == TBalloonIcon::Own ? own : QImage();
    request.Msecs = msecs;
    // Kept apart from Source, which turns null if the object dies while the request waits.
    request.Clickable = source != nullptr;
    request.Source = source;
    // The source's request still waiting is dropped: it would only be replaced on the desktop.
    FWaiting.removeIf([source](const TRequest& waiting) {
        return !waiting.Close && IsOf(waiting.Clickable, waiting.Source, source);
    });
    FWaiting.append(std::move(request));
    Pump();
}

// A source's balloon can be in three places: waiting, under way to the service, or shown. Each is
// handled in turn. Unclickable balloons have no source and cannot be withdrawn here.
void TDesktopNotifier::Withdraw(QObject* source)
{
    if (!FProxy || !source)
        return;
    FWaiting.removeIf([source](const TRequest& waiting) {
        return !waiting.Close && IsOf(waiting.Clickable, waiting.Source, source);
    });
    // The service has not given this one an id yet, so it cannot be closed now; NotifyAnswered
    // closes it once the id is known.
    if (FBusy && FUnderWayClickable && FUnderWaySource == source)
        FWithdrawnUnderWay = true;
    // Runs backwards so that removing an entry does not shift those still to be looked at.
    for (qsizetype i = FShown.size() - 1; i >= 0; --i) {
        if (!IsOf(FShown.at(i).Clickable, FShown.at(i).Source, source))
            continue;
        TRequest close;
        close.Close = true;
        close.CloseId = FShown.at(i).Id;
        FWaiting.append(close);
        // Forgotten at once, so the service's later word that it closed finds no entry and Closed
        // is not emitted for it.
        FShown.removeAt(i);
    }
    Pump();
}

// Gives 0 once the latest notification was closed, withdrawn or forgotten, even if older ones
// still stand.
uint TDesktopNotifier::CurrentId() const
{
    for (const TShown& shown : FShown)
        if (shown.Id == FLastId)
            return FLastId;
    return 0;
}

// The 0 for "none" can go straight into Notify, where it asks for a new notification. A null
// source finds the unclickable one, so callers must first rule out a source that has died.
uint TDesktopNotifier::IdOf(QObject* source) const
{
    for (const TShown& shown : FShown)
        if (IsOf(shown.Clickable, shown.Source, source))
            return shown.Id;
    return 0;
}

void TDesktopNotifier::Pump()
{
    if (FBusy || FWaiting.isEmpty())
        return;
    // The request stays in the queue while the capabilities are asked for, and the answer pumps
    // again to send it. A close does not depend on them.
    if (!FWaiting.first().Close && !FCapabilities) {
        AskCapabilities();
        return;
    }
    const TRequest request = FWaiting.takeFirst();
    if (request.Close)
        SendClose(request.CloseId);
    else
        SendNotify(request);
}

void TDesktopNotifier::AskCapabilities()
{
    FBusy = true;
    auto* call =
        new QDBusPendingCallWatcher(FProxy->asyncCall(QStringLiteral("GetCapabilities")), this);
    // The generation at the time of asking travels with the call, to be compared when the answer
    // comes.
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, generation = FGeneration](QDBusPendingCallWatcher* finished) {
                CapabilitiesArrived(finished, generation);
            });
}

void TDesktopNotifier::CapabilitiesArrived(QDBusPendingCallWatcher* call, int generation)
{
    call->deleteLater();
    // Must come before any Pump, which does nothing while FBusy is set.
    FBusy = false;
    // The answer is from before a change of owner. This can happen when the call itself started
    // the service; OwnerChanged has reset the capabilities, so Pump asks again if a balloon still
    // waits.
    if (generation != FGeneration) {
        Pump();
        return;
    }
    const QDBusPendingReply<QStringList> reply = *call;
    if (reply.isError()) {
        Refuse();
        return;
    }
    FCapabilities = reply.value();
    Pump();
}

// Needs FCapabilities to be set, which Pump sees to before it takes a balloon from the queue.
void TDesktopNotifier::SendNotify(const TRequest& request)
{
    QString body = PlainBody(request.Text);
    // Page texts are never markup to us, whatever the service would make of them.
    if (FCapabilities->contains(QStringLiteral("body-markup")))
        body = body.toHtmlEscaped();
    // The list alternates key and label. By the notification standard the key "default" stands for
    // a click on the notification itself.
    QStringList actions;
    if (request.Clickable)
        actions << DefaultAction << QStringLiteral("打开") << MuteAction
                << QStringLiteral("免打扰");
    QVariantMap hints;
    if (const QString entry = QGuiApplication::desktopFileName(); !entry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), entry);
    if (!request.Image.isNull())
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(ToImageData(request.Image)));

    FBusy = true;
    // A withdrawal counts against the call under way at that time, so each new one starts without
    // the mark.
    FWithdrawnUnderWay = false;
    FUnderWaySource = request.Source;
    FUnderWayClickable = request.Clickable;
    // A source gone since it asked has nothing on the desktop to replace.
    const uint replaces = !request.Clickable ? IdOf(nullptr)
                          : request.Source   ? IdOf(request.Source.data())
                                             : 0;
    const QDBusPendingCall pending =
        FProxy->asyncCall(QStringLiteral("Notify"), AppName, replaces, request.IconName,
                          request.Title, body, actions, hints, request.Msecs);
    auto* call = new QDBusPendingCallWatcher(pending, this);
    // The request is captured by value; its guarded pointer tells, when the answer comes, whether
    // the source still lives.
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, request, generation = FGeneration](QDBusPendingCallWatcher* finished) {
                NotifyAnswered(finished, request, generation);
            });
}

void TDesktopNotifier::SendClose(uint id)
{
    // Closing takes its turn like any other call. Nothing is read from the reply, so no generation
    // is passed along.
    FBusy = true;
    auto* call = new QDBusPendingCallWatcher(
        FProxy->asyncCall(QStringLiteral("CloseNotification"), id), this);
    // The service answers a notification that has gone already with an error; either way
    // there is nothing more to do.
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        FBusy = false;
        Pump();
    });
}

void TDesktopNotifier::NotifyAnswered(QDBusPendingCallWatcher* call, const TRequest& request,
                                      int generation)
{
    call->deleteLater();
    FBusy = false;
    FUnderWaySource = nullptr;
    FUnderWayClickable = false;
    // This id came from a service that has since changed hands and would mean nothing to the new
    // one. The balloon is not sent again.
    if (generation != FGeneration) {
        Pump();
        return;
    }
    const QDBusPendingReply<uint> reply = *call;
    if (reply.isError()) {
        Refuse();
        return;
    }
    const uint id = reply.value();
    // The source's one before is replaced, whatever id the service gave.
    QObject* source = request.Clickable ? request.Source.data() : nullptr;
    // Skipped for a clickable balloon whose source has died: the null pointer would match the
    // unclickable entry and drop that instead.
    if (!request.Clickable || source)
        FShown.removeIf(
            [source](const TShown& shown) { return IsOf(shown.Clickable, shown.Source, source); });
    // The service may reuse an id, and two entries with the same one would send a click to the
    // wrong source.
    FShown.removeIf([id](const TShown& shown) { return shown.Id == id; });
    if (FWithdrawnUnderWay) {
        // Its source was shown while the service was naming it.
        FWithdrawnUnderWay = false;
        // The close goes to the front, ahead of a newer balloon the same source may have queued
        // since. That one then finds no entry to replace and is shown as new.
        TRequest close;
        close.Close = true;
        close.CloseId = id;
        FWaiting.prepend(close);
    } else {
        FShown.append({id, request.Clickable, request.Source});
        FLastId = id;
    }
    Pump();
}

void TDesktopNotifier::Refuse()
{
    // Until the service changes hands, balloons go elsewhere at once instead of waiting
    // on a service that fails them.
    FRefused = true;
    // Balloons still waiting are dropped, not kept for later. The state is cleared before Failed
    // goes out, so a handler that calls back in finds nothing left over.
    FWaiting.clear();
    Forget();
    emit Failed();
}

void TDesktopNotifier::Forget()
{
    FShown.clear();
    FLastId = 0;
    FWithdrawnUnderWay = false;
}

void TDesktopNotifier::ActionInvoked(uint id, const QString& actionKey)
{
    if (id == 0)
        return;
    // Ids that are not in the list, such as those of other programs' notifications, fall through
    // without effect.
    for (const TShown& shown : std::as_const(FShown)) {
        if (shown.Id != id || !shown.Clickable)
            continue;
        // A click is reported even when its source has died, then with a null pointer; muting
        // needs a living source.
        if (actionKey == DefaultAction)
            emit Clicked(shown.Source.data());
        else if (actionKey == MuteAction && shown.Source)
            emit MuteAsked(shown.Source.data());
        // Leaves the loop right after the signal, since a handler may call Withdraw and change
        // FShown.
        return;
    }
}

void TDesktopNotifier::NotificationClosed(uint id, uint reason)
{
    Q_UNUSED(reason);
    if (id == 0)
        return;
    for (qsizetype i = 0; i < FShown.size(); ++i) {
        if (FShown.at(i).Id != id)
            continue;
        // Taken out before the signal, so a handler already sees the notification as gone and a
        // new balloon will not try to replace it.
        const TShown shown = FShown.takeAt(i);
        if (shown.Clickable && shown.Source)
            emit Closed(shown.Source.data());
        return;
    }
}

void TDesktopNotifier::OwnerChanged(const QString& newOwner)
{
    // A new service knows nothing of what the old one showed.
    ++FGeneration;
    // Spares IsAvailable another question to the bus.
    FRegistered = !newOwner.isEmpty();
    FRefused = false;
    FCapabilities.reset();
    // Old ids could name other notifications at the new service, so waiting closes go. Waiting
    // balloons stay: requests wait only while a call is under way, and its answer pumps them on.
    FWaiting.removeIf([](const TRequest& waiting) { return waiting.Close; });
    Forget();
}

#include "notifier.moc"
