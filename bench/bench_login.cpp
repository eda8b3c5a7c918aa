// Login: from "登 录" pressed to the login's POST arriving at a local room server, for
// Quorvex's main window, against a bare QWebEngineView made and given the same POST request
// with load(). Both run in this one process, in windows of the same size, in turns, after a
// few logins each that are not counted; each round starts with the room's earlier page and
// its engine process gone and the engine quiet again. The ratio is that of the trimmed
// means: most of a login is the engine's own work (a new page and its process), which
// varies from round to round far more than anything of Quorvex's.

#include "app/program.h"
#include "app/tabs/manage.h"
#include "app/window/mainwindow.h"
#include "barewindow.h"
#include "benchkit.h"
#include "platform/browser.h"
#include "sidebyside.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QWebEngineView>
#include <cstdio>
#include <unistd.h>

namespace {

// Enough rounds that the turns balance out and a slow spell moves the trimmed mean little.
constexpr int Rounds = 80;
// The first logins of a program fill the engine's caches and make its profile's files.
constexpr int WarmUp = 3;

} // namespace

int main(int argc, char** argv)
{
    Bench::PrepareEnvironment();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    Bench::TRoomSite site;
    const QByteArray roomUrl = site.Url("/room/1");
    const QString dir = Bench::PrepareAppFolder(site.Url(""), {roomUrl});

    TProgram program;
    TMainWindow form(program);
    TBareWindow bare;
    if (!Bench::ShowSideBySide(form, bare, dir))
        return 1;
    const pid_t self = getpid();
    const qsizetype idle = Bench::ProcessTree(self).size();

    QList<double> quorvexMs;
    QList<double> bareMs;
    int posts = 0;
    const auto arrived = [&](qint64 start) {
        if (!Bench::WaitFor([&] { return site.Posts() > posts; }, 60000))
            return -1.0;
        return Bench::Ms(site.PostArrival(posts++) - start);
    };
    const auto settle = [&] {
        Bench::WaitForTreeSize(self, int(idle), 20000);
        Bench::WaitFor([] { return false; }, 300);
    };
    const auto quorvexRound = [&] {
        // The button, then the room tab goes again.
        settle();
        const qint64 start = Bench::NowNs();
        form.LoginPanel()->LoginBtn()->click();
        quorvexMs.append(arrived(start));
        QWidget* tab = form.MainPageCtrl()->currentWidget();
        TEmbeddedWB* browser = form.Manage()->Tab(tab)->Browser();
        Bench::WaitFor([&] { return browser->title() == QStringLiteral("room 1"); }, 60000);
        form.Manage()->ClosePage(tab);
        Bench::WaitForTreeSize(self, int(idle), 20000);
        return site.LastBody() == Bench::LoginBody();
    };
    const auto bareRound = [&] {
        // A view made, shown and given the request.
        settle();
        const qint64 start = Bench::NowNs();
        bare.OpenRoom(roomUrl, Bench::LoginBody());
        bareMs.append(arrived(start));
        Bench::WaitFor([&] { return bare.Loading() == 0; }, 60000);
        bare.CloseRooms();
        Bench::WaitForTreeSize(self, int(idle), 20000);
    };
    // Each takes the first turn every other round, so that a slow spell of the machine
    // falls on both alike.
    for (int round = 0; round < WarmUp; ++round) {
        bareRound();
        quorvexRound();
    }
    quorvexMs.clear();
    bareMs.clear();
    for (int round = 0; round < Rounds; ++round) {
        if (round % 2)
            bareRound();
        if (!quorvexRound()) {
            std::fprintf(stderr, "quorvex posted another form\n");
            return 1;
        }
        if (round % 2 == 0)
            bareRound();
    }
    if (quorvexMs.contains(-1.0) || bareMs.contains(-1.0)) {
        std::fprintf(stderr, "a login never arrived\n");
        return 1;
    }

    std::printf("login to POST arrival, %d rounds each after %d not counted, ms:\n", Rounds,
                WarmUp);
    std::printf("  quorvex  %s\n", qPrintable(Bench::Join(quorvexMs, 1)));
    std::printf("  bare     %s\n", qPrintable(Bench::Join(bareMs, 1)));
    std::printf("  medians %.1f vs %.1f ms (%.2fx)\n", Bench::Median(quorvexMs),
                Bench::Median(bareMs), Bench::Median(quorvexMs) / Bench::Median(bareMs));
    std::printf("login: quorvex/bare = %.2fx (trimmed mean %.1f ms vs %.1f ms; target 1.10x)\n",
                Bench::TrimmedMean(quorvexMs) / Bench::TrimmedMean(bareMs),
                Bench::TrimmedMean(quorvexMs), Bench::TrimmedMean(bareMs));
    return 0;
}
