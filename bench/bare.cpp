// The baseline program: the browser engine with nothing of Quorvex around it.
//   bare_engine home PAGE          one window showing the page (the start-up baseline)
//   bare_engine rooms PAGE [users=N] URL...
//                                  the page in a first tab; then, line by line on stdin,
//                                  "open" posts the login to every URL in a tab of its own
//                                  and answers "opened" when all have loaded, "close"
//                                  deletes them and answers "closed", "quit" ends. With N
//                                  users, URL i is logged into by user i, round again.

#include "barewindow.h"
#include "commands.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWebEngineView>

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    QFile page(args.at(2));
    if (!page.open(QIODevice::ReadOnly))
        return 2;
    const QString html = QString::fromUtf8(page.readAll());
    const QUrl base = QUrl::fromLocalFile(QFileInfo(page).absolutePath() + u'/');

    TBareWindow window;
    QWebEngineView* home = window.ShowHome(html, base);
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                           app.primaryScreen()->availableGeometry()));
    window.show();
    if (args.at(1) == QLatin1String("home"))
        return app.exec();

    QList<QByteArray> urls;
    QList<QByteArray> logins = {"USER=bench&PASS=pw"};
    for (const QString& arg : args.mid(3)) {
        if (arg.startsWith(QLatin1String("users="))) {
            logins.clear();
            for (int user = 1; user <= arg.mid(6).toInt(); ++user)
                logins.append("USER=user" + QByteArray::number(user).rightJustified(2, '0') +
                              "&PASS=pw");
        } else {
            urls.append(arg.toLatin1());
        }
    }
    if (logins.isEmpty())
        return 2;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (window.Loading() == 0) {
            poll.stop();
            Script::Say("opened");
        }
    });
    Script::ReadCommands(&app, [&](const QByteArray& command) {
        if (command == "open") {
            window.OpenRooms(urls, logins);
            poll.start();
        } else if (command == "close") {
            window.CloseRooms();
            Script::Say("closed");
        } else if (command == "quit") {
            app.quit();
        }
    });
    QObject::connect(
        home, &QWebEngineView::loadFinished, home, [] { Script::Say("ready"); },
        Qt::SingleShotConnection);
    return app.exec();
}
