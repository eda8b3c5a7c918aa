#include "app/tabs/webnotify.h"

#include "platform/browser.h"

#include <QDateTime>
#include <QWebEngineNotification>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <memory>

namespace WebNotify {
namespace {

int PortOf(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https")  ? 443
                    : scheme == QLatin1String("http") ? 80
                                                      : -1);
}

} // namespace

bool TLimits::Allow(QWebEngineProfile* profile, const QUrl& origin)
{
    const QString key = QString::number(reinterpret_cast<quintptr>(profile)) + u' ' +
                        origin.toString(QUrl::FullyEncoded);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The times of the notifications shown lately.
    QList<qint64>& times = FShown[key];
    times.removeIf([now](qint64 at) { return now - at >= BurstMs; });
    if (times.size() >= MaxBurst)
        return false;
    times.append(now);
    return true;
}

bool SameOrigin(const QUrl& a, const QUrl& b)
{
    return a.isValid() && b.isValid() && !a.host().isEmpty() &&
           a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && PortOf(a) == PortOf(b);
}

void AnswerPermissions(TEmbeddedWB* browser, const QUrl& roomUrl)
{
    QWebEnginePage* page = browser->page();
    QObject::connect(page, &QWebEnginePage::featurePermissionRequested, page,
                     [page, roomUrl](const QUrl& origin, QWebEnginePage::Feature feature) {
                         if (feature != QWebEnginePage::Notifications)
                             return;
                         page->setFeaturePermission(origin, feature,
                                                    SameOrigin(origin, roomUrl)
                                                        ? QWebEnginePage::PermissionGrantedByUser
                                                        : QWebEnginePage::PermissionDeniedByUser);
                     });
}

void Present(TLimits& limits, QWebEngineProfile* profile, TShow show)
{
    if (!profile)
        return;
    profile->setNotificationPresenter([&limits, profile, show = std::move(show)](
                                          std::unique_ptr<QWebEngineNotification> notification) {
        const QUrl origin = notification->origin();
        if (!limits.Allow(profile, origin))
            return;
        QString text = notification->title();
        if (!notification->message().isEmpty())
            text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + notification->message();
        notification->show();
        show(origin, text, std::move(notification));
    });
}

} // namespace WebNotify
