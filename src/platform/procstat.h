#pragma once
// The line of /proc/<pid>/stat, read for the parent of a process. Qt Core only, so that it can
// be looked at with any bytes.

#include <QByteArray>

namespace ProcStat {

// The parent's id from the line "pid (name) state ppid ...": 0 when the line holds none.
qint64 Parent(const QByteArray& line);

} // namespace ProcStat
