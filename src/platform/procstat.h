#pragma once
// The line of /proc/<pid>/stat, read for the parent of a process and for the processor time
// it has used. Qt Core only, so that it can
// be looked at with any bytes.

#include <QByteArrayView>

namespace ProcStat {

// The parent's id from the line "pid (name) state ppid ...": 0 when the line holds none.
qint64 Parent(QByteArrayView line);

// The processor time the process has used itself, user and system (utime + stime), in the
// system's clock ticks; -1 when the line holds none.
qint64 CpuTicks(QByteArrayView line);

} // namespace ProcStat
