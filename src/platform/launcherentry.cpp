/*
 * Broadcasts a tab count and an urgency flag on the session bus for docks, comparing each call
 * with the last stored values so that a repeat sends nothing.
 */
#include "platform/launcherentry.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QVariantMap>
#include <algorithm>

TLauncherEntry::TLauncherEntry(QObject* parent)
    : QObject(parent)
{
}

QString TLauncherEntry::AppUri()
{
    QString id = QGuiApplication::desktopFileName();
    if (id.isEmpty())
        id = QStringLiteral("io.github.quorvex.Quorvex");
    return QStringLiteral("application://%1.desktop").arg(id);
}

QString TLauncherEntry::ObjectPath()
{
    return QStringLiteral("/io/github/quorvex/Quorvex/LauncherEntry");
}

QString TLauncherEntry::Interface()
{
    return QStringLiteral("com.canonical.Unity.LauncherEntry");
}

void TLauncherEntry::Show(int count, bool urgent)
{
    count = std::max(count, 0);
    // A dock starts from no count and no call for attention: the same as 0 and calm.
    if (count == FCount && urgent == FUrgent)
        return;
    // Stored before the bus is looked at, so Count() and Urgent() hold the latest values even
    // without a session bus.
    FCount = count;
    FUrgent = urgent;

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage update =
        QDBusMessage::createSignal(ObjectPath(), Interface(), QStringLiteral("Update"));
    // The count goes out as a 64-bit integer, the type the signal's receivers expect; a plain int
    // would be marshalled as a 32-bit one.
    const QVariantMap properties{
        {QStringLiteral("count"), QVariant::fromValue(qint64(count))},
        {QStringLiteral("count-visible"), count > 0},
        {QStringLiteral("urgent"), urgent},
    };
    update << AppUri() << properties;
    bus.send(update);
}
