#pragma once
// TTab: a tab that TManage makes on the tab strip, a room tab or a web tab, with all it
// knows about itself. Its kind gives its Tag (1 room, 0 web), its ImageIndex (1 room, 3 web),
// its picture and the words of its notices. A room tab holds its login; every tab holds its
// browser, which fills it.
// It keeps an eye on its page, so the user sees what the page is doing and what went wrong
// with it:
//   Loading     from the start of a load until its page is complete (or the load failed
//               or was stopped), with the engine's progress in between; LoadChanged
//               tells each change.
//   Trouble     a notice (TTabNotice) laid over the tab when a load fails (no answer
//               from the server, or an HTTP error), when the page's process has gone
//               (crashed or killed), and when the page has stopped answering. Its first
//               button loads the tab again (a room's login is posted again, a web page
//               reloaded); on a hung page it ends the page's process instead, which then
//               shows as a process gone, and the second button waits on.
// A tab heals by itself where the fault lies outside the room: a load that fails for a
// network reason (refused, reset, an empty answer, a time-out, a name that does not
// resolve, the network changed) is tried again after a pause, FirstPauseMs first, then
// twice the last pause, never more than a minute; the notice counts the seconds down and
// its button tries at once. An answer of the server, whatever its HTTP status, is the
// room's answer and is left to the user. A room whose page process ends unasked is entered
// again at once; when it ends again within a minute of that, the same pauses apply. A page
// the user stopped waits for the user. The network coming back or the machine waking
// (TWakeWatch) ends every pause at once; closing the tab ends the tries.
// A hung page is found without ever waiting for it: the page's process is handed a trivial
// script, and a script left unanswered for HangBoundMs means the page no longer answers.
// The answer, when it comes, is an event like any other; a late one takes the notice away
// again. Asking wakes the page's process and several of the engine's threads (about a
// millisecond and a half of processor time in all), so a page is asked only when there is
// cause: while it loads or is being closed (every PingPeriodMs), as soon as its process has
// worked (more than QuietCpuMs; the kernel tells, TWorkAlarm, and then again no sooner than
// PingPeriodMs later), as it comes into sight, and as the user acts on it (a key, a click,
// the wheel; again no sooner than PingPeriodMs later). A quiet page is asked besides every
// QuietPeriodMs while shown and every QuietAwayPeriodMs out of sight. A page that hangs in a
// loop is thus found within the bound (and at most a period) wherever it is; one that stops
// answering while its process sleeps (a script waiting on a request that never ends) within
// the bound once the user turns to it or acts on it, or else within its quiet period and the
// bound. While every page is quiet the watch sleeps until the first of them is due, and no
// longer than QuietLookMs; where the system has no such alarm it reads each page's
// processor time from /proc at every PingPeriodMs instead.
// The tab finds text on its page (TFindBar, below the page) and zooms its page. A room's
// zoom is kept for the room and its user, a web tab's for the site (host) it shows, in the
// program's state when the tab is given one; a page loaded again, or a tab opened again,
// is shown at the zoom kept, since the engine sets every new page back to its own.
// What the page does reaches whoever shows the tab through signals: its title, its
// messages, anything new on it (NeedsAttention), its trouble, and its unread and fault
// marks.

#include "app/tabs/tabnotice.h"
#include "core/loginform.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <optional>

class QWebEngineLoadingInfo;
class QWebEnginePage;
class TEmbeddedWB;
class TFindBar;
class TProgram;
class TProgramState;
class TWorkAlarm;

enum class TTabKind { Room, Web };

// What a room tab posts to log in, kept to post it again. Each part keeps the
// code-page-936 bytes it was given; the texts and the address are made from them once.
struct TLogin {
    TLogin() = default;
    TLogin(const QByteArray& roomName, const QByteArray& roomUrl, const QByteArray& userName,
           const QByteArray& password);

    QByteArray RoomName;
    QByteArray RoomUrl;
    QByteArray UserName;
    QByteArray Password;
    QString RoomNameText;
    QString RoomUrlText;
    QString UserNameText;
    // The room address as the browser reads it.
    QUrl Address;

    // The request that logs in to the room: its form "USER=…&PASS=…" posted to Address.
    TPostRequest Request() const;

    // The texts and the address follow from the bytes.
    friend bool operator==(const TLogin& a, const TLogin& b)
    {
        return a.RoomName == b.RoomName && a.RoomUrl == b.RoomUrl && a.UserName == b.UserName &&
               a.Password == b.Password;
    }
};

class TTab : public QWidget {
    Q_OBJECT
public:
    // BadAddress: a room whose stored address is no web address; it is never sent.
    enum class TTrouble { None, LoadFailed, ProcessGone, Hung, BadAddress };

    static constexpr int PingPeriodMs = 3000;
    static constexpr int HangBoundMs = 6000;
    static constexpr int QuietCpuMs = 50;
    static constexpr int QuietPeriodMs = 300000;
    static constexpr int QuietAwayPeriodMs = 1800000;
    static constexpr int QuietLookMs = 300000;
    static constexpr int FirstPauseMs = 5000;
    static constexpr int MinuteMs = 60000;

    // The first pause before a try and the minute (the longest pause, and how long a
    // page process must last for its end to count as chance), for every tab; tests
    // shorten them.
    static void SetRetryTimes(int firstPauseMs, int minuteMs);
    // How often a page is asked whether it still answers, and how long it may leave that
    // unanswered before it counts as hung, for tabs made from now on; tests shorten them.
    static void SetHangTimes(int pingPeriodMs, int hangBoundMs);
    // How often a quiet page is asked while shown and while out of sight, and the longest the
    // watch sleeps while all are quiet, for tabs made from now on; tests change them.
    static void SetQuietPeriods(int shownMs, int awayMs, int lookMs = QuietLookMs);
    // Whether tabs made from now on are told by the kernel that their page's process works;
    // without, they read /proc at every look. Tests see both.
    static void SetWorkAlarms(bool on);

    // A room tab with its login, or a web tab (login none). program: what the tabs share,
    // which outlives them.
    explicit TTab(TProgram& program, TTabKind kind,
                  const std::optional<TLogin>& login = std::nullopt, QWidget* parent = nullptr);

    TTabKind Kind() const { return FKind; }
    int Tag() const { return FKind == TTabKind::Room ? 1 : 0; }
    int ImageIndex() const { return FKind == TTabKind::Room ? 1 : 3; }
    // The picture shown in the tab; none when the resource is missing.
    QIcon Picture() const;
    // The mark a tab shows in the strip while it is loading.
    static QIcon BusyIcon();

    // A room tab's login; none on a web tab.
    const std::optional<TLogin>& Login() const { return FLogin; }

    // Places the browser on the tab, filling it, and starts watching its page.
    void SetBrowser(TEmbeddedWB* browser);
    // nullptr before the browser is made and after it is freed.
    TEmbeddedWB* Browser() const;

    // Loads the tab's page the first time: a room posts its login, a web tab goes to the
    // address (none: the tab stays blank), telling with Opened once it has got there.
    void Load(const QString& url = QString());
    // Loads the tab again: a room posts its login again, a web tab reloads the page shown
    // now. A tab that is being closed is left alone.
    void Refresh();

    bool IsLoading() const { return FLoading; }
    int Progress() const { return FProgress; }
    TTrouble Trouble() const { return FTrouble; }
    // The notice over the tab; nullptr until the page first goes wrong.
    TTabNotice* Notice() const { return FNotice; }
    // The bar over the page that asks whether to leave a page that asked to be kept
    // (buttons "离开" and "留下"); nullptr until a page first asks. One per tab.
    QWidget* LeaveBar() const { return FLeaveBar; }
    // The find bar below the page; nullptr until it is first opened.
    TFindBar* FindBar() const;
    // Shows the find bar with the focus in it (made when first needed).
    void OpenFindBar();

    // Where the zoom of the tab's page is kept; none: it is not kept.
    void SetProgramState(const std::shared_ptr<TProgramState>& state) { FState = state; }
    // The page's zoom now; 1 without a browser.
    double ZoomFactor() const;
    // One step larger (+1) or smaller (-1), or back to the page's own size (0); kept.
    void ZoomBy(int direction);

    // True while the tab waits to try again by itself.
    bool IsWaitingToRetry() const { return FRetryTimer.isActive(); }

    // The tab is being closed: it takes in nothing new and keeps its picture. A page that
    // does not answer would never run the unload handlers the close asks for, so its
    // process is ended, with no notice: now when the page is known to hang, else as soon
    // as it is found to.
    void BeginClose();
    bool IsClosing() const { return FClosing; }

    // How many times the page has been asked whether it answers; tests count them, and the
    // looks of the hang watch (TPingClock::Looks).
    quint64 Asked() const { return FAsked; }
    // The kernel tells the tab when its page's process works next (TWorkAlarm).
    bool Watching() const { return FAlarmOn && !FRearmTimer.isActive(); }

    // Something new on the page while the tab was not looked at.
    bool IsUnread() const { return FUnread; }
    void SetUnread(bool unread);
    // The page went wrong (a failed load, its process gone, a hang) while the tab was not
    // looked at; a mark of its own, apart from the unread one.
    bool IsFaultMarked() const { return FFaultMarked; }
    void SetFaultMarked(bool marked);

signals:
    void TitleChanged(const QString& title);
    void LoadChanged();
    // A message the page raised (an alert, a confirm, a prompt).
    void MessageRaised(const QString& text);
    // The page showed something new: a title or a message.
    void NeedsAttention();
    void UnreadChanged(bool unread);
    // The page's trouble began, changed or ended (Trouble() tells which it is now).
    void TroubleChanged();
    void FaultMarkChanged(bool marked);
    // The address a web tab was loaded with has loaded (or failed, or showed no page).
    void Opened(const QString& url);
    // The tab will try again by itself in pauseMs (0: at once).
    void RetryPlanned(int pauseMs);

protected:
    // A page that comes into sight is asked at once, whatever the clock's pace.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The user's keys, clicks and wheel on the page.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The words of a tab's notices, which differ by kind.
    struct TTexts {
        QString What;      // "这个聊天室"
        QString FailTitle; // "无法进入聊天室"
        QString Server;    // "聊天室的服务器"
        QString Retry;     // "重新登录"
        QString Again;     // "点“重新登录”再次进入聊天室。"
    };
    static const TTexts& TextsOf(TTabKind kind);

    void PostLogin();
    // False, with the notice telling why, for a room whose address cannot be loaded.
    bool CheckAddress();
    void LoadAsked() { SetLoading(true, 0); }
    void LoadingChanged(const QWebEngineLoadingInfo& info);
    void SetLoading(bool loading, int progress);
    void ProcessGone();
    void Ping();
    // Asks the page pid shows whether it still answers, when there is cause.
    void Ask(QWebEnginePage* page, qint64 pid);
    // The pace the page needs of the clock.
    void UpdatePace();
    // Tells the page hung once its oldest question has waited out the bound; on a tab being
    // closed, ends its process instead and is true.
    bool CheckBound();
    // Whether a page that owes no answer is to be asked now.
    bool WorthAsking(qint64 pid, bool cameIntoSight);
    // The time in ms until the page, left quiet, is next asked (negative: never), and how
    // long it may be left quiet now.
    qint64 QuietDueMs() const;
    int QuietPeriodNow() const;
    void Answered(quint64 round);
    void NoticeAction();
    void NoticeOther();
    void ShowTrouble(TTrouble trouble, const QString& title, const QString& text);
    void ClearTrouble();
    void ShowLeaveBar();
    void HideLeaveBar();
    // Waits the next pause, counting it down on the notice, then tries again.
    void PlanRetry();
    void Retry();
    void StopRetry();
    void ShowCountdown();
    // The zoom kept for the page shown now, given to the page.
    void ApplyZoom();

    TProgram& FProgram;
    const TTabKind FKind;
    const TTexts& FTexts;
    const std::optional<TLogin> FLogin;
    QPointer<TEmbeddedWB> FBrowser;
    QPointer<TTabNotice> FNotice;
    QPointer<QWidget> FLeaveBar;
    QPointer<TFindBar> FFindBar;
    std::shared_ptr<TProgramState> FState;
    bool FLoading = false;
    int FProgress = 0;
    TTrouble FTrouble = TTrouble::None;
    bool FStopAsked = false;
    bool FClosing = false;
    bool FUnread = false;
    bool FFaultMarked = false;

    // The hang check. Answers count only for the round they were asked in; a new round
    // starts with each new page process and after the process has gone.
    qint64 FPingPid = 0;
    quint64 FRound = 0;
    int FUnanswered = 0;
    QElapsedTimer FAskedSince; // invalid while every question has its answer
    QTimer FBoundTimer;        // runs while a question waits, until the bound
    QElapsedTimer FLastAsked;  // invalid before the first question to this process
    qint64 FCpuMs = -1;        // the process's processor time at the last look
    TWorkAlarm* FAlarm = nullptr;
    bool FAlarmOn = false; // the alarm watches the page's process
    bool FWorked = false;  // the process worked since the page was last found worth asking
    bool FActedOn = false; // the user acted on the page since
    QElapsedTimer FActedAt; // since the user's act that last asked the page
    QTimer FRearmTimer;    // after the alarm, until it is set again
    bool FInSight = false;     // shown at the last look
    quint64 FAsked = 0;

    // The tries by itself. The pause grows while the trouble lasts and starts over once the
    // page has been well for a minute.
    QTimer FRetryTimer;
    QTimer FCountdownTimer;
    QDeadlineTimer FRetryAt;
    int FPauseMs = 0; // the last pause; 0 when none
    QString FTroubleTitle;
    QString FTroubleText;
    QElapsedTimer FWellSince;   // since the last answer of a server
    QElapsedTimer FRestartedAt; // since the room was last entered after its process ended
};
