// The parent of a process from its /proc stat line, for any bytes: never a crash, never a
// negative id; and for a line as the kernel writes it, whatever the process's name holds
// (blanks, parentheses, line breaks), exactly the parent the line gives.

#include "platform/procstat.h"

#include <QByteArray>
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    Check(ProcStat::Parent(bytes) >= 0);

    FuzzedDataProvider in(data, size);
    const qint64 pid = in.ConsumeIntegralInRange<qint64>(1, 4194304);
    const qint64 parent = in.ConsumeIntegralInRange<qint64>(0, 4194304);
    const char state = "RSDZTtWXxKWPI"[in.ConsumeIntegralInRange(0, 12)];
    // The kernel gives the name as it is, without its NUL bytes, 15 bytes at most.
    QByteArray name = QByteArray::fromStdString(in.ConsumeRandomLengthString(15));
    name.replace('\0', "");
    const QByteArray rest = QByteArray::fromStdString(in.ConsumeRemainingBytesAsString());
    QByteArray line = QByteArray::number(pid) + " (" + name + ") " + state + ' ' +
                      QByteArray::number(parent) + " 1 1 0 -1 4194560 0 0 0 0";
    // The rest as more fields of numbers.
    for (const char c : rest)
        line += ' ' + QByteArray::number(static_cast<signed char>(c));
    line += '\n';
    Check(ProcStat::Parent(line) == parent);
    return 0;
}
