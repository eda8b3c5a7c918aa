// Idle: the processor time Quorvex's whole process tree (the program and every engine
// process below it) takes with the home page and twenty room tabs open and nothing
// happening, against the bare program with the same home page and the same twenty pages;
// also how often the main thread of each wakes. The windows of each alternate (Quorvex,
// bare, Quorvex, bare...), each with a program started anew, so that a busy spell of the
// machine falls on both alike. /proc is read only as a window starts and as it ends, so
// the benchmark's own polling adds nothing to what it measures.
// Each start has two windows. The first is the minute after the pages came in (and 10 s
// to draw): the engine is still settling then, both programs alike; it reclaims some sixty
// idle worker threads and collects the pages' garbage, at ten times the cost of what comes
// after. The second is the idle that lasts, the five minutes that follow: five minutes, so
// that the engine's work that comes round every two and every five minutes falls into
// every window alike. The ratio is that of the idle that lasts; the first minute's is
// printed beside it.
// Some starts of the engine, of either program alike, keep its display compositor ticking
// sixty times a second for the life of the process, with nothing to draw: some ten times
// what either program takes otherwise. A start in which it ticks through the first window
// is set aside and the program started again (at most Tries times a round), so that the
// ratio compares the programs rather than the engine's luck; how many were set aside, and
// their first minute, are printed too.
//   bench_idle [PROGRAM...]   other builds of quorvex_scripted (an earlier one, say) are
//                             measured too, in the same turns, and printed beside it.

#include "benchkit.h"
#include "subject.h"
#include "proxysink.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

// After "opened" the pages still draw and fetch their parts; the first window starts once
// that is over.
constexpr int SettleMs = 10000;
constexpr int FirstWindowMs = 60000;
constexpr int WindowMs = 300000;
constexpr int Rounds = 4;
constexpr int Tries = 4;
// The compositor's tick takes over a millisecond a second; without it the thread takes a few
// microseconds.
constexpr double TickingUsPerSecond = 200;

using Bench::TSubject;

// Sleeps in the event loop without polling: one timer, one wake-up.
void Rest(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The children's processor time of /proc/PID/stat (cutime and cstime, the 14th and 15th
// fields after the name), in clock ticks: a process that ends within the window and is
// waited for hands its time to its parent there.
qint64 ChildTicks(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QByteArrayList fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 15)
        return 0;
    return fields.at(13).toLongLong() + fields.at(14).toLongLong();
}

// The processor time of a whole process (all its threads, also those that have ended) to
// the nanosecond, from its CPU clock. Both programs sit far below the clock tick of
// /proc/PID/stat when idle (10 ms, 0.017 % of a minute), so ticks would measure nothing.
qint64 ProcessCpuNs(pid_t pid)
{
    clockid_t clock;
    timespec t{};
    if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &t) != 0)
        return 0;
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

qint64 TreeCpuNs(pid_t root)
{
    static const qint64 nsPerTick = 1000000000 / ::sysconf(_SC_CLK_TCK);
    qint64 ns = 0;
    for (pid_t pid : Bench::ProcessTree(root))
        ns += ProcessCpuNs(pid) + ChildTicks(pid) * nsPerTick;
    return ns;
}

// With QUORVEX_IDLE_THREADS set, each window also prints where its time went: every thread
// of the tree by its process's kind and its own name, from its schedstat (nanoseconds).
QString KindOf(pid_t pid, pid_t root)
{
    if (pid == root)
        return QStringLiteral("main");
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    for (const QByteArray& arg : file.readAll().split('\0'))
        if (arg.startsWith("--type="))
            return QString::fromLatin1(arg.mid(7));
    return QStringLiteral("other");
}

// Each thread of the process by its name, with the processor time it has used
// (schedstat, nanoseconds).
QList<std::pair<QByteArray, qint64>> ThreadsOf(pid_t pid)
{
    QList<std::pair<QByteArray, qint64>> threads;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + QLatin1Char('/') + tid + QStringLiteral("/comm"));
        QFile sched(tasks + QLatin1Char('/') + tid + QStringLiteral("/schedstat"));
        if (comm.open(QIODevice::ReadOnly) && sched.open(QIODevice::ReadOnly))
            threads.append({comm.readAll().trimmed(),
                            sched.readAll().split(' ').value(0).toLongLong()});
    }
    return threads;
}

QHash<QString, qint64> ThreadNs(pid_t root)
{
    QHash<QString, qint64> byName;
    for (pid_t pid : Bench::ProcessTree(root)) {
        const QString kind = KindOf(pid, root);
        for (const auto& [name, ns] : ThreadsOf(pid))
            byName[kind + QLatin1Char(' ') + QString::fromUtf8(name)] += ns;
    }
    return byName;
}

void PrintThreads(const QHash<QString, qint64>& start, const QHash<QString, qint64>& end,
                  double seconds)
{
    QList<std::pair<qint64, QString>> rows;
    for (auto it = end.begin(); it != end.end(); ++it)
        rows.append({it.value() - start.value(it.key()), it.key()});
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (qsizetype i = 0; i < rows.size() && i < 12; ++i)
        std::printf("             %8.1f us/s  %s\n", double(rows.at(i).first) / 1000 / seconds,
                    qPrintable(rows.at(i).second));
}

// Context switches of a thread: each is the thread going to sleep or being put aside,
// so about one for each time it woke.
qint64 Switches(const QString& statusPath)
{
    QFile status(statusPath);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    qint64 n = 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("voluntary_ctxt_switches:") ||
            line.startsWith("nonvoluntary_ctxt_switches:"))
            n += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    return n;
}

// The processor time of the engine's display compositor thread in the program's own process.
qint64 CompositorNs(pid_t pid)
{
    qint64 total = 0;
    for (const auto& [name, ns] : ThreadsOf(pid))
        if (name.startsWith("VizCompositor"))
            total += ns;
    return total;
}

struct TReading {
    qint64 Ns = 0;
    qint64 CpuNs = 0;
    qint64 CompositorNs = 0;
    QHash<QString, qint64> Threads;
    qint64 MainThread = 0; // switches of the main (UI) thread
    int Processes = 0;
};

TReading Read(pid_t pid)
{
    TReading r;
    r.Ns = Bench::NowNs();
    r.CpuNs = TreeCpuNs(pid);
    r.CompositorNs = CompositorNs(pid);
    if (qEnvironmentVariableIsSet("QUORVEX_IDLE_THREADS"))
        r.Threads = ThreadNs(pid);
    r.MainThread = Switches(QStringLiteral("/proc/%1/status").arg(pid));
    r.Processes = int(Bench::ProcessTree(pid).size());
    return r;
}

struct TWindow {
    double FirstPercent = 0; // of one core, in the minute after the pages came in
    double CpuPercent = 0;   // of one core, in the idle that lasts
    double MainWakeups = 0;  // a second, in the idle that lasts
    int Processes = 0;
    bool Ticking = false; // the engine's compositor ticked: the start is set aside
};

struct TSpan {
    double Seconds = 0;
    double CpuPercent = 0;
    bool Ticking = false;
};

TSpan Between(const TReading& start, const TReading& end)
{
    TSpan span;
    span.Seconds = double(end.Ns - start.Ns) / 1e9;
    span.CpuPercent = 100.0 * double(end.CpuNs - start.CpuNs) / 1e9 / span.Seconds;
    span.Ticking =
        double(end.CompositorNs - start.CompositorNs) / 1000 / span.Seconds > TickingUsPerSecond;
    return span;
}

// The last try of a round waits a tick out: a program whose every start ticks is measured
// with it.
bool Measure(TSubject& subject, TWindow& w, bool lastTry)
{
    if (!subject.Expect("ready", 60000))
        return false;
    subject.Send("open");
    if (!subject.Expect("opened", 180000))
        return false;
    Rest(SettleMs);
    const TReading opened = Read(subject.Pid());
    Rest(FirstWindowMs);
    const TReading settled = Read(subject.Pid());
    const TSpan first = Between(opened, settled);
    w.FirstPercent = first.CpuPercent;
    w.Processes = settled.Processes;
    // A tick that is there from the start is not waited out for five minutes more.
    w.Ticking = first.Ticking;
    if (w.Ticking && !lastTry)
        return true;
    Rest(WindowMs);
    const TReading end = Read(subject.Pid());
    const TSpan lasting = Between(settled, end);
    w.CpuPercent = lasting.CpuPercent;
    w.MainWakeups = double(end.MainThread - settled.MainThread) / lasting.Seconds;
    w.Ticking = w.Ticking || lasting.Ticking;
    if (!end.Threads.isEmpty()) {
        std::printf("  window of %s: %.3f%% of one core (the first minute %.3f%%)\n",
                    qPrintable(QFileInfo(subject.Program()).fileName()), w.CpuPercent,
                    w.FirstPercent);
        PrintThreads(settled.Threads, end.Threads, lasting.Seconds);
    }
    return true;
}

double MeanOf(const QList<TWindow>& windows, double TWindow::*field)
{
    double sum = 0;
    for (const TWindow& w : windows)
        sum += w.*field;
    return windows.isEmpty() ? 0 : sum / double(windows.size());
}

QString JoinOf(const QList<TWindow>& windows, double TWindow::*field, int decimals)
{
    QList<double> values;
    for (const TWindow& w : windows)
        values.append(w.*field);
    return Bench::Join(values, decimals);
}

// The starts of one program: all of them, and those in which the compositor did not tick.
struct TRun {
    QList<TWindow> All;
    QList<TWindow> Clear;
};

void Print(const QString& name, const TRun& run)
{
    QList<TWindow> ticking;
    for (const TWindow& w : run.All)
        if (w.Ticking)
            ticking.append(w);
    std::printf("  %s  (%d processes)\n", qPrintable(name),
                run.All.isEmpty() ? 0 : run.All.first().Processes);
    std::printf("           %% of one core, the idle that lasts (%d s): %s\n", WindowMs / 1000,
                qPrintable(JoinOf(run.Clear, &TWindow::CpuPercent, 4)));
    std::printf("           %% of one core, the first minute after the pages came in: %s\n",
                qPrintable(JoinOf(run.Clear, &TWindow::FirstPercent, 3)));
    std::printf("           main thread wake-ups a second: %s\n",
                qPrintable(JoinOf(run.Clear, &TWindow::MainWakeups, 2)));
    std::printf("           set aside, the compositor ticking: %lld of %lld starts%s%s\n",
                static_cast<long long>(ticking.size()), static_cast<long long>(run.All.size()),
                ticking.isEmpty() ? "" : ", their first minute at ",
                qPrintable(JoinOf(ticking, &TWindow::FirstPercent, 3)));
}

} // namespace

int main(int argc, char** argv)
{
    Bench::PrepareEnvironment();
    QCoreApplication app(argc, argv);
    const QString bin = QCoreApplication::applicationDirPath();
    const QString dir = Bench::RunDir();

    const Bench::TRoomSites sites; // 20 rooms on four sites, as the memory benchmark has them
    const QString appDir = dir + QStringLiteral("/app");
    Bench::WriteChatIni(appDir, sites.Rooms);
    const QString page = Bench::WriteHomePageFile(dir);
    if (page.isEmpty())
        return 1;
    QStringList bareArgs = {QStringLiteral("rooms"), page};
    for (const QByteArray& room : sites.Rooms)
        bareArgs.append(QString::fromLatin1(room));

    const TProxySink sink;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
               QString::fromLatin1(sink.ChromiumFlag()));

    // The builds of Quorvex, then the bare program.
    QList<std::pair<QString, QStringList>> subjects;
    subjects.append({bin + QStringLiteral("/quorvex_scripted"), {appDir}});
    for (const QString& other : app.arguments().mid(1))
        subjects.append({other, {appDir}});
    subjects.append({bin + QStringLiteral("/bare_engine"), bareArgs});
    QList<TRun> runs(subjects.size());
    for (int round = 0; round < Rounds; ++round) {
        for (qsizetype i = 0; i < subjects.size(); ++i) {
            for (int t = 0; t < Tries; ++t) {
                TSubject subject(subjects.at(i).first, subjects.at(i).second, env);
                TWindow w;
                if (!Measure(subject, w, t == Tries - 1)) {
                    std::fprintf(stderr, "%s did not answer\n",
                                 qPrintable(subjects.at(i).first));
                    return 1;
                }
                runs[i].All.append(w);
                if (!w.Ticking) {
                    runs[i].Clear.append(w);
                    break;
                }
            }
        }
    }

    // A round whose every try ticked counts its last try, which waited the tick out.
    for (TRun& run : runs)
        if (run.Clear.size() < Rounds) {
            std::printf("  (the compositor ticked in every try of a round of %s: its last try is "
                        "counted)\n",
                        qPrintable(QFileInfo(subjects.at(&run - runs.data()).first).fileName()));
            for (const TWindow& w : run.All)
                if (w.Ticking && w.CpuPercent > 0 && run.Clear.size() < Rounds)
                    run.Clear.append(w);
        }
    std::printf("idle, home page and 20 room tabs, %d starts of each in turns:\n", Rounds);
    for (qsizetype i = 0; i < subjects.size(); ++i)
        Print(i == 0                       ? QStringLiteral("quorvex")
              : i == subjects.size() - 1 ? QStringLiteral("bare")
                                         : subjects.at(i).first,
              runs.at(i));
    const TRun& quorvex = runs.first();
    const TRun& bare = runs.last();
    const double b = MeanOf(bare.Clear, &TWindow::CpuPercent);
    for (qsizetype i = 1; i + 1 < subjects.size(); ++i)
        std::printf("  %s/bare = %.2fx\n", qPrintable(subjects.at(i).first),
                    b > 0 ? MeanOf(runs.at(i).Clear, &TWindow::CpuPercent) / b : 0.0);
    const double qFirst = MeanOf(quorvex.Clear, &TWindow::FirstPercent);
    const double bFirst = MeanOf(bare.Clear, &TWindow::FirstPercent);
    std::printf("  the first minute after the pages came in: quorvex/bare = %.2fx (%.3f%% vs "
                "%.3f%%)\n",
                bFirst > 0 ? qFirst / bFirst : 0.0, qFirst, bFirst);
    const double q = MeanOf(quorvex.Clear, &TWindow::CpuPercent);
    std::printf("idle: quorvex/bare = %.2fx (processor time of the whole tree in the idle that "
                "lasts, %.4f%% vs %.4f%% of one core; main thread %.2f vs %.2f wake-ups a "
                "second; target 1.30x)\n",
                b > 0 ? q / b : 0.0, q, b, MeanOf(quorvex.Clear, &TWindow::MainWakeups),
                MeanOf(bare.Clear, &TWindow::MainWakeups));
    return 0;
}
