#include "platform/pageprocess.h"

#include "platform/procstat.h"

#include <QByteArray>
#include <QFile>
#include <QWebEnginePage>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

// The parent of a process, from /proc; 0 when the process is gone or unreadable.
qint64 ParentOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    return ProcStat::Parent(stat.readAll());
}

} // namespace

namespace PageProcess {

bool IsOurs(qint64 pid)
{
    const qint64 self = ::getpid();
    if (pid <= 1 || pid == self)
        return false;
    // The engine's page processes are children of its zygote, which is a child of this
    // program (with the sandbox's own helper in between); a few steps up reach us.
    qint64 at = pid;
    for (int depth = 0; depth < 8; ++depth) {
        at = ParentOf(at);
        if (at == self)
            return true;
        if (at <= 1)
            return false;
    }
    return false;
}

bool End(QWebEnginePage* page)
{
    if (!page)
        return false;
    const qint64 pid = page->renderProcessPid();
    if (!IsOurs(pid))
        return false;
    return ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}

} // namespace PageProcess
