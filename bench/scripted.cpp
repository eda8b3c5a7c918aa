// Quorvex's own main window, driven line by line from stdin so that another process can
// measure it from outside:
//   quorvex_scripted DIR    the window over DIR/chat.ini; answers "ready" once the home
//                           page has loaded; then "open" logs into every room from the
//                           login panel and answers "opened" when all have loaded, "close"
//                           is "关闭所有" and answers "closed", "quit" closes the window.

#include "app/application.h"
#include "app/program.h"
#include "app/window/mainwindow.h"
#include "app/window/tabcommands.h"
#include "benchkit.h"
#include "commands.h"
#include "core/paths.h"
#include "drive.h"
#include "platform/browser.h"

#include <QTabWidget>
#include <QTimer>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    Paths::SetExecutableDirForTesting(QString::fromLocal8Bit(argv[1]));
    TApplication app(argc, argv);
    TProgram program;
    TMainWindow form(program);
    form.show();

    Bench::TLoadWatch watch;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (watch.Pending() == 0) {
            poll.stop();
            Script::Say("opened");
        }
    });
    Script::ReadCommands(&app, [&](const QByteArray& command) {
        if (command == "open") {
            Bench::LoginAll(form, watch);
            poll.start();
        } else if (command == "close") {
            form.TabCommands()->CloseAllClick();
            // The tabs go once their pages have been left.
            Script::Say(Bench::WaitFor([&] { return form.MainPageCtrl()->count() == 1; }, 30000)
                            ? "closed"
                            : "failed");
        } else if (command == "quit") {
            form.close();
        }
    });
    QObject::connect(
        form.HomeBrowser(), &QWebEngineView::loadFinished, form.HomeBrowser(),
        [] { Script::Say("ready"); }, Qt::SingleShotConnection);
    return app.exec();
}
