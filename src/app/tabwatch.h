#pragma once
// TTabWatch: keeps an eye on the page of one tab, so the user sees what it is doing and
// what went wrong with it.
//   Loading     from the start of a load until its page is complete (or the load failed
//               or was stopped), with the engine's progress in between; LoadChanged
//               tells each change.
//   Trouble     a notice (TTabNotice) laid over the tab when a load fails (no answer
//               from the server, or an HTTP error), when the page's process has gone
//               (crashed or killed), and when the page has stopped answering. Its first
//               button asks for the tab to be loaded again (RetryRequested: a room's
//               login is posted again, a web page reloaded); on a hung page it ends the
//               page's process instead, which then shows as a process gone, and the
//               second button waits on.
// A hung page is found without ever waiting for it: every PingPeriodMs the page's
// process is handed a trivial script, and a script left unanswered for HangBoundMs means
// the page no longer answers. The answer, when it comes, is an event like any other; a
// late one takes the notice away again.

#include "app/tabnotice.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QWebEngineLoadingInfo;
class QWidget;
class TEmbeddedWB;
class TTabSheet;

class TTabWatch : public QObject {
    Q_OBJECT
public:
    enum class TTrouble { None, LoadFailed, ProcessGone, Hung };

    static constexpr int PingPeriodMs = 2000;
    static constexpr int HangBoundMs = 6000;

    // Made with its tab, before the tab is shown, so whoever follows the active tab
    // finds the watch at once; it watches nothing until Watch.
    explicit TTabWatch(TTabSheet* tab);
    // The watch of a tab; nullptr for any other page (the home tab).
    static TTabWatch* Of(QWidget* page);

    void Watch(TEmbeddedWB* browser);
    // The program is about to load the watched page. The tab shows it loading from now
    // on, so that a new tab is drawn with its mark at once and is not drawn again while
    // the engine sends the request. The engine reports the start and the end of every
    // load it is given, one it can make nothing of included.
    void LoadAsked() { SetLoading(true, 0); }

    bool IsLoading() const { return FLoading; }
    int Progress() const { return FProgress; }
    TTrouble Trouble() const { return FTrouble; }
    // The notice over the tab; nullptr until the page first goes wrong.
    TTabNotice* Notice() const { return FNotice; }

    // The tab is being closed. A page that does not answer would never run the unload
    // handlers the close asks for, so its process is ended, with no notice: now when the
    // page is known to hang, else as soon as it is found to.
    void Closing();

    // The mark a tab shows in the strip while it is loading.
    static QIcon BusyIcon();

signals:
    void LoadChanged();
    void RetryRequested();

private:
    void LoadingChanged(const QWebEngineLoadingInfo& info);
    void SetLoading(bool loading, int progress);
    void ProcessGone();
    void Ping();
    void Answered(quint64 round);
    void NoticeAction();
    void NoticeOther();
    void ShowTrouble(TTrouble trouble, const QString& title, const QString& text);
    void ClearTrouble();
    QString RetryText() const;

    TTabSheet* FTab;
    QPointer<TTabNotice> FNotice;
    QPointer<TEmbeddedWB> FBrowser;
    QTimer FPingTimer;
    bool FLoading = false;
    int FProgress = 0;
    TTrouble FTrouble = TTrouble::None;
    bool FStopAsked = false;
    bool FClosing = false;

    // The hang check. Answers count only for the round they were asked in; a new round
    // starts with each new page process and after the process has gone.
    qint64 FPingPid = 0;
    quint64 FRound = 0;
    int FUnanswered = 0;
    QElapsedTimer FAskedSince; // invalid while every question has its answer
};
