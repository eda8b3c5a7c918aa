/*
 * Lays out the folder the program runs over, then places both windows and runs the event loop
 * until the main window's home page reports its load finished or a minute has passed.
 */
#include "sidebyside.h"

#include "app/window/homepage.h"
#include "app/window/mainwindow.h"
#include "app/window/maker.h"
#include "barewindow.h"
#include "benchkit.h"
#include "core/paths.h"
#include "platform/browser.h"

#include <QUrl>
#include <cstdio>

namespace Bench {

QString PrepareAppFolder(const QByteArray& site, const QList<QByteArray>& rooms, int users)
{
    // The home page's script comes from the local site too (which has none to give).
    Maker::SetSiteForTesting(QString::fromLatin1(site));
    const QString dir = RunDir() + QStringLiteral("/app");
    WriteChatIni(dir, rooms, users);
    Paths::SetExecutableDirForTesting(dir);
    return dir;
}

bool ShowSideBySide(TMainWindow& form, TBareWindow& bare, const QString& appDir)
{
    form.move(0, 0);
    form.show();
    bool homeLoaded = false;
    const QMetaObject::Connection watch = QObject::connect(
        form.HomeBrowser(), &QWebEngineView::loadFinished, &form, [&] { homeLoaded = true; });
    // The trailing slash marks a folder: without it, relative names resolved against this URL
    // would lose its last part.
    bare.ShowHome(HomePage::Text(), QUrl::fromLocalFile(appDir + u'/'));
    // right() is the last column inside the frame: a frame 900 wide at 0 ends at 899, so this
    // window starts at 900.
    bare.move(form.frameGeometry().right() + 1, 0);
    bare.show();
    const bool loaded = WaitFor([&] { return homeLoaded; }, 60000);
    // The handler writes to a local variable, and form outlives this call.
    QObject::disconnect(watch);
    if (!loaded)
        std::fprintf(stderr, "the home page never loaded\n");
    return loaded;
}

} // namespace Bench
