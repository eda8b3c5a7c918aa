// Close and switch, for Quorvex's main window against a bare window with the same pages in
// plain views, both in this process side by side: twenty room tabs (twenty rooms on four
// local hosts, so four sites), then a hundred (five sites, twenty users, so twenty
// profiles in each program).
// Close: "关闭所有", from the command to the home tab standing alone. The baseline is the
// bare window simply deleting its views; beside it, the bare window letting each view in
// turn load a blank page before deleting it, a slower way for a room to see its page left.
// Quorvex leaves all pages at once as the engine leaves the page of a closing window (their
// unload handlers run), waits for them together, then removes the tabs.
// Switch: from making a room's tab the current one to its page on the screen, told by the
// room's own colour at a point of the page.

#include "app/program.h"
#include "app/tabs/manage.h"
#include "app/tabs/tab.h"
#include "app/window/mainwindow.h"
#include "app/window/tabcommands.h"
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

struct TCase {
    int Sites;
    int Rooms;
    int Users;
    int Rounds;
    // Switches measured in each program, to rooms spread evenly over the tabs.
    int Switches;
};

struct TResult {
    QList<double> QuorvexMs;
    QList<double> BareMs;
    QList<double> BlankFirstMs;
    QList<double> QuorvexSwitchMs;
    QList<double> BareSwitchMs;
};

void Settle()
{
    Bench::WaitFor([] { return false; }, 1000);
}

// The room a view shows, by the number in its address ("/room/7").
int RoomOf(const QWebEngineView* view)
{
    return view ? view->url().path().section(u'/', -1).toInt() : 0;
}

// Makes tab index current and waits for the room's colour at the page's point; the time
// taken in ms, or a negative figure when it never shows.
double SwitchMs(QTabWidget* tabs, int index, const QWebEngineView* view)
{
    const QWidget* page = tabs->currentWidget();
    const QPoint at = page->mapToGlobal(QPoint(page->width() - 40, 200));
    const QRgb colour = Bench::RoomColour(RoomOf(view));
    const qint64 start = Bench::NowNs();
    tabs->setCurrentIndex(index);
    if (!Bench::WaitFor([&] { return Bench::X::Shows(at, colour); }, 20000))
        return -1;
    return Bench::Ms(Bench::NowNs() - start);
}

bool OpenBoth(TMainWindow& form, TBareWindow& bare, const QList<QByteArray>& rooms,
              const QList<QByteArray>& logins)
{
    Bench::TLoadWatch watch;
    Bench::LoginAll(form, watch);
    bare.OpenRooms(rooms, logins);
    if (!Bench::WaitFor([&] { return watch.Pending() == 0 && bare.Loading() == 0; }, 600000)) {
        std::fprintf(stderr, "the rooms never loaded\n");
        return false;
    }
    Settle();
    return true;
}

bool CloseQuorvex(TMainWindow& form, QList<double>* ms)
{
    // The command returns at once; the tabs go once their pages have been left. The clock
    // stops as the last of them goes, as the bare window's stops when its deletion returns:
    // the engine's own clearing up, which it does from the event loop after either, is
    // counted in neither.
    qint64 end = 0;
    const QMetaObject::Connection ended =
        QObject::connect(form.Manage(), &TManage::ClosesEnded, [&] {
            if (!end && form.MainPageCtrl()->count() == 1)
                end = Bench::NowNs();
        });
    const qint64 start = Bench::NowNs();
    form.TabCommands()->CloseAllClick();
    const bool closed =
        Bench::WaitFor([&] { return end != 0 || form.MainPageCtrl()->count() == 1; }, 60000);
    QObject::disconnect(ended);
    if (!end)
        end = Bench::NowNs();
    if (ms)
        ms->append(Bench::Ms(end - start));
    if (!closed)
        std::fprintf(stderr, "\"关闭所有\" left tabs open\n");
    return closed;
}

bool Run(TProgram& program, const TCase& c, TResult& r)
{
    const Bench::TRoomSites sites(c.Sites, c.Rooms);
    const QList<QByteArray>& rooms = sites.Rooms;
    const QString dir = Bench::PrepareAppFolder(sites.Sites.front()->Url(""), rooms, c.Users);
    QList<QByteArray> logins;
    for (int user = c.Users == 1 ? 0 : 1; user <= c.Users; ++user)
        logins.append(Bench::LoginBody(user));

    TMainWindow form(program);
    TBareWindow bare;
    if (!Bench::ShowSideBySide(form, bare, dir))
        return false;
    const pid_t self = getpid();
    const int idle = int(Bench::ProcessTree(self).size());

    // Switches first, both programs' rooms open, taking turns.
    if (!OpenBoth(form, bare, rooms, logins))
        return false;
    for (int s = 0; s < c.Switches; ++s) {
        const int index = 1 + s * c.Rooms / c.Switches;
        TTab* tab = form.Manage()->Tab(form.MainPageCtrl()->widget(index));
        const double quorvex =
            SwitchMs(form.MainPageCtrl(), index, tab ? tab->Browser() : nullptr);
        const double plain = SwitchMs(bare.Tabs(), index, bare.View(index));
        if (quorvex < 0 || plain < 0) {
            std::fprintf(stderr, "a room's page never showed after its tab was made current\n");
            return false;
        }
        r.QuorvexSwitchMs.append(quorvex);
        r.BareSwitchMs.append(plain);
    }
    bare.CloseRooms();
    if (!CloseQuorvex(form, nullptr))
        return false;
    Bench::WaitForTreeSize(self, idle, 60000);

    for (int round = 0; round < c.Rounds; ++round) {
        Bench::TLoadWatch watch;
        Bench::LoginAll(form, watch);
        if (!Bench::WaitFor([&] { return watch.Pending() == 0; }, 600000)) {
            std::fprintf(stderr, "the rooms never loaded\n");
            return false;
        }
        Settle();
        if (!CloseQuorvex(form, &r.QuorvexMs))
            return false;
        Bench::WaitForTreeSize(self, idle, 60000);

        for (bool blankFirst : {false, true}) {
            bare.OpenRooms(rooms, logins);
            if (!Bench::WaitFor([&] { return bare.Loading() == 0; }, 600000))
                return false;
            Settle();
            const qint64 start = Bench::NowNs();
            if (blankFirst)
                bare.CloseRoomsBlankFirst();
            else
                bare.CloseRooms();
            (blankFirst ? r.BlankFirstMs : r.BareMs).append(Bench::Ms(Bench::NowNs() - start));
            Bench::WaitForTreeSize(self, idle, 60000);
        }
    }
    return true;
}

void Print(const TCase& c, const TResult& r)
{
    std::printf("\"关闭所有\" on %d room tabs to the home tab alone, %d rounds each, ms:\n", c.Rooms,
                c.Rounds);
    std::printf("  quorvex            %s  (median %.0f)\n", qPrintable(Bench::Join(r.QuorvexMs)),
                Bench::Median(r.QuorvexMs));
    std::printf("  bare, blank each   %s  (median %.0f)\n",
                qPrintable(Bench::Join(r.BlankFirstMs)), Bench::Median(r.BlankFirstMs));
    std::printf("  bare, deleted      %s  (median %.1f)\n", qPrintable(Bench::Join(r.BareMs, 1)),
                Bench::Median(r.BareMs));
    std::printf("switching among %d room tabs to the page painted, %d switches each, ms:\n",
                c.Rooms, c.Switches);
    std::printf("  quorvex            %s  (median %.0f)\n",
                qPrintable(Bench::Join(r.QuorvexSwitchMs)), Bench::Median(r.QuorvexSwitchMs));
    std::printf("  bare               %s  (median %.0f)\n",
                qPrintable(Bench::Join(r.BareSwitchMs)), Bench::Median(r.BareSwitchMs));
}

double CloseRatio(const TResult& r)
{
    return Bench::Median(r.QuorvexMs) / Bench::Median(r.BareMs);
}

double SwitchRatio(const TResult& r)
{
    return Bench::Median(r.QuorvexSwitchMs) / Bench::Median(r.BareSwitchMs);
}

} // namespace

int main(int argc, char** argv)
{
    Bench::PrepareEnvironment();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // One for both runs, as the program has one for its whole run.
    TProgram program;

    const TCase twenty{4, 20, 1, 5, 20};
    const TCase hundred{5, 100, 20, 3, 20};
    TResult atTwenty;
    TResult atHundred;
    if (!Run(program, twenty, atTwenty))
        return 1;
    Print(twenty, atTwenty);
    if (!Run(program, hundred, atHundred))
        return 1;
    Print(hundred, atHundred);

    std::printf("close: quorvex/bare = %.2fx (20 rooms: median %.0f ms vs %.1f ms for deleting the "
                "views; %.2fx against blanking each in turn; target 1.50x)\n",
                CloseRatio(atTwenty), Bench::Median(atTwenty.QuorvexMs),
                Bench::Median(atTwenty.BareMs),
                Bench::Median(atTwenty.QuorvexMs) / Bench::Median(atTwenty.BlankFirstMs));
    std::printf("close-100: quorvex/bare = %.2fx (100 rooms: median %.0f ms vs %.1f ms for "
                "deleting the views; %.2fx against blanking each in turn; target 1.50x)\n",
                CloseRatio(atHundred), Bench::Median(atHundred.QuorvexMs),
                Bench::Median(atHundred.BareMs),
                Bench::Median(atHundred.QuorvexMs) / Bench::Median(atHundred.BlankFirstMs));
    std::printf("switch-100: quorvex/bare = %.2fx (100 tabs: median %.0f ms vs %.0f ms; at 20 "
                "tabs %.2fx; target 1.20x)\n",
                SwitchRatio(atHundred), Bench::Median(atHundred.QuorvexSwitchMs),
                Bench::Median(atHundred.BareSwitchMs), SwitchRatio(atTwenty));
    std::printf("switch-flat: quorvex 100/20 tabs = %.2fx (median %.0f ms vs %.0f ms; bare "
                "%.2fx; target 1.20x)\n",
                Bench::Median(atHundred.QuorvexSwitchMs) / Bench::Median(atTwenty.QuorvexSwitchMs),
                Bench::Median(atHundred.QuorvexSwitchMs), Bench::Median(atTwenty.QuorvexSwitchMs),
                Bench::Median(atHundred.BareSwitchMs) / Bench::Median(atTwenty.BareSwitchMs));
    return 0;
}
