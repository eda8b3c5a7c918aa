#pragma once
// A peer for the memory figures: Debian's Chromium, started as a desktop user starts it (a
// window on the same X display), with a profile of its own in this run's folder, opened on
// the same pages. Every request that would leave the machine goes to the sink.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <sys/types.h>

namespace Bench {

class TChromium {
public:
    // The browser's launcher on PATH; empty when Chromium is not installed.
    static QString Program();

    // Starts the browser on the pages, each in a tab of its own; proxyFlag sends whatever
    // would leave the machine to the sink.
    TChromium(const QByteArray& proxyFlag, const QStringList& pages);
    // Ends the browser and the crash handlers it left behind.
    ~TChromium();
    TChromium(const TChromium&) = delete;
    TChromium& operator=(const TChromium&) = delete;

    bool Running() const { return FProcess.state() == QProcess::Running; }
    pid_t Pid() const { return static_cast<pid_t>(FProcess.processId()); }
    // Opens the pages as further tabs of the running window, the way a second start of the
    // browser hands them over; false when that start did not end.
    bool Open(const QStringList& pages);
    // The crash handlers run outside the browser's process tree (they leave it at start);
    // their proportional set size in kB.
    qint64 HandlersPssKb() const;

private:
    QStringList Arguments(const QStringList& pages) const;
    QList<pid_t> Handlers() const;

    QString FProfile;
    QByteArray FProxyFlag;
    QProcess FProcess;
};

// A local page that posts the benchmarks' login form to url as soon as it is opened, as a
// room's own login page would; its file URL.
QString WriteLoginPage(const QString& dir, int room, const QByteArray& url);

} // namespace Bench
