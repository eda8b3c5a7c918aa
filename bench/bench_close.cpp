// Close: "关闭所有" on twenty room tabs (twenty rooms on four local hosts), from the command
// to the home tab standing alone, for Quorvex's main window. The baseline is a bare window
// with the same twenty pages in plain views that it simply deletes; beside it, the same
// bare window letting each view in turn load a blank page before deleting it, a slower way
// for a room to see its page left. Quorvex leaves all twenty pages at once as the engine
// leaves the page of a closing window (their unload handlers run), waits for them
// together, then removes the tabs.

#include "app/window/mainwindow.h"
#include "barewindow.h"
#include "benchkit.h"
#include "drive.h"
#include "platform/browser.h"
#include "sidebyside.h"

#include <QApplication>
#include <QTabWidget>
#include <QWebEngineView>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

constexpr int Rounds = 5;

} // namespace

int main(int argc, char** argv)
{
    Bench::PrepareEnvironment();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    const Bench::TFourSites sites;
    const QList<QByteArray>& rooms = sites.Rooms;
    const QString dir = Bench::PrepareAppFolder(sites.Sites.front()->Url(""), rooms);

    TMainWindow form;
    TBareWindow bare;
    if (!Bench::ShowSideBySide(form, bare, dir))
        return 1;
    const pid_t self = getpid();
    const int idle = int(Bench::ProcessTree(self).size());
    const auto settle = [&] {
        Bench::WaitFor([] { return false; }, 1000);
    };

    QList<double> quorvexMs;
    QList<double> bareMs;
    QList<double> blankFirstMs;
    for (int round = 0; round < Rounds; ++round) {
        Bench::TLoadWatch watch;
        Bench::LoginAll(form, watch);
        if (!Bench::WaitFor([&] { return watch.Pending() == 0; }, 120000)) {
            std::fprintf(stderr, "the rooms never loaded\n");
            return 1;
        }
        settle();
        qint64 start = Bench::NowNs();
        form.CloseAllClick();
        // The command returns at once; the tabs go once their pages have been left.
        const bool closed =
            Bench::WaitFor([&] { return form.MainPageCtrl()->count() == 1; }, 30000);
        quorvexMs.append(Bench::Ms(Bench::NowNs() - start));
        if (!closed) {
            std::fprintf(stderr, "\"关闭所有\" left tabs open\n");
            return 1;
        }
        Bench::WaitForTreeSize(self, idle, 30000);

        for (bool blankFirst : {false, true}) {
            bare.OpenRooms(rooms, Bench::LoginBody());
            if (!Bench::WaitFor([&] { return bare.Loading() == 0; }, 120000))
                return 1;
            settle();
            start = Bench::NowNs();
            if (blankFirst)
                bare.CloseRoomsBlankFirst();
            else
                bare.CloseRooms();
            (blankFirst ? blankFirstMs : bareMs).append(Bench::Ms(Bench::NowNs() - start));
            Bench::WaitForTreeSize(self, idle, 30000);
        }
    }

    std::printf("\"关闭所有\" on 20 room tabs to the home tab alone, %d rounds each, ms:\n",
                Rounds);
    std::printf("  quorvex            %s  (median %.0f)\n", qPrintable(Bench::Join(quorvexMs)),
                Bench::Median(quorvexMs));
    std::printf("  bare, blank each   %s  (median %.0f)\n", qPrintable(Bench::Join(blankFirstMs)),
                Bench::Median(blankFirstMs));
    std::printf("  bare, deleted      %s  (median %.1f)\n", qPrintable(Bench::Join(bareMs, 1)),
                Bench::Median(bareMs));
    std::printf("close: quorvex/bare = %.2fx (median %.0f ms vs %.1f ms for deleting the views; "
                "%.2fx against blanking each in turn; target 1.50x)\n",
                Bench::Median(quorvexMs) / Bench::Median(bareMs), Bench::Median(quorvexMs),
                Bench::Median(bareMs), Bench::Median(quorvexMs) / Bench::Median(blankFirstMs));
    return 0;
}
