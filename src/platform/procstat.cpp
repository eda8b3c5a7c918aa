#include "platform/procstat.h"

#include <algorithm>
#include <limits>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The field at index after the name (0: the state), as a part of line; empty when the line
// holds none. The name may hold blanks and parentheses, so the fields are counted from its
// last closing parenthesis, and any run of blanks parts two of them. The hang watch reads
// the line of every page at every look, so nothing is copied.
QByteArrayView FieldAfterName(QByteArrayView line, int index)
{
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return {};
    qsizetype at = close + 1;
    for (int i = 0;; ++i) {
        while (at < line.size() && IsBlank(line.at(at)))
            ++at;
        if (at >= line.size())
            return {};
        qsizetype end = at;
        while (end < line.size() && !IsBlank(line.at(end)))
            ++end;
        if (i == index)
            return line.sliced(at, end - at);
        at = end;
    }
}

// A count of digits only, as the kernel writes it (no sign); -1 for anything else, and for
// a count too large to hold.
qint64 Count(QByteArrayView field)
{
    if (field.isEmpty())
        return -1;
    qint64 n = 0;
    for (const char c : field) {
        if (c < '0' || c > '9')
            return -1;
        const int digit = c - '0';
        if (n > (std::numeric_limits<qint64>::max() - digit) / 10)
            return -1;
        n = n * 10 + digit;
    }
    return n;
}

} // namespace

namespace ProcStat {

qint64 Parent(QByteArrayView line)
{
    return std::max<qint64>(Count(FieldAfterName(line, 1)), 0);
}

qint64 CpuTicks(QByteArrayView line)
{
    // utime and stime are the 14th and 15th fields of the line, the 12th and 13th after
    // the name.
    const qint64 user = Count(FieldAfterName(line, 11));
    const qint64 system = Count(FieldAfterName(line, 12));
    return user < 0 || system < 0 ? -1 : user + system;
}

} // namespace ProcStat
