#include "platform/pageprocess.h"

#include "platform/procstat.h"

#include <QByteArrayView>
#include <QWebEnginePage>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// The process's line of /proc, on the stack; empty when the process is gone or unreadable.
// The hang watch reads it for every page at every look, so it is one open, one read and one
// close, and nothing is allocated. The line is a few hundred bytes; the fields read from it
// come early, so a longer line cut short still holds them.
class TStatLine {
public:
    explicit TStatLine(qint64 pid)
    {
        char path[32];
        std::snprintf(path, sizeof path, "/proc/%lld/stat", static_cast<long long>(pid));
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        const ssize_t n = ::read(fd, FLine, sizeof FLine);
        ::close(fd);
        FSize = n > 0 ? n : 0;
    }
    QByteArrayView View() const { return QByteArrayView(FLine, FSize); }

private:
    char FLine[1024];
    qsizetype FSize = 0;
};

// The parent of a process; 0 when the process is gone or unreadable.
qint64 ParentOf(qint64 pid)
{
    return ProcStat::Parent(TStatLine(pid).View());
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

qint64 CpuMs(qint64 pid)
{
    if (pid <= 0)
        return -1;
    const qint64 ticks = ProcStat::CpuTicks(TStatLine(pid).View());
    static const long perSecond = ::sysconf(_SC_CLK_TCK);
    if (ticks < 0 || perSecond <= 0)
        return -1;
    return ticks * 1000 / perSecond;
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
