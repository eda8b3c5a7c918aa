/*
 * Gives the benchmarks a clock and statistics, a private environment, process readings from /proc
 * and local HTTP sites that play the chat servers. The environment has to be prepared before a
 * program is started, since children inherit it. Conditions are polled while the event loop runs.
 * The sites answer on threads of their own and share arrival times and the last body with the
 * measuring thread under one mutex. Both sides read the same steady clock, so their times can be
 * subtracted.
 */
#include "benchkit.h"

#include "app/window/homepage.h"
#include "core/conf.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace Bench {

qint64 NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double Ms(qint64 ns)
{
    return static_cast<double>(ns) / 1e6;
}

double Median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    // An even count has two middle values: 1, 2, 3, 10 gives (2 + 3) / 2 = 2.5.
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

double TrimmedMean(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    // Whole division: ten values lose two at each end, while fewer than five lose none and give
    // the plain mean. At least one value is left, so the divisor below is not zero.
    const qsizetype cut = values.size() / 5;
    double sum = 0;
    for (qsizetype i = cut; i < values.size() - cut; ++i)
        sum += values.at(i);
    return sum / double(values.size() - 2 * cut);
}

QString Join(const QList<double>& values, int decimals)
{
    QStringList parts;
    for (double v : values)
        parts.append(QString::number(v, 'f', decimals));
    return parts.join(u' ');
}

QString RunDir()
{
    // Made on the first call and the same for the whole process; the folder is removed with its
    // contents when the static is destroyed at a normal exit.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quorvex-bench-XXXXXX"));
    return dir.path();
}

void PrepareEnvironment()
{
    const QString dir = RunDir();
    qputenv("HOME", (dir + QStringLiteral("/home")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (dir + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (dir + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (dir + QStringLiteral("/cache")).toLocal8Bit());
    const QString runtime = dir + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    // The XDG rules want the runtime folder open to its owner alone, and Qt checks this.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    // No notification area and no desktop services: both programs meet the same desktop.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    // A running event loop, as in a program at work: the engine's tasks for this thread
    // are taken the moment they come, not at the next turn of a polling loop, and what was
    // handed to deleteLater goes.
    const qint64 end = NowNs() + qint64(timeoutMs) * 1000000;
    bool met = false;
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // The condition is tested before the clock, so one that comes true on the last tick still
        // counts as met.
        met = done();
        if (met || NowNs() > end)
            loop.quit();
    });
    poll.start();
    loop.exec();
    return met;
}

namespace {

pid_t ParentOf(const QString& pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The name in brackets may hold blanks; the fields after it are plain.
    const qsizetype close = line.lastIndexOf(')');
    // From "42 (my prog) S 7 ..." this leaves "S 7 ...": field 0 is the state, field 1 the parent.
    // A process that has gone meanwhile gives -1.
    const QByteArrayList fields = line.mid(close + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toInt() : -1;
}

// Proportional size splits each shared page among its users, so the sum over a tree doesn't count
// it twice. An unreadable process adds 0.
qint64 PssKb(pid_t pid)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : rollup.readAll().split('\n'))
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').first().toLongLong();
    return 0;
}

} // namespace

QList<pid_t> ProcessTree(pid_t root)
{
    // One pass over /proc maps each parent to its children; the tree is then read from that
    // snapshot, without further file access.
    QMultiHash<pid_t, pid_t> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (number)
            children.insert(ParentOf(entry), pid);
    }
    QList<pid_t> tree{root};
    // The list grows while it is walked, level by level, so it needs an index: appending may move
    // the elements and would break iterators. The root is in the list even if it has ended, so the
    // size is at least 1.
    for (qsizetype i = 0; i < tree.size(); ++i)
        tree.append(children.values(tree.at(i)));
    return tree;
}

qint64 TreePssKb(pid_t root)
{
    qint64 total = 0;
    for (pid_t pid : ProcessTree(root))
        total += PssKb(pid);
    return total;
}

bool WaitForTreeSize(pid_t root, int count, int timeoutMs)
{
    return WaitFor([&] { return ProcessTree(root).size() <= count; }, timeoutMs);
}

// Mutex guards Arrivals and LastBody, which the server's workers write. Host and Port are set
// before Thread starts and only read afterwards.
struct TRoomSite::TState {
    httplib::Server Server;
    std::thread Thread;
    QByteArray Host;
    int Port = 0;
    mutable std::mutex Mutex;
    QList<qint64> Arrivals;
    QByteArray LastBody;
};

TRoomSite::TRoomSite(const QByteArray& host)
    : FState(std::make_unique<TState>())
{
    TState* state = FState.get();
    state->Host = host;
    state->Server.new_task_queue = [] {
        // The server takes ownership of the pool. A kept-alive connection occupies a worker, hence
        // enough of them for many rooms at once.
        return new httplib::ThreadPool(24);
    };
    state->Server.Post(".*", [state](const httplib::Request& req, httplib::Response& res) {
        {
            // Taken before the lock, so that waiting for another request doesn't delay the noted
            // time.
            const qint64 now = NowNs();
            std::lock_guard lock(state->Mutex);
            state->Arrivals.append(now);
            state->LastBody = QByteArray::fromStdString(req.body);
        }
        // "/room/7" gives room 7; an ending that is no number gives 0.
        const int room = QByteArray::fromStdString(req.path).split('/').last().toInt();
        res.set_header("Cache-Control", "no-store");
        res.set_content(RoomPage(room).toStdString(), "text/html; charset=gb2312");
    });
    // Rooms answer to POST alone, so a browser's side requests, such as for an icon, don't count
    // as arrivals.
    state->Server.Get(".*", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("not found", "text/plain");
    });
    // Binding here, not on the thread, makes the port known to Url() and lets a failure reach the
    // caller as an exception.
    state->Port = state->Server.bind_to_any_port(host.toStdString());
    if (state->Port <= 0)
        throw std::runtime_error("room site: cannot bind " + host.toStdString());
    state->Thread = std::thread([state] { state->Server.listen_after_bind(); });
    // Once the constructor returns the site is serving, and a destructor that follows at once
    // finds a running server to stop.
    while (!state->Server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TRoomSite::~TRoomSite()
{
    // Stopping makes the listening call return; the join must come before the state is freed, as
    // the handlers use it.
    FState->Server.stop();
    if (FState->Thread.joinable())
        FState->Thread.join();
}

QByteArray TRoomSite::Url(const QByteArray& path) const
{
    return "http://" + FState->Host + ':' + QByteArray::number(FState->Port) + path;
}

int TRoomSite::Posts() const
{
    std::lock_guard lock(FState->Mutex);
    return static_cast<int>(FState->Arrivals.size());
}

qint64 TRoomSite::PostArrival(int n) const
{
    std::lock_guard lock(FState->Mutex);
    // Gives 0 when fewer than n + 1 POSTs have come, so wait for Posts() first.
    return FState->Arrivals.value(n);
}

QByteArray TRoomSite::LastBody() const
{
    std::lock_guard lock(FState->Mutex);
    return FState->LastBody;
}

QByteArray RoomPage(int room)
{
    // Sixty lines overflow the list's fixed height, so the script has something to scroll. The
    // form's handler returns false: saying something changes the page but sends no POST.
    QByteArray messages;
    for (int i = 0; i < 60; ++i)
        messages += "<li><b>guest" + QByteArray::number(i % 7) +
                    "</b> <i>21:" + QByteArray::number(10 + i % 50) + "</i> message " +
                    QByteArray::number(i) + " in room " + QByteArray::number(room) + "</li>\n";
    return "<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" "
           "content=\"text/html; charset=gb2312\"><title>room " +
           QByteArray::number(room) +
           "</title>\n<style>body{font:12px sans-serif;margin:0}#list{height:420px;"
           "overflow:auto;border:1px solid #999;background:" +
           QColor(RoomColour(room)).name().toLatin1() +
           "}li{padding:2px}b{color:#036}"
           "form{padding:4px;background:#eee}</style></head><body>\n<ul id=\"list\">\n" +
           messages +
           "</ul>\n<form onsubmit=\"return say()\"><input id=\"text\" size=\"60\">"
           "<select><option>all</option><option>guest1</option></select>"
           "<input type=\"submit\" value=\"say\"></form>\n<script>\nfunction say(){var li="
           "document.createElement('li');li.textContent=document.getElementById('text')"
           ".value;document.getElementById('list').appendChild(li);return false;}\n"
           "document.getElementById('list').scrollTop=1e6;\n</script></body></html>\n";
}

QRgb RoomColour(int room)
{
    // Hues a golden angle apart: neighbours differ most, and a hundred rooms stay apart.
    return QColor::fromHsv(int(room * 137.508) % 360, 110, 235).rgb();
}

// The names must stay the same as those WriteChatIni stores: 3 gives "user03", 0 the single
// "bench".
QByteArray LoginBody(int user)
{
    if (user <= 0)
        return "USER=bench&PASS=pw";
    return "USER=user" + QByteArray::number(user).rightJustified(2, '0') + "&PASS=pw";
}

void WriteChatIni(const QString& dir, const QList<QByteArray>& roomUrls, int users)
{
    QDir().mkpath(dir);
    TConf conf(dir + QStringLiteral("/chat.ini"));
    // Entries already present go first, so that the file holds just the rooms and users asked for.
    for (const QByteArray& room : conf.GetRooms())
        conf.DeleteRoom(room);
    for (const QByteArray& user : conf.GetUsers())
        conf.DeleteUser(user);
    if (users == 1)
        conf.WriteUser("bench", "pw");
    for (int i = 1; users > 1 && i <= users; ++i)
        conf.WriteUser("user" + QByteArray::number(i).rightJustified(2, '0'), "pw");
    for (qsizetype i = 0; i < roomUrls.size(); ++i)
        conf.WriteRoom("room" + QByteArray::number(i + 1).rightJustified(2, '0'), roomUrls.at(i));
}

QString WriteHomePageFile(const QString& dir)
{
    const QString path = dir + QStringLiteral("/home.html");
    QFile file(path);
    const QByteArray text = HomePage::Text().toUtf8();
    // The size is compared in bytes after encoding. The file is closed, and so flushed, on return,
    // before the caller uses the path.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() ? path : QString();
}

TRoomSites::TRoomSites(int sites, int rooms)
{
    for (int i = 1; i <= sites; ++i)
        Sites.push_back(std::make_unique<TRoomSite>("127.0.0." + QByteArray::number(i)));
    for (int i = 0; i < rooms; ++i)
        Rooms.append(Sites.at(i % Sites.size())->Url("/room/" + QByteArray::number(i + 1)));
}

} // namespace Bench
