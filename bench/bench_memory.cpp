// Memory: total proportional set size of a program and all its browser-engine processes,
// measured from outside, for Quorvex's main window with twenty room tabs (twenty rooms on
// four local hosts, so four sites) against a bare program with the same home page and the
// same twenty pages in plain views; again after "关闭所有"; over repeated open/close
// cycles; under the engine's default process model and under --process-per-site. Then the
// cost of sessions: twenty rooms of one site logged into by twenty users, so twenty
// profiles, against the same rooms logged into by one user, so one profile. Beside them,
// Debian's Chromium with the same home page and the same twenty rooms, as a browser the
// user might keep the rooms in instead. Last, a hundred rooms of five sites logged into by
// twenty users, against the bare program with the same rooms and a profile per user.

#include "benchkit.h"
#include "subject.h"
#include "chromium.h"
#include "proxysink.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QUrl>
#include <cstdio>
#include <memory>

namespace {

constexpr int QuorvexCycles = 10;
constexpr int BareCycles = 10;
constexpr int SessionCycles = 3;
constexpr int HundredCycles = 2;

using Bench::TSubject;

struct TFigures {
    qint64 IdleKb = 0;
    int IdleProcesses = 0;
    QList<qint64> OpenKb;
    QList<int> OpenProcesses;
    QList<qint64> ClosedKb;
};

// The figure once the processes have found their size: two readings half a second apart
// that differ by less than half a per cent.
qint64 SettledPssKb(pid_t pid)
{
    qint64 last = Bench::TreePssKb(pid);
    for (int i = 0; i < 16; ++i) {
        Bench::WaitFor([] { return false; }, 500);
        const qint64 now = Bench::TreePssKb(pid);
        if (std::abs(now - last) * 200 < last)
            return now;
        last = now;
    }
    return last;
}

bool Measure(TSubject& subject, int cycles, TFigures& f)
{
    if (!subject.Expect("ready", 60000))
        return false;
    f.IdleKb = SettledPssKb(subject.Pid());
    f.IdleProcesses = int(Bench::ProcessTree(subject.Pid()).size());
    for (int c = 0; c < cycles; ++c) {
        subject.Send("open");
        if (!subject.Expect("opened", 600000))
            return false;
        f.OpenKb.append(SettledPssKb(subject.Pid()));
        f.OpenProcesses.append(int(Bench::ProcessTree(subject.Pid()).size()));
        subject.Send("close");
        if (!subject.Expect("closed", 120000))
            return false;
        Bench::WaitForTreeSize(subject.Pid(), f.IdleProcesses, 30000);
        f.ClosedKb.append(SettledPssKb(subject.Pid()));
    }
    return true;
}

double Mb(qint64 kb)
{
    return static_cast<double>(kb) / 1024.0;
}

double MedianMb(const QList<qint64>& kb)
{
    QList<double> mb;
    for (qint64 v : kb)
        mb.append(Mb(v));
    return Bench::Median(mb);
}

QString JoinMb(const QList<qint64>& kb)
{
    QList<double> mb;
    for (qint64 v : kb)
        mb.append(Mb(v));
    return Bench::Join(mb);
}

double PerTabMb(const TFigures& f, int rooms)
{
    return (MedianMb(f.OpenKb) - Mb(f.IdleKb)) / rooms;
}

void Print(const char* name, const TFigures& f, int rooms = 20)
{
    std::printf("  %-8s home only %.0f MB in %d processes\n", name, Mb(f.IdleKb), f.IdleProcesses);
    std::printf("           %d rooms, per cycle, MB: %s  (%d processes)\n", rooms,
                qPrintable(JoinMb(f.OpenKb)), f.OpenProcesses.value(0));
    std::printf("           after \"关闭所有\", MB:    %s\n", qPrintable(JoinMb(f.ClosedKb)));
    std::printf("           per room tab %.1f MB; closing gives back %.0f of %.0f MB\n",
                PerTabMb(f, rooms), MedianMb(f.OpenKb) - MedianMb(f.ClosedKb),
                MedianMb(f.OpenKb) - Mb(f.IdleKb));
}

constexpr int HundredRooms = 100;
constexpr int HundredUsers = 20;

// A hundred rooms of five sites, room i logged into by user i of twenty (so twenty
// profiles), under the default process model, in Quorvex and in the bare program.
bool MeasureHundred(const QString& bin, const QString& dir, const QString& page,
                    const QByteArray& chromiumFlag, TFigures& quorvex, TFigures& bare)
{
    const Bench::TRoomSites sites(5, HundredRooms);
    const QString appDir = dir + QStringLiteral("/app-100");
    Bench::WriteChatIni(appDir, sites.Rooms, HundredUsers);
    QStringList bareArgs = {QStringLiteral("rooms"), page,
                            QStringLiteral("users=%1").arg(HundredUsers)};
    for (const QByteArray& room : sites.Rooms)
        bareArgs.append(QString::fromLatin1(room));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QString::fromLatin1(chromiumFlag));
    {
        TSubject subject(bin + QStringLiteral("/quorvex_scripted"), {appDir}, env);
        if (!Measure(subject, HundredCycles, quorvex)) {
            std::fprintf(stderr, "quorvex did not answer with a hundred rooms\n");
            return false;
        }
    }
    {
        TSubject subject(bin + QStringLiteral("/bare_engine"), bareArgs, env);
        if (!Measure(subject, HundredCycles, bare)) {
            std::fprintf(stderr, "the bare program did not answer with a hundred rooms\n");
            return false;
        }
    }
    std::printf("%d rooms of 5 sites, %d users, default process model:\n", HundredRooms,
                HundredUsers);
    Print("quorvex", quorvex, HundredRooms);
    Print("bare", bare, HundredRooms);
    return true;
}

// The cost of sessions, under the default process model: the same twenty rooms of one site
// (so that only the profiles differ), logged into by one user and by twenty users.
bool MeasureSessions(const QString& bin, const QString& dir, const QByteArray& chromiumFlag)
{
    const Bench::TRoomSite site;
    QList<QByteArray> rooms;
    for (int i = 0; i < 20; ++i)
        rooms.append(site.Url("/room/" + QByteArray::number(i + 1)));
    struct TSessions {
        int Users;
        TFigures Figures;
    };
    QList<TSessions> sessions = {{1, {}}, {20, {}}};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QString::fromLatin1(chromiumFlag));
    std::printf("sessions, 20 rooms of one site, default process model:\n");
    // Each login's profile leaves its folder behind, so the new folders tell how many there were.
    const QString logins = dir + QStringLiteral("/data/quorvex/logins");
    const auto folders = [&logins] {
        return QDir(logins).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    };
    for (TSessions& session : sessions) {
        const QString appDir = dir + QStringLiteral("/sessions-%1").arg(session.Users);
        Bench::WriteChatIni(appDir, rooms, session.Users);
        const qsizetype before = folders();
        {
            TSubject quorvex(bin + QStringLiteral("/quorvex_scripted"), {appDir}, env);
            if (!Measure(quorvex, SessionCycles, session.Figures)) {
                std::fprintf(stderr, "quorvex did not answer\n");
                return false;
            }
        }
        std::printf("  %d user(s), %lld profile(s):\n", session.Users,
                    static_cast<long long>(folders() - before));
        Print("quorvex", session.Figures);
    }
    const TFigures& one = sessions.at(0).Figures;
    const TFigures& twenty = sessions.at(1).Figures;
    std::printf("  20 rooms in 20 profiles %.0f MB against 20 rooms in 1 profile %.0f MB: %.2fx, "
                "%.1f MB a further profile; after closing %.0f MB against %.0f MB\n",
                MedianMb(twenty.OpenKb), MedianMb(one.OpenKb),
                MedianMb(twenty.OpenKb) / MedianMb(one.OpenKb),
                (MedianMb(twenty.OpenKb) - MedianMb(one.OpenKb)) / 19, MedianMb(twenty.ClosedKb),
                MedianMb(one.ClosedKb));
    return true;
}

struct TPeer {
    qint64 HomeKb = 0;
    QList<qint64> OpenKb;
    int OpenProcesses = 0;
    qint64 HandlersKb = 0;
    qsizetype Requests = 0;
};

constexpr int ChromiumStarts = 3;

// Chromium, started anew with a fresh profile each time, on the home page; then the twenty
// rooms, each from a local page that posts the same login form as Quorvex does.
bool MeasureChromium(const Bench::TRoomSites& sites, const QString& home,
                     const QByteArray& proxyFlag, TPeer& peer)
{
    const QString dir = Bench::RunDir() + QStringLiteral("/chromium");
    QStringList logins;
    for (qsizetype i = 0; i < sites.Rooms.size(); ++i)
        logins.append(Bench::WriteLoginPage(dir, int(i + 1), sites.Rooms.at(i)));
    const auto posts = [&] {
        int n = 0;
        for (const auto& site : sites.Sites)
            n += site->Posts();
        return n;
    };
    for (int start = 0; start < ChromiumStarts; ++start) {
        QDir(Bench::RunDir() + QStringLiteral("/chromium-profile")).removeRecursively();
        Bench::TChromium chromium(proxyFlag, {QUrl::fromLocalFile(home).toString()});
        if (!chromium.Running())
            return false;
        // Nothing tells from outside when the home page is done: its processes are given
        // time to come up, then to settle.
        Bench::WaitFor([] { return false; }, 3000);
        const qint64 homeKb = SettledPssKb(chromium.Pid());
        const int before = posts();
        if (!chromium.Open(logins) ||
            !Bench::WaitFor([&] { return posts() >= before + int(logins.size()); }, 120000))
            return false;
        for (const auto& site : sites.Sites)
            if (site->LastBody() != Bench::LoginBody())
                return false;
        peer.OpenKb.append(SettledPssKb(chromium.Pid()));
        if (start == 0) {
            peer.HomeKb = homeKb;
            peer.OpenProcesses = int(Bench::ProcessTree(chromium.Pid()).size());
            peer.HandlersKb = chromium.HandlersPssKb();
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Bench::PrepareEnvironment();
    QCoreApplication app(argc, argv);
    const QString bin = QCoreApplication::applicationDirPath();
    const QString dir = Bench::RunDir();
    // "bench_memory sessions" measures the sessions alone.
    if (app.arguments().contains(QStringLiteral("sessions"))) {
        const TProxySink sink;
        return MeasureSessions(bin, dir, sink.ChromiumFlag()) ? 0 : 1;
    }

    const Bench::TRoomSites sites;
    const QList<QByteArray>& rooms = sites.Rooms;
    const QString appDir = dir + QStringLiteral("/app");
    Bench::WriteChatIni(appDir, rooms);
    const QString page = Bench::WriteHomePageFile(dir);
    if (page.isEmpty())
        return 1;
    QStringList bareArgs = {QStringLiteral("rooms"), page};
    for (const QByteArray& room : rooms)
        bareArgs.append(QString::fromLatin1(room));

    TProxySink sink;
    struct TModel {
        const char* Name;
        const char* Flag;
        TFigures Quorvex;
        TFigures Bare;
    };
    QList<TModel> models = {{"default (a process per site instance)", "", {}, {}},
                            {"--process-per-site", " --process-per-site", {}, {}}};
    for (TModel& model : models) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                   QString::fromLatin1(sink.ChromiumFlag() + model.Flag));
        {
            TSubject quorvex(bin + QStringLiteral("/quorvex_scripted"), {appDir}, env);
            if (!Measure(quorvex, QuorvexCycles, model.Quorvex)) {
                std::fprintf(stderr, "quorvex did not answer\n");
                return 1;
            }
        }
        {
            TSubject bare(bin + QStringLiteral("/bare_engine"), bareArgs, env);
            if (!Measure(bare, BareCycles, model.Bare)) {
                std::fprintf(stderr, "the bare program did not answer\n");
                return 1;
            }
        }
        std::printf("process model %s:\n", model.Name);
        Print("quorvex", model.Quorvex);
        Print("bare", model.Bare);
        std::printf("  20 rooms: quorvex/bare = %.2fx; after closing: %.2fx\n",
                    MedianMb(model.Quorvex.OpenKb) / MedianMb(model.Bare.OpenKb),
                    MedianMb(model.Quorvex.ClosedKb) / MedianMb(model.Bare.ClosedKb));
        const QList<qint64>& closed = model.Quorvex.ClosedKb;
        std::printf("  quorvex over %lld cycles: after closing %.0f MB first, %.0f MB last "
                    "(%+.1f%%)\n",
                    static_cast<long long>(closed.size()), Mb(closed.first()), Mb(closed.last()),
                    100.0 * double(closed.last() - closed.first()) / double(closed.first()));
    }

    if (!MeasureSessions(bin, dir, sink.ChromiumFlag()))
        return 1;

    TFigures hundred;
    TFigures hundredBare;
    if (!MeasureHundred(bin, dir, page, sink.ChromiumFlag(), hundred, hundredBare))
        return 1;

    TPeer chromium;
    const bool peer = !Bench::TChromium::Program().isEmpty();
    if (peer) {
        const qsizetype requests = sink.Lines.size();
        if (!MeasureChromium(sites, page, sink.ChromiumFlag(), chromium)) {
            std::fprintf(stderr, "chromium did not open the rooms\n");
            return 1;
        }
        chromium.Requests = sink.Lines.size() - requests;
        std::printf("chromium (its own window, default model, %d starts with a fresh profile):\n",
                    ChromiumStarts);
        std::printf("           home only %.0f MB; 20 rooms, per start, MB: %s  (%d processes)\n",
                    Mb(chromium.HomeKb), qPrintable(JoinMb(chromium.OpenKb)),
                    chromium.OpenProcesses);
        std::printf("           per room tab %.1f MB; its crash handlers outside the tree %.0f MB "
                    "(not counted); %lld requests held at the sink over the starts\n",
                    (MedianMb(chromium.OpenKb) - Mb(chromium.HomeKb)) / 20, Mb(chromium.HandlersKb),
                    static_cast<long long>(chromium.Requests));
    } else {
        std::printf("chromium: not installed, no peer figure\n");
    }

    const TModel& shipped = models.first();
    std::printf("memory: quorvex/bare = %.2fx (20 room tabs, default model: %.0f MB vs %.0f MB; "
                "target 1.05x)\n",
                MedianMb(shipped.Quorvex.OpenKb) / MedianMb(shipped.Bare.OpenKb),
                MedianMb(shipped.Quorvex.OpenKb), MedianMb(shipped.Bare.OpenKb));
    std::printf("memory-100: quorvex/bare = %.2fx (%d room tabs of 5 sites and %d users: %.0f MB "
                "vs %.0f MB; %d vs %d processes; target 1.05x)\n",
                MedianMb(hundred.OpenKb) / MedianMb(hundredBare.OpenKb), HundredRooms,
                HundredUsers, MedianMb(hundred.OpenKb), MedianMb(hundredBare.OpenKb),
                hundred.OpenProcesses.value(0), hundredBare.OpenProcesses.value(0));
    std::printf("memory-per-tab: quorvex 100/20 rooms = %.2fx (%.1f MB a room tab among %d, "
                "%.1f MB among 20; target 1.20x)\n",
                PerTabMb(hundred, HundredRooms) / PerTabMb(shipped.Quorvex, 20),
                PerTabMb(hundred, HundredRooms), HundredRooms, PerTabMb(shipped.Quorvex, 20));
    if (peer)
        std::printf("memory: quorvex/chromium = %.2fx (20 room tabs: %.0f MB vs %.0f MB; "
                    "target 0.75x)\n",
                    MedianMb(shipped.Quorvex.OpenKb) / MedianMb(chromium.OpenKb),
                    MedianMb(shipped.Quorvex.OpenKb), MedianMb(chromium.OpenKb));
    return 0;
}
