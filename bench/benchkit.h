#pragma once
// What the benchmarks share: a clock, medians, the memory of a process with all its
// children, local room servers that note when each request arrived, and the X side of a
// display (the tests' desktop.h). The sink for anything that would leave the machine is the
// tests' own (proxysink.h).

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <sys/types.h>
#include <vector>

class TDesktop;

namespace Bench {

// Nanoseconds on the steady clock; comparable across threads of one process.
qint64 NowNs();
double Ms(qint64 ns);
double Median(QList<double> values);
// The mean of the middle values, the lowest and highest fifth of them set aside: steadier
// than the median on few values, and no more moved by a slow spell of the machine.
double TrimmedMean(QList<double> values);
QString Join(const QList<double>& values, int decimals = 0);

// Points the per-user folders (key, profile, picture, caches) of this process and of the
// programs it starts at a fresh folder of this run.
void PrepareEnvironment();
QString RunDir();

// Processes the event loop until done() or the time is up; false on time-out.
bool WaitFor(const std::function<bool()>& done, int timeoutMs);

// The process and every process below it.
QList<pid_t> ProcessTree(pid_t root);
// Proportional set size in kB of the process and every process below it.
qint64 TreePssKb(pid_t root);
// Waits until the tree holds at most count processes; false on time-out.
bool WaitForTreeSize(pid_t root, int count, int timeoutMs);

// A chat room's site on one loopback address: every path answers with the room page,
// and the arrival of each POST is noted.
class TRoomSite {
public:
    explicit TRoomSite(const QByteArray& host = "127.0.0.1");
    ~TRoomSite();
    QByteArray Url(const QByteArray& path) const;
    int Posts() const;
    // Arrival time (NowNs) of the n-th POST, counting from 0.
    qint64 PostArrival(int n) const;
    QByteArray LastBody() const;

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

// The page each room answers with: a chat room's usual make-up of styles, a message list,
// a form and a little script. Its message list has the room's own colour.
QByteArray RoomPage(int room);
// A colour of its own for each room, far from its neighbours' and from grey and white, so
// that a look at the screen tells which room's page is painted.
QRgb RoomColour(int room);

// Login form of the benchmarks' user, as Quorvex posts it; given a number, of that user
// among the many of WriteChatIni.
QByteArray LoginBody(int user = 0);
// chat.ini in dir with one room per address, in order, and that user; with more users,
// "user01", "user02"... (same password), so that room i is logged into by user i.
void WriteChatIni(const QString& dir, const QList<QByteArray>& roomUrls, int users = 1);
// The home page's text in dir/home.html, for the bare program to show; the file's path,
// or empty when it cannot be written.
QString WriteHomePageFile(const QString& dir);
// Room sites on 127.0.0.1, 127.0.0.2 and on, and rooms spread over them in turn, so that
// the engine sees that many sites.
struct TRoomSites {
    explicit TRoomSites(int sites = 4, int rooms = 20);
    std::vector<std::unique_ptr<TRoomSite>> Sites;
    QList<QByteArray> Rooms;
};

// The X display (under xvfb-run), as the journey tests see it (desktop.h): its screen,
// pixels, windows and close box.
namespace X {
TDesktop& Desktop();
// True when the screen shows about that colour at the point.
bool Shows(QPoint screenPoint, QRgb colour);
// True when it shows the home page's colour there.
bool IsTeal(QPoint screenPoint);
} // namespace X

} // namespace Bench
