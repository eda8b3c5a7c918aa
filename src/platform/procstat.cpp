#include "platform/procstat.h"

#include <QList>

#include <algorithm>

namespace {

// The fields after the name, the state first. The name may hold spaces and parentheses, so
// they are counted from its last closing parenthesis; none when there is no name.
QList<QByteArray> FieldsAfterName(const QByteArray& line)
{
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return {};
    return line.mid(close + 1).simplified().split(' ');
}

// A count of digits only, as the kernel writes it (the number parser would also take a
// sign); -1 for anything else.
qint64 Count(const QByteArray& field)
{
    if (field.isEmpty() ||
        !std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    bool ok = false;
    const qint64 n = field.toLongLong(&ok);
    return ok ? n : -1;
}

} // namespace

namespace ProcStat {

qint64 Parent(const QByteArray& line)
{
    const QList<QByteArray> fields = FieldsAfterName(line);
    if (fields.size() < 2)
        return 0;
    return std::max<qint64>(Count(fields.at(1)), 0);
}

qint64 CpuTicks(const QByteArray& line)
{
    // utime and stime are the 14th and 15th fields of the line, the 12th and 13th after
    // the name.
    const QList<QByteArray> fields = FieldsAfterName(line);
    if (fields.size() < 13)
        return -1;
    const qint64 user = Count(fields.at(11));
    const qint64 system = Count(fields.at(12));
    return user < 0 || system < 0 ? -1 : user + system;
}

} // namespace ProcStat
