#include "platform/workalarm.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Where the handler of each signal in use writes the ids of the alarms that went off.
std::atomic<int> PipeOf[_NSIG];

void OnAlarm(int signal, siginfo_t* info, void*)
{
    const int saved = errno;
    const int fd = signal > 0 && signal < _NSIG ? PipeOf[signal].load() : -1;
    if (fd >= 0) {
        const int id = info->si_value.sival_int;
        // A full pipe holds thousands of ids not yet read; one more would tell nothing new.
        [[maybe_unused]] const ssize_t n = ::write(fd, &id, sizeof id);
    }
    errno = saved;
}

// The first real-time signal nobody in the program handles (another TWorkAlarms included).
// The lowest few are left to the system's libraries.
int FreeSignal()
{
    for (int s = SIGRTMIN + 2; s <= SIGRTMAX && s < _NSIG; ++s) {
        struct sigaction old {};
        if (::sigaction(s, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) &&
            old.sa_handler == SIG_DFL)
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
    int fds[2];
    if (FSignal == 0 || ::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    PipeOf[FSignal] = fds[1];
    struct sigaction action {};
    action.sa_sigaction = OnAlarm;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (::sigaction(FSignal, &action, nullptr) != 0) {
        PipeOf[FSignal] = -1;
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    FFd = fds[0];
    FWriteFd = fds[1];
    FNotifier = new QSocketNotifier(FFd, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TWorkAlarms::Read);
}

TWorkAlarms::~TWorkAlarms()
{
    if (FFd < 0)
        return;
    // Ignored from now on rather than set back: a signal still on its way would end the
    // program by default.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(FSignal, &ignore, nullptr);
    PipeOf[FSignal] = -1;
    delete FNotifier;
    ::close(FFd);
    ::close(FWriteFd);
}

void TWorkAlarms::Read()
{
    int id = 0;
    while (::read(FFd, &id, sizeof id) == ssize_t(sizeof id)) {
        // A signal of a timer since deleted names an id no alarm has any more.
        TWorkAlarm* alarm = FAlarms.value(id);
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
