#pragma once
// A program under measurement, started with its own environment and spoken to line by
// line on its standard input and output (the scripted window, the bare program).

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <sys/types.h>

namespace Bench {

class TSubject {
public:
    TSubject(const QString& program, const QStringList& args, const QProcessEnvironment& env);
    // Asks the program to quit and waits for it; kills it if it will not.
    ~TSubject();
    pid_t Pid() const { return static_cast<pid_t>(FProcess.processId()); }
    QString Program() const { return FProcess.program(); }
    void Send(const QByteArray& command) { FProcess.write(command + '\n'); }
    // Waits for the line; false on time-out.
    bool Expect(const QByteArray& line, int timeoutMs);

private:
    QProcess FProcess;
};

} // namespace Bench
