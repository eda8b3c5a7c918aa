// Idle: the processor time Quorvex's whole process tree (the program and every engine
// process below it) takes with the home page and twenty room tabs open and nothing
// happening, against the bare program with the same home page and the same twenty pages;
// also how often the main thread of each wakes. The windows alternate (Quorvex, bare,
// Quorvex, bare), each with a program started anew, so that a busy spell of the machine
// falls on both alike. /proc is read once as a window starts and once as it ends, so the
// benchmark's own polling adds nothing to what it measures.
//   bench_idle [PROGRAM...]   other builds of quorvex_scripted (an earlier one, say) are
//                             measured too, in the same turns, and printed beside it.

#include "benchkit.h"
#include "subject.h"
#include "proxysink.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int WindowMs = 60000;
constexpr int Rounds = 2;
// After "opened" the pages still draw, fetch their parts and settle their caches; the
// window starts once that is over.
constexpr int SettleMs = 10000;

using Bench::TSubject;

// Sleeps in the event loop without polling: one timer, one wake-up.
void Rest(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The fields of /proc/PID/stat after the name: utime is the 12th of them (field 14 of the
// line), then stime, cutime, cstime.
qint64 CpuTicks(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QByteArrayList fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 15)
        return 0;
    // The children's times too: a process that ends within the window and is waited for
    // hands its time to its parent, so the tree's sum still holds it.
    qint64 ticks = 0;
    for (int i = 11; i <= 14; ++i)
        ticks += fields.at(i).toLongLong();
    return ticks;
}

qint64 TreeCpuTicks(pid_t root)
{
    qint64 ticks = 0;
    for (pid_t pid : Bench::ProcessTree(root))
        ticks += CpuTicks(pid);
    return ticks;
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

struct TReading {
    qint64 Ns = 0;
    qint64 Ticks = 0;
    qint64 MainThread = 0; // switches of the main (UI) thread
    int Processes = 0;
};

TReading Read(pid_t pid)
{
    TReading r;
    r.Ns = Bench::NowNs();
    r.Ticks = TreeCpuTicks(pid);
    r.MainThread = Switches(QStringLiteral("/proc/%1/status").arg(pid));
    r.Processes = int(Bench::ProcessTree(pid).size());
    return r;
}

struct TWindow {
    double CpuPercent = 0;  // of one core
    double MainWakeups = 0; // a second
    int Processes = 0;
};

bool Measure(TSubject& subject, TWindow& w)
{
    if (!subject.Expect("ready", 60000))
        return false;
    subject.Send("open");
    if (!subject.Expect("opened", 180000))
        return false;
    Rest(SettleMs);
    const TReading start = Read(subject.Pid());
    Rest(WindowMs);
    const TReading end = Read(subject.Pid());
    const double seconds = double(end.Ns - start.Ns) / 1e9;
    const double ticksPerSecond = double(::sysconf(_SC_CLK_TCK));
    w.CpuPercent = 100.0 * double(end.Ticks - start.Ticks) / ticksPerSecond / seconds;
    w.MainWakeups = double(end.MainThread - start.MainThread) / seconds;
    w.Processes = end.Processes;
    return true;
}

double Mean(const QList<TWindow>& windows, double TWindow::*field)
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

void Print(const QString& name, const QList<TWindow>& windows)
{
    std::printf("  %s\n           %% of one core, per window: %s  (%d processes)\n",
                qPrintable(name), qPrintable(JoinOf(windows, &TWindow::CpuPercent, 2)),
                windows.isEmpty() ? 0 : windows.first().Processes);
    std::printf("           main thread wake-ups a second: %s\n",
                qPrintable(JoinOf(windows, &TWindow::MainWakeups, 1)));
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

    const QStringList programs =
        QStringList{bin + QStringLiteral("/quorvex_scripted")} + app.arguments().mid(1);
    QList<QList<TWindow>> builds(programs.size());
    QList<TWindow> bare;
    for (int round = 0; round < Rounds; ++round) {
        for (qsizetype i = 0; i < programs.size(); ++i) {
            TSubject subject(programs.at(i), {appDir}, env);
            TWindow w;
            if (!Measure(subject, w)) {
                std::fprintf(stderr, "%s did not answer\n", qPrintable(programs.at(i)));
                return 1;
            }
            builds[i].append(w);
        }
        {
            TSubject subject(bin + QStringLiteral("/bare_engine"), bareArgs, env);
            TWindow w;
            if (!Measure(subject, w)) {
                std::fprintf(stderr, "the bare program did not answer\n");
                return 1;
            }
            bare.append(w);
        }
    }

    std::printf("idle, home page and 20 room tabs, %d windows of %d s each, in turns:\n", Rounds,
                WindowMs / 1000);
    for (qsizetype i = 0; i < programs.size(); ++i)
        Print(i == 0 ? QStringLiteral("quorvex") : programs.at(i), builds.at(i));
    Print(QStringLiteral("bare"), bare);
    const QList<TWindow>& quorvex = builds.first();
    const double q = Mean(quorvex, &TWindow::CpuPercent);
    const double b = Mean(bare, &TWindow::CpuPercent);
    for (qsizetype i = 1; i < programs.size(); ++i)
        std::printf("  %s/bare = %.2fx\n", qPrintable(programs.at(i)),
                    b > 0 ? Mean(builds.at(i), &TWindow::CpuPercent) / b : 0.0);
    std::printf("idle: quorvex/bare = %.2fx (processor time of the whole tree, %.2f%% vs %.2f%% "
                "of one core; main thread %.1f vs %.1f wake-ups a second; target 1.30x)\n",
                b > 0 ? q / b : 0.0, q, b, Mean(quorvex, &TWindow::MainWakeups),
                Mean(bare, &TWindow::MainWakeups));
    return 0;
}
