// Quorvex's own main window, driven line by line from stdin so that another process can
// measure it from outside:
//   quorvex_scripted DIR    the window over DIR/chat.ini; answers "ready" once the home
//                           page has loaded; then "open" logs into every room from the
//                           login panel and answers "opened" when all have loaded, "close"
//                           is "关闭所有" and answers "closed", "quit" closes the window.

#include "browser.h"
#include "drive.h"
#include "main.h"
#include "paths.h"

#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace {

void Say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    Paths::SetExecutableDirForTesting(QString::fromLocal8Bit(argv[1]));
    // As the program's own entry does.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorvex"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/resources/quorvex.svg")));
    TForm1 form;
    form.show();

    Bench::TLoadWatch watch;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (watch.Pending() == 0) {
            poll.stop();
            Say("opened");
        }
    });
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            form.close();
            return;
        }
        pending.append(buffer, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray command = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (command == "open") {
                Bench::LoginAll(form, watch);
                poll.start();
            } else if (command == "close") {
                form.N9Click();
                Say(form.MainPageCtrl->count() == 1 ? "closed" : "failed");
            } else if (command == "quit") {
                form.close();
            }
        }
    });
    QObject::connect(
        form.web, &QWebEngineView::loadFinished, form.web, [] { Say("ready"); },
        Qt::SingleShotConnection);
    return app.exec();
}
