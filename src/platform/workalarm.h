#pragma once
// Being told that a process has worked, without looking at it. The kernel keeps a clock of
// the processor time each process has used, and a timer on that clock goes off once the
// process has used so much more: an idle process is never read, and the program sleeps
// until one works. The hang watch sets one on each page's process.
// The timers' signal is sent to the thread that made TWorkAlarms (the program's main
// thread) only, so no other thread is disturbed; its handler writes the alarm's id to a
// pipe that the thread's event loop reads. No signal is blocked, so the programs the
// program starts find theirs as usual. Where the system refuses any of this, Watch() is
// false and the caller reads the processor time itself.

#include <QHash>
#include <QObject>
#include <sys/types.h>

class QSocketNotifier;
class TWorkAlarm;

// What all alarms share: the signal and where it is read. One for the program, made in the
// main thread; it outlives its alarms.
class TWorkAlarms : public QObject {
    Q_OBJECT
public:
    explicit TWorkAlarms(QObject* parent = nullptr);
    ~TWorkAlarms() override;
    bool Available() const { return FFd >= 0; }

private:
    friend class TWorkAlarm;
    void Read();

    int FSignal = 0;
    int FFd = -1; // the pipe's end read here
    int FWriteFd = -1;
    pid_t FThread = 0;
    QSocketNotifier* FNotifier = nullptr;
    int FLastId = 0;
    QHash<int, TWorkAlarm*> FAlarms;
};

class TWorkAlarm : public QObject {
    Q_OBJECT
public:
    explicit TWorkAlarm(TWorkAlarms& alarms, QObject* parent = nullptr);
    ~TWorkAlarm() override;

    // Watches the processor time of the process pid from now on (and no longer that of the
    // one watched before); false when it cannot: the process is gone, or the system offers
    // no such timer.
    bool Watch(qint64 pid);
    // Worked(), once, when the process watched has used cpuMs more processor time than it
    // has now; false when nothing is watched.
    bool Arm(int cpuMs);

signals:
    void Worked();

private:
    friend class TWorkAlarms;
    TWorkAlarms& FAlarms;
    int FId = 0; // 0 while nothing is watched; a new one for each timer
    void* FTimer = nullptr;
};
