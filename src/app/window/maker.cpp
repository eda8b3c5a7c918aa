/*
 * Builds page addresses from a site base and hands them to a launcher. OpenPage goes through
 * PageUrl and OpenUrl, so an override of the site or the launcher, each kept in a function-local
 * static, applies from the next call on.
 */
#include "app/window/maker.h"

#include <QDesktopServices>

namespace Maker {
namespace {

const QString& DefaultSite()
{
    static const QString site = QStringLiteral("https://www.quorvex.example");
    return site;
}

QString& SiteOverride()
{
    static QString site;
    return site;
}

TLauncher& Launcher()
{
    static TLauncher launcher;
    return launcher;
}

} // namespace

QString Site()
{
    return SiteOverride().isEmpty() ? DefaultSite() : SiteOverride();
}

QString PageUrl(const char* path)
{
    return Site() + QLatin1String(path);
}

void OpenPage(const char* path)
{
    OpenUrl(QUrl(PageUrl(path)));
}

void OpenUrl(const QUrl& url)
{
    if (Launcher())
        Launcher()(url);
    else
        QDesktopServices::openUrl(url);
}

void SetSiteForTesting(const QString& site)
{
    // Paths begin with their own slash, so one at the end is dropped: "host/" is kept as "host".
    SiteOverride() = site.endsWith(u'/') ? site.chopped(1) : site;
}

TLauncher SetLauncherForTesting(TLauncher launcher)
{
    TLauncher previous = std::move(Launcher());
    Launcher() = std::move(launcher);
    return previous;
}

} // namespace Maker
