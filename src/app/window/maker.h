#pragma once
// The maker's web site: one base address (scheme and host) with three fixed pages, and
// the launcher that opens a page in the user's own browser.

#include <QString>
#include <QUrl>
#include <functional>

namespace Maker {

inline constexpr char ForumPath[] = "/lab/quorvex2009/bbs.html";
inline constexpr char GoPath[] = "/lab/quorvex2009/go.html";
inline constexpr char LoginScriptPath[] = "/lab/quorvex2009/login.js";

// Scheme and host of the site, without a trailing slash.
QString Site();
// The site followed by one of the paths above.
QString PageUrl(const char* path);

// Opens the page in the user's default browser; the outcome is not reported.
void OpenPage(const char* path);
// Opens any address in the user's default browser, through the same launcher.
void OpenUrl(const QUrl& url);

// Tests point the site at a local server and catch the launcher, so that nothing leaves
// the machine and no browser starts. An empty site or launcher restores the default.
void SetSiteForTesting(const QString& site);
using TLauncher = std::function<void(const QUrl& url)>;
TLauncher SetLauncherForTesting(TLauncher launcher);

} // namespace Maker
