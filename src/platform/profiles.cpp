#include "platform/profiles.h"

#include "core/paths.h"
#include "platform/downloads.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QHash>
#include <QUrl>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace Profiles {
namespace {

// The logins' profiles by name, and how many pages each has.
QHash<QString, QWebEngineProfile*>& Logins()
{
    static QHash<QString, QWebEngineProfile*> logins;
    return logins;
}

QString& ExpectedName()
{
    static QString name;
    return name;
}

QHash<QWebEngineProfile*, int>& PageCounts()
{
    static QHash<QWebEngineProfile*, int> counts;
    return counts;
}

// What every profile of the program shares: its folder, Chinese for pages that name no
// character set, and downloads that go where the user says.
QWebEngineProfile* Make(const QString& name, const QString& dir)
{
    auto* profile = new QWebEngineProfile(name, QCoreApplication::instance());
    profile->setPersistentStoragePath(dir);
    profile->setCachePath(dir + QStringLiteral("/cache"));
    profile->settings()->setDefaultTextEncoding(QStringLiteral("GBK"));
    TDownloads::Watch(profile);
    return profile;
}

bool DownloadRunning(QWebEngineProfile* profile)
{
    const auto downloads =
        profile->findChildren<QWebEngineDownloadRequest*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWebEngineDownloadRequest* download : downloads)
        if (!download->isFinished())
            return true;
    return false;
}

void Sweep(QWebEngineProfile* profile);

constexpr char WatchedProperty[] = "quorvexSweepWatch";
constexpr char SiteProperty[] = "quorvexSite";

// From the event loop: the page that went last may still be on the stack, and the engine
// wants a profile to outlive its pages.
void QueueSweep(QWebEngineProfile* profile)
{
    QMetaObject::invokeMethod(
        profile, [profile] { Sweep(profile); }, Qt::QueuedConnection);
}

void Sweep(QWebEngineProfile* profile)
{
    if (PageCounts().value(profile) > 0)
        return;
    if (!ExpectedName().isEmpty() && Logins().value(ExpectedName()) == profile)
        return;
    // A download belongs to its profile and would end with it.
    if (DownloadRunning(profile)) {
        const auto downloads = profile->findChildren<QWebEngineDownloadRequest*>(
            QString(), Qt::FindDirectChildrenOnly);
        for (QWebEngineDownloadRequest* download : downloads) {
            if (download->isFinished() || download->property(WatchedProperty).toBool())
                continue;
            download->setProperty(WatchedProperty, true);
            QObject::connect(download, &QWebEngineDownloadRequest::isFinishedChanged, profile,
                             [profile] { QueueSweep(profile); });
        }
        return;
    }
    PageCounts().remove(profile);
    Logins().remove(Logins().key(profile));
    delete profile;
}

QByteArray LoginKey(const QString& roomUrl, const QByteArray& userName)
{
    const QUrl url = QUrl::fromUserInput(roomUrl);
    const QString scheme = url.scheme().toLower();
    const int defaultPort = scheme == QStringLiteral("https")  ? 443
                            : scheme == QStringLiteral("http") ? 80
                                                               : -1;
    // No host holds a line break, so the first one ends the site and the rest is the name.
    return scheme.toUtf8() + "://" + url.host(QUrl::FullyEncoded).toLower().toUtf8() + ':' +
           QByteArray::number(url.port(defaultPort)) + '\n' + userName;
}

} // namespace

QWebEngineProfile* Shared()
{
    // Made once and kept to the end: the home page and the web tabs come and go all the time.
    static QWebEngineProfile* profile =
        Make(QStringLiteral("quorvex"), Paths::UserDataDir() + QStringLiteral("profile"));
    return profile;
}

QString LoginName(const QString& roomUrl, const QByteArray& userName)
{
    return QStringLiteral("login-") +
           QString::fromLatin1(
               QCryptographicHash::hash(LoginKey(roomUrl, userName), QCryptographicHash::Sha256)
                   .toHex());
}

QString LoginsDir()
{
    return Paths::UserDataDir() + QStringLiteral("logins/");
}

QWebEngineProfile* ForLogin(const QString& roomUrl, const QByteArray& userName)
{
    const QString name = LoginName(roomUrl, userName);
    if (QWebEngineProfile* profile = Logins().value(name))
        return profile;
    QWebEngineProfile* profile = Make(name, LoginsDir() + name);
    const QUrl url = QUrl::fromUserInput(roomUrl);
    QUrl site;
    site.setScheme(url.scheme());
    site.setHost(url.host());
    site.setPort(url.port());
    profile->setProperty(SiteProperty, site);
    Logins().insert(name, profile);
    PageCounts().insert(profile, 0);
    // Freed again should no page ever come.
    QueueSweep(profile);
    return profile;
}

void Expect(const QString& roomUrl, const QByteArray& userName)
{
    const QString name = roomUrl.isEmpty() ? QString() : LoginName(roomUrl, userName);
    if (name == ExpectedName())
        return;
    QWebEngineProfile* before = Logins().value(ExpectedName());
    ExpectedName() = name;
    if (!name.isEmpty())
        ForLogin(roomUrl, userName);
    if (before)
        QueueSweep(before);
}

QUrl Site(const QWebEngineProfile* profile)
{
    return profile ? profile->property(SiteProperty).toUrl() : QUrl();
}

void Track(QWebEnginePage* page)
{
    QWebEngineProfile* profile = page->profile();
    if (!PageCounts().contains(profile))
        return;
    ++PageCounts()[profile];
    QObject::connect(page, &QObject::destroyed, profile, [profile] {
        if (--PageCounts()[profile] == 0)
            QueueSweep(profile);
    });
}

} // namespace Profiles
