#include "platform/workalarm.h"

#include <QSocketNotifier>

#include <csignal>
#include <ctime>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// The first real-time signal nobody in the program handles, and that no other TWorkAlarms
// of this thread has blocked for itself. The lowest few are left to the system's libraries.
int FreeSignal()
{
    sigset_t blocked;
    if (::pthread_sigmask(SIG_BLOCK, nullptr, &blocked) != 0)
        return 0;
    for (int s = SIGRTMIN + 2; s <= SIGRTMAX; ++s) {
        struct sigaction old {};
        if (sigismember(&blocked, s) == 0 && ::sigaction(s, nullptr, &old) == 0 &&
            !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_DFL)
            return s;
    }
    return 0;
}

timer_t TimerOf(void* p)
{
    return static_cast<timer_t>(p);
}

} // namespace

TWorkAlarms::TWorkAlarms(QObject* parent)
    : QObject(parent)
    , FSignal(FreeSignal())
    , FThread(::gettid())
{
    if (FSignal == 0)
        return;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, FSignal);
    // Blocked in this thread only, and sent to it only: it stays pending until read.
    if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
        return;
    FFd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (FFd < 0)
        return;
    FNotifier = new QSocketNotifier(FFd, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TWorkAlarms::Read);
}

TWorkAlarms::~TWorkAlarms()
{
    delete FNotifier;
    if (FFd >= 0)
        ::close(FFd);
}

void TWorkAlarms::Read()
{
    signalfd_siginfo info;
    while (::read(FFd, &info, sizeof info) == ssize_t(sizeof info)) {
        // A signal of a timer since deleted names an id no alarm has any more.
        TWorkAlarm* alarm = FAlarms.value(int(info.ssi_int));
        if (alarm)
            emit alarm->Worked();
    }
}

TWorkAlarm::TWorkAlarm(TWorkAlarms& alarms, QObject* parent)
    : QObject(parent)
    , FAlarms(alarms)
{
}

TWorkAlarm::~TWorkAlarm()
{
    Watch(0);
}

bool TWorkAlarm::Watch(qint64 pid)
{
    if (FId != 0) {
        ::timer_delete(TimerOf(FTimer));
        FAlarms.FAlarms.remove(FId);
        FId = 0;
        FTimer = nullptr;
    }
    clockid_t clock;
    if (pid <= 0 || !FAlarms.Available() || ::clock_getcpuclockid(pid_t(pid), &clock) != 0)
        return false;
    const int id = ++FAlarms.FLastId;
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = FAlarms.FSignal;
    event.sigev_value.sival_int = id;
    event._sigev_un._tid = FAlarms.FThread;
    timer_t timer;
    if (::timer_create(clock, &event, &timer) != 0)
        return false;
    FId = id;
    FTimer = timer;
    FAlarms.FAlarms.insert(id, this);
    return true;
}

bool TWorkAlarm::Arm(int cpuMs)
{
    if (FId == 0)
        return false;
    itimerspec when{};
    when.it_value.tv_sec = cpuMs / 1000;
    when.it_value.tv_nsec = long(cpuMs % 1000) * 1000000;
    return ::timer_settime(TimerOf(FTimer), 0, &when, nullptr) == 0;
}
