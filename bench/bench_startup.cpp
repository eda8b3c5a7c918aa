// Start-up: from the start of the process to the home page painted in its shown window,
// for Quorvex (a copy of the built program in a folder of its own, with its chat.ini) and
// for a bare program that shows the same page in one QWebEngineView. Both are started the
// same way, in turns, several times; the screen is watched from outside at a point of
// the page that turns the home page's colour when the page is painted.

#include "benchkit.h"
#include "desktop.h"
#include "proxysink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <signal.h>

namespace {

constexpr int Runs = 15;

struct TProgram {
    QString Name;
    QString Path;
    QStringList Args;
    QList<double> Ms;
};

// Milliseconds from the start to the painted page, or a negative number on failure.
double StartOnce(const TProgram& program, const QProcessEnvironment& env, QPoint probe)
{
    if (!Bench::WaitFor([&] { return !Bench::X::IsTeal(probe); }, 20000))
        return -1;
    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const qint64 start = Bench::NowNs();
    process.start(program.Path, program.Args);
    const bool painted = Bench::WaitFor([&] { return Bench::X::IsTeal(probe); }, 60000);
    const qint64 end = Bench::NowNs();

    // Close it as a user would, then wait until every process of it has gone.
    const QList<pid_t> tree = Bench::ProcessTree(static_cast<pid_t>(process.processId()));
    TDesktop& desktop = Bench::X::Desktop();
    desktop.Close(desktop.TopLevelAt(probe));
    if (!process.waitForFinished(20000))
        process.kill();
    Bench::WaitFor(
        [&] {
            for (pid_t pid : tree)
                if (::kill(pid, 0) == 0)
                    return false;
            return true;
        },
        20000);
    return painted ? Bench::Ms(end - start) : -1;
}

} // namespace

int main(int argc, char** argv)
{
    Bench::PrepareEnvironment();
    QCoreApplication app(argc, argv);
    const QString bin = QCoreApplication::applicationDirPath();
    const QString dir = Bench::RunDir();

    // Quorvex runs from a folder of its own, as an installed copy does.
    QDir().mkpath(dir + QStringLiteral("/app"));
    const QString quorvex = dir + QStringLiteral("/app/quorvex");
    if (!QFile::copy(bin + QStringLiteral("/quorvex"), quorvex)) {
        std::fprintf(stderr, "no quorvex beside %s\n", qPrintable(bin));
        return 1;
    }
    // The same page for the bare program.
    const QString page = Bench::WriteHomePageFile(dir);
    if (page.isEmpty())
        return 1;

    TProxySink sink;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
               QString::fromLatin1(sink.ChromiumFlag()));

    // Both windows are centred on the screen; this point lies in the left part of the page
    // in either, where the home page shows nothing but its colour.
    const QSize screen = Bench::X::Desktop().ScreenSize();
    const QPoint probe(screen.width() / 2 - 380, screen.height() / 2 + 200);

    QList<TProgram> programs = {
        {QStringLiteral("quorvex"), quorvex, {}, {}},
        {QStringLiteral("bare"),
         bin + QStringLiteral("/bare_engine"),
         {QStringLiteral("home"), page},
         {}},
    };
    // A first start of each fills the disk caches and writes chat.ini and the picture.
    for (const TProgram& program : programs)
        if (StartOnce(program, env, probe) < 0) {
            std::fprintf(stderr, "%s never painted its page\n", qPrintable(program.Name));
            return 1;
        }
    // Each takes the first turn every other run, so that a slow spell of the machine
    // falls on both alike.
    for (int run = 0; run < Runs; ++run)
        for (int turn = 0; turn < 2; ++turn) {
            TProgram& program = programs[(run + turn) % 2];
            const double ms = StartOnce(program, env, probe);
            if (ms < 0) {
                std::fprintf(stderr, "%s never painted its page\n", qPrintable(program.Name));
                return 1;
            }
            program.Ms.append(ms);
        }

    std::printf("start-up to the home page painted, %d runs each, ms:\n", Runs);
    for (const TProgram& program : programs)
        std::printf("  %-8s %s  (median %.0f)\n", qPrintable(program.Name),
                    qPrintable(Bench::Join(program.Ms)), Bench::Median(program.Ms));
    const double quorvexMs = Bench::Median(programs.at(0).Ms);
    const double bareMs = Bench::Median(programs.at(1).Ms);
    std::printf("start-up: quorvex/bare = %.2fx (median %.0f ms vs %.0f ms; target 1.10x)\n",
                quorvexMs / bareMs, quorvexMs, bareMs);
    return 0;
}
