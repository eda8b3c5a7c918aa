#include "chromium.h"

#include "benchkit.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>
#include <csignal>
#include <unistd.h>

namespace Bench {

namespace {

// About the size of Quorvex's window (and of the bare program's), so that each shows its
// pages in the same area.
constexpr const char* WindowSize = "--window-size=892,640";

QByteArray CommandLine(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QString TChromium::Program()
{
    return QStandardPaths::findExecutable(QStringLiteral("chromium"));
}

TChromium::TChromium(const QByteArray& proxyFlag, const QStringList& pages)
    : FProfile(RunDir() + QStringLiteral("/chromium-profile"))
    , FProxyFlag(proxyFlag)
{
    QDir().mkpath(FProfile);
    FProcess.setStandardOutputFile(QProcess::nullDevice());
    FProcess.setStandardErrorFile(QProcess::nullDevice());
    // The launcher reads its settings and then becomes the browser: the started process is
    // the browser itself.
    FProcess.start(Program(), Arguments(pages));
    FProcess.waitForStarted(10000);
}

TChromium::~TChromium()
{
    if (FProcess.state() != QProcess::NotRunning) {
        ::kill(Pid(), SIGTERM);
        if (!FProcess.waitForFinished(20000))
            FProcess.kill();
        FProcess.waitForFinished(5000);
    }
    // The handlers end with the browser; any that stays is ended here.
    if (!WaitFor([this] { return Handlers().isEmpty(); }, 5000))
        for (pid_t pid : Handlers())
            ::kill(pid, SIGTERM);
}

QStringList TChromium::Arguments(const QStringList& pages) const
{
    QStringList args = {QStringLiteral("--user-data-dir=") + FProfile,
                        QStringLiteral("--no-first-run"),
                        QStringLiteral("--disable-background-networking"),
                        QStringLiteral("--disable-component-update"),
                        QStringLiteral("--disable-sync"),
                        QStringLiteral("--disable-quic"),
                        QString::fromLatin1(FProxyFlag),
                        QString::fromLatin1(WindowSize)};
    // Chromium refuses to run its sandbox as root, as the engine under the other programs
    // does.
    if (::geteuid() == 0)
        args.append(QStringLiteral("--no-sandbox"));
    return args + pages;
}

bool TChromium::Open(const QStringList& pages)
{
    QProcess second;
    second.setStandardOutputFile(QProcess::nullDevice());
    second.setStandardErrorFile(QProcess::nullDevice());
    second.start(Program(), Arguments(pages));
    return second.waitForFinished(30000) && second.exitCode() == 0;
}

QList<pid_t> TChromium::Handlers() const
{
    // Each handler names its crash database, which lies in this run's home folder.
    const QByteArray home = QFile::encodeName(RunDir());
    QList<pid_t> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        const QByteArray line = CommandLine(pid);
        const QByteArray program = line.left(line.indexOf('\0'));
        if (program.endsWith("/chrome_crashpad_handler") && line.contains(home))
            found.append(pid);
    }
    return found;
}

qint64 TChromium::HandlersPssKb() const
{
    const QList<pid_t> tree = ProcessTree(Pid());
    qint64 total = 0;
    for (pid_t pid : Handlers())
        if (!tree.contains(pid))
            total += TreePssKb(pid);
    return total;
}

QString WriteLoginPage(const QString& dir, int room, const QByteArray& url)
{
    QByteArray fields;
    for (const QByteArray& pair : LoginBody().split('&')) {
        const qsizetype equals = pair.indexOf('=');
        fields += "<input type=\"hidden\" name=\"" + pair.left(equals) + "\" value=\"" +
                  pair.mid(equals + 1) + "\">";
    }
    const QByteArray page = "<!DOCTYPE html>\n<html><head><title>login</title></head><body>\n"
                            "<form method=\"post\" action=\"" +
                            url + "\">" + fields +
                            "</form>\n<script>document.forms[0].submit();</script>\n"
                            "</body></html>\n";
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/login-%1.html").arg(room, 2, 10, QLatin1Char('0'));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(page) != page.size())
        return QString();
    return QUrl::fromLocalFile(path).toString();
}

} // namespace Bench
