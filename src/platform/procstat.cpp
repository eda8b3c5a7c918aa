#include "platform/procstat.h"

#include <QList>

#include <algorithm>

namespace ProcStat {

qint64 Parent(const QByteArray& line)
{
    // The name may hold spaces and parentheses, so the fields are counted from its last
    // closing parenthesis.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = line.mid(close + 1).simplified().split(' ');
    if (fields.size() < 2)
        return 0;
    // Digits only: the number parser would also take a sign.
    const QByteArray& field = fields.at(1);
    if (!std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    bool ok = false;
    const qint64 parent = field.toLongLong(&ok);
    return ok ? parent : 0;
}

} // namespace ProcStat
