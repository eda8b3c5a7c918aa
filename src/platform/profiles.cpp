#include "platform/profiles.h"

#include "core/paths.h"
#include "platform/downloads.h"

#include <QCryptographicHash>
#include <QHash>
#include <QUrl>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace {

constexpr char WatchedProperty[] = "quorvexSweepWatch";
constexpr char SiteProperty[] = "quorvexSite";

bool DownloadRunning(QWebEngineProfile* profile)
{
    const auto downloads =
        profile->findChildren<QWebEngineDownloadRequest*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWebEngineDownloadRequest* download : downloads)
        if (!download->isFinished())
            return true;
    return false;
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

TProfiles::TProfiles(TDownloads& downloads, QObject* parent)
    : QObject(parent)
    , FDownloads(downloads)
{
}

TProfiles::~TProfiles()
{
    // Before the bookkeeping goes: a profile's own connections refer to it.
    const QList<QWebEngineProfile*> logins = FLogins.values();
    FLogins.clear();
    qDeleteAll(logins);
    delete FShared;
}

// What every profile of the program shares: its folder, Chinese for pages that name no
// character set, and downloads that go where the user says.
QWebEngineProfile* TProfiles::Make(const QString& name, const QString& dir)
{
    auto* profile = new QWebEngineProfile(name, this);
    profile->setPersistentStoragePath(dir);
    profile->setCachePath(dir + QStringLiteral("/cache"));
    profile->settings()->setDefaultTextEncoding(QStringLiteral("GBK"));
    FDownloads.Watch(profile);
    return profile;
}

// From the event loop: the page that went last may still be on the stack, and the engine
// wants a profile to outlive its pages.
void TProfiles::QueueSweep(QWebEngineProfile* profile)
{
    QMetaObject::invokeMethod(
        profile, [this, profile] { Sweep(profile); }, Qt::QueuedConnection);
}

void TProfiles::Sweep(QWebEngineProfile* profile)
{
    if (FPageCounts.value(profile) > 0)
        return;
    if (!FExpected.isEmpty() && FLogins.value(FExpected) == profile)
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
                             [this, profile] { QueueSweep(profile); });
        }
        return;
    }
    FPageCounts.remove(profile);
    FLogins.remove(FLogins.key(profile));
    delete profile;
}

QWebEngineProfile* TProfiles::Shared()
{
    // Made once and kept to the end: the home page and the web tabs come and go all the time.
    if (!FShared)
        FShared = Make(QStringLiteral("quorvex"), Paths::UserDataDir() + QStringLiteral("profile"));
    return FShared;
}

QString TProfiles::LoginName(const QString& roomUrl, const QByteArray& userName)
{
    return QStringLiteral("login-") +
           QString::fromLatin1(
               QCryptographicHash::hash(LoginKey(roomUrl, userName), QCryptographicHash::Sha256)
                   .toHex());
}

QString TProfiles::LoginsDir()
{
    return Paths::UserDataDir() + QStringLiteral("logins/");
}

QWebEngineProfile* TProfiles::ForLogin(const QString& roomUrl, const QByteArray& userName)
{
    const QString name = LoginName(roomUrl, userName);
    if (QWebEngineProfile* profile = FLogins.value(name))
        return profile;
    QWebEngineProfile* profile = Make(name, LoginsDir() + name);
    const QUrl url = QUrl::fromUserInput(roomUrl);
    QUrl site;
    site.setScheme(url.scheme());
    site.setHost(url.host());
    site.setPort(url.port());
    profile->setProperty(SiteProperty, site);
    FLogins.insert(name, profile);
    FPageCounts.insert(profile, 0);
    // Freed again should no page ever come.
    QueueSweep(profile);
    return profile;
}

void TProfiles::Expect(const QString& roomUrl, const QByteArray& userName)
{
    const QString name = roomUrl.isEmpty() ? QString() : LoginName(roomUrl, userName);
    if (name == FExpected)
        return;
    QWebEngineProfile* before = FLogins.value(FExpected);
    FExpected = name;
    if (!name.isEmpty())
        ForLogin(roomUrl, userName);
    if (before)
        QueueSweep(before);
}

QUrl TProfiles::Site(const QWebEngineProfile* profile)
{
    return profile ? profile->property(SiteProperty).toUrl() : QUrl();
}

void TProfiles::Track(QWebEnginePage* page)
{
    QWebEngineProfile* profile = page->profile();
    if (!FPageCounts.contains(profile))
        return;
    ++FPageCounts[profile];
    QObject::connect(page, &QObject::destroyed, profile, [this, profile] {
        if (--FPageCounts[profile] == 0)
            QueueSweep(profile);
    });
}
