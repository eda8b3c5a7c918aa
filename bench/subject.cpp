/*
 * Runs the program as a child process and reads its answers strictly in the order they arrive.
 */
#include "subject.h"

#include "benchkit.h"

namespace Bench {

TSubject::TSubject(const QString& program, const QStringList& args,
                   const QProcessEnvironment& env)
{
    // Set before start(), as a running process keeps the environment it began with.
    FProcess.setProcessEnvironment(env);
    FProcess.setStandardErrorFile(QProcess::nullDevice());
    FProcess.start(program, args);
}

TSubject::~TSubject()
{
    if (FProcess.state() != QProcess::NotRunning) {
        Send("quit");
        if (!FProcess.waitForFinished(20000))
            FProcess.kill();
    }
}

bool TSubject::Expect(const QByteArray& line, int timeoutMs)
{
    return WaitFor(
        [&] {
            // Lines that do not match are dropped: waiting for "opened" discards an earlier
            // "ready", which cannot be awaited afterwards.
            while (FProcess.canReadLine())
                if (FProcess.readLine().trimmed() == line)
                    return true;
            return false;
        },
        timeoutMs);
}

} // namespace Bench
