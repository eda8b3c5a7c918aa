#include "app/tabs/tab.h"

#include "app/program.h"
#include "app/tabs/findbar.h"
#include "app/tabs/pingclock.h"
#include "core/address.h"
#include "core/cp936.h"
#include "core/loginform.h"
#include "core/programstate.h"
#include "core/zoom.h"
#include "platform/browser.h"
#include "platform/pageprocess.h"
#include "platform/wakewatch.h"
#include "platform/workalarm.h"

#include <QChildEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <algorithm>
#include <utility>

namespace {

// Why a load failed, as the end of "…的服务器" in the notice.
QString Reason(QWebEngineLoadingInfo::ErrorDomain domain, int code)
{
    if (domain == QWebEngineLoadingInfo::HttpStatusCodeDomain)
        return QStringLiteral("答复了错误（HTTP %1）").arg(code);
    if (domain == QWebEngineLoadingInfo::CertificateErrorDomain)
        return QStringLiteral("的安全证书无效（错误代码 %1）").arg(code);
    // The engine's network error numbers.
    switch (code) {
    case -102: // connection refused
        return QStringLiteral("没有应答（连接被拒绝）");
    case -7:   // timed out
    case -118: // connection timed out
        return QStringLiteral("没有应答（连接超时）");
    case -105: // name not resolved
    case -137: // name resolution failed
        return QStringLiteral("找不到（地址无法解析）");
    case -100: // connection closed
    case -101: // connection reset
    case -324: // empty response
        return QStringLiteral("中断了连接");
    case -106: // internet disconnected
        return QStringLiteral("无法连接（网络未连接）");
    case -21: // network changed
        return QStringLiteral("无法连接（网络发生了变化）");
    case -109: // address unreachable
        return QStringLiteral("无法到达");
    case -111: // tunnel connection failed
    case -130: // proxy connection failed
        return QStringLiteral("无法连接（代理服务器没有应答）");
    default:
        return QStringLiteral("无法连接（错误代码 %1）").arg(code);
    }
}

// A failure on the way to the server, which may be gone the next moment; an answer of the
// server (an HTTP status) or a certificate it shows is not.
bool IsNetworkFailure(QWebEngineLoadingInfo::ErrorDomain domain, int code)
{
    if (domain == QWebEngineLoadingInfo::HttpStatusCodeDomain ||
        domain == QWebEngineLoadingInfo::CertificateErrorDomain)
        return false;
    switch (code) {
    case -7:   // timed out
    case -21:  // network changed
    case -100: // connection closed
    case -101: // connection reset
    case -102: // connection refused
    case -103: // connection aborted
    case -104: // connection failed
    case -105: // name not resolved
    case -106: // internet disconnected
    case -109: // address unreachable
    case -118: // connection timed out
    case -137: // name resolution failed
    case -324: // empty response
        return true;
    default:
        return false;
    }
}

int FirstPause = TTab::FirstPauseMs;
int Minute = TTab::MinuteMs;
int PingPeriod = TTab::PingPeriodMs;
int HangBound = TTab::HangBoundMs;
int QuietPeriod = TTab::QuietPeriodMs;
int QuietAwayPeriod = TTab::QuietAwayPeriodMs;
int QuietLook = TTab::QuietLookMs;
bool WorkAlarms = true;

} // namespace

TLogin::TLogin(const QByteArray& roomName, const QByteArray& roomUrl, const QByteArray& userName,
               const QByteArray& password)
    : RoomName(roomName)
    , RoomUrl(roomUrl)
    , UserName(userName)
    , Password(password)
    , RoomNameText(Cp936::Decode(roomName))
    , RoomUrlText(Cp936::Decode(roomUrl))
    , UserNameText(Cp936::Decode(userName))
    , Address(QUrl::fromUserInput(RoomUrlText))
{
}

TPostRequest TLogin::Request() const
{
    return LoginForm::Request(Address, UserName, Password);
}

const TTab::TTexts& TTab::TextsOf(TTabKind kind)
{
    static const TTexts room{QStringLiteral("这个聊天室"), QStringLiteral("无法进入聊天室"),
                             QStringLiteral("聊天室的服务器"), QStringLiteral("重新登录"),
                             QStringLiteral("点“重新登录”再次进入聊天室。")};
    static const TTexts web{QStringLiteral("这个网页"), QStringLiteral("无法打开网页"),
                            QStringLiteral("网站的服务器"), QStringLiteral("重新载入"),
                            QStringLiteral("点“重新载入”再次打开网页。")};
    return kind == TTabKind::Room ? room : web;
}

TTab::TTab(TProgram& program, TTabKind kind, const std::optional<TLogin>& login, QWidget* parent)
    : QWidget(parent)
    , FProgram(program)
    , FKind(kind)
    , FTexts(TextsOf(kind))
    , FLogin(kind == TTabKind::Room ? login : std::nullopt)
{
    // Precise, so that the try comes as the countdown reaches it.
    FRetryTimer.setSingleShot(true);
    FRetryTimer.setTimerType(Qt::PreciseTimer);
    connect(&FRetryTimer, &QTimer::timeout, this, &TTab::Retry);
    FCountdownTimer.setInterval(1000);
    FCountdownTimer.setTimerType(Qt::PreciseTimer);
    connect(&FCountdownTimer, &QTimer::timeout, this, &TTab::ShowCountdown);
    // Precise, so that a hung page is told at the bound and not a look later; it runs only
    // while a question waits.
    FBoundTimer.setSingleShot(true);
    FBoundTimer.setTimerType(Qt::PreciseTimer);
    connect(&FBoundTimer, &QTimer::timeout, this, [this] { CheckBound(); });
    // The page's process worked: it is asked now, and watched again a period later, so
    // that a page at work is asked no more often than one that is loading.
    if (WorkAlarms) {
        FAlarm = new TWorkAlarm(program.WorkAlarms(), this);
        FRearmTimer.setSingleShot(true);
        connect(&FRearmTimer, &QTimer::timeout, this, [this] { FAlarm->Arm(QuietCpuMs); });
        connect(FAlarm, &TWorkAlarm::Worked, this, [this] {
            FWorked = true;
            FRearmTimer.start(PingPeriod);
            Ping();
        });
    }
    // Back on the network, or awake again: a pause waited for nothing more.
    connect(&program.WakeWatch(), &TWakeWatch::Back, this, [this] {
        if (FRetryTimer.isActive())
            Retry();
    });
}

void TTab::SetRetryTimes(int firstPauseMs, int minuteMs)
{
    FirstPause = firstPauseMs;
    Minute = minuteMs;
}

void TTab::SetHangTimes(int pingPeriodMs, int hangBoundMs)
{
    PingPeriod = pingPeriodMs;
    HangBound = hangBoundMs;
}

void TTab::SetQuietPeriods(int shownMs, int awayMs, int lookMs)
{
    QuietPeriod = shownMs;
    QuietAwayPeriod = awayMs;
    QuietLook = lookMs;
}

void TTab::SetWorkAlarms(bool on)
{
    WorkAlarms = on;
}

QIcon TTab::Picture() const
{
    // One icon of each kind for every tab, so that a tab given its picture again is seen to
    // have it already.
    const auto load = [](const QString& path) {
        return QFile::exists(path) ? QIcon(path) : QIcon();
    };
    static const QIcon room = load(QStringLiteral(":/resources/tab_room.svg"));
    static const QIcon web = load(QStringLiteral(":/resources/tab_web.svg"));
    return FKind == TTabKind::Room ? room : web;
}

QIcon TTab::BusyIcon()
{
    // One icon for every tab, so a tab shows it for as long as it loads.
    static const QIcon icon(QStringLiteral(":/resources/tab_busy.svg"));
    return icon;
}

void TTab::SetBrowser(TEmbeddedWB* browser)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The page takes all the height the bars above and below it leave.
    layout->addWidget(browser, 1);
    FBrowser = browser;

    QWebEnginePage* page = browser->page();
    connect(page, &QWebEnginePage::loadingChanged, this, &TTab::LoadingChanged);
    connect(page, &QWebEnginePage::loadProgress, this, [this](int progress) {
        if (FLoading)
            SetLoading(true, progress);
    });
    connect(page, &QWebEnginePage::renderProcessTerminated, this, &TTab::ProcessGone);
    // The engine shows each new page at its own size; the kept zoom is given again once the
    // page is there, and once it has loaded, when the engine may have set it back.
    connect(page, &QWebEnginePage::urlChanged, this, &TTab::ApplyZoom);
    connect(page, &QWebEnginePage::loadFinished, this, &TTab::ApplyZoom);
    connect(browser, &TEmbeddedWB::LeaveAsked, this, &TTab::ShowLeaveBar);
    FProgram.PingClock().Watch(
        browser, this, PingPeriod, QuietLook, [this] { Ping(); }, [this] { return QuietDueMs(); });
    UpdatePace();
    // The engine's widget that takes the page's input is a child of the view, made anew with
    // each page process.
    browser->installEventFilter(this);
    for (QWidget* child : browser->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->installEventFilter(this);

    connect(browser, &TEmbeddedWB::TitleChange, this, [this](TEmbeddedWB*, const QString& title) {
        emit TitleChanged(title);
        // A tab on its way out (its page being left) is no news.
        if (!FClosing)
            emit NeedsAttention();
    });
    connect(browser, &TEmbeddedWB::ShowMessage, this,
            [this](TEmbeddedWB*, const QString& text, const QString&) {
                emit MessageRaised(text);
                if (!FClosing)
                    emit NeedsAttention();
            });
}

TEmbeddedWB* TTab::Browser() const
{
    return FBrowser;
}

void TTab::Load(const QString& url)
{
    if (!FBrowser)
        return;
    HideLeaveBar();
    if (FLogin) {
        // The tab shows it loading from now on, so that a new tab is drawn with its mark at
        // once and is not drawn again while the engine sends the request. The engine
        // reports the start and the end of every load it is given, one it can make nothing
        // of included. An address that is no web address is never given to it.
        if (!CheckAddress())
            return;
        LoadAsked();
        PostLogin();
    } else if (!url.isEmpty()) {
        connect(
            FBrowser, &TEmbeddedWB::NavigationEnded, this, [this, url] { emit Opened(url); },
            Qt::SingleShotConnection);
        FBrowser->Open(url);
    }
}

void TTab::Refresh()
{
    if (FClosing || !FBrowser)
        return;
    // A try now replaces the one waited for, and the program's own load the page's
    // question.
    StopRetry();
    HideLeaveBar();
    if (FLogin && FTrouble == TTrouble::ProcessGone)
        FRestartedAt.start();
    if (FLogin)
        PostLogin();
    else
        FBrowser->Refresh();
}

bool TTab::CheckAddress()
{
    // One kept without its scheme ("host/room") is completed to http:// and goes on
    // working as it always did; one that names its scheme is taken as it stands.
    const QUrl& address = FLogin->Address;
    const QString scheme = address.scheme().toLower();
    const bool loadable = FLogin->RoomUrlText.contains(QStringLiteral("://"))
                              ? Address::IsWebAddress(FLogin->RoomUrl)
                              : address.isValid() && (scheme == u"http" || scheme == u"https") &&
                                    !address.host().isEmpty();
    if (loadable)
        return true;
    // The engine would fail it with an error number that blames the server; nothing
    // the network does makes it load, so it is not tried again by itself.
    ShowTrouble(TTrouble::BadAddress, FTexts.FailTitle,
                QStringLiteral("聊天室“%1”的地址“%2”不是有效的网址，请在设置中修改。")
                    .arg(FLogin->RoomNameText, FLogin->RoomUrlText));
    return false;
}

void TTab::PostLogin()
{
    if (!CheckAddress())
        return;
    try {
        FBrowser->Navigate(FLogin->Request());
    } catch (...) {
    }
}

void TTab::SetUnread(bool unread)
{
    if (FUnread == unread)
        return;
    FUnread = unread;
    emit UnreadChanged(unread);
}

void TTab::SetFaultMarked(bool marked)
{
    if (FFaultMarked == marked)
        return;
    FFaultMarked = marked;
    emit FaultMarkChanged(marked);
}

void TTab::SetLoading(bool loading, int progress)
{
    if (FLoading == loading && FProgress == progress)
        return;
    const bool began = loading && !FLoading;
    FLoading = loading;
    FProgress = progress;
    if (began || !loading)
        UpdatePace();
    emit LoadChanged();
}

void TTab::LoadingChanged(const QWebEngineLoadingInfo& info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        // A new load is the answer to a failure or a lost page; a hung page stays hung
        // until it answers.
        if (FTrouble == TTrouble::LoadFailed || FTrouble == TTrouble::ProcessGone)
            ClearTrouble();
        SetLoading(true, 0);
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        SetLoading(false, 100);
        FWellSince.start();
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        SetLoading(false, FProgress);
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus: {
        SetLoading(false, 100);
        if (FTrouble == TTrouble::ProcessGone || FTrouble == TTrouble::Hung)
            break;
        const QString reason = Reason(info.errorDomain(), info.errorCode());
        const QString address = info.url().toDisplayString(QUrl::RemoveUserInfo);
        ShowTrouble(TTrouble::LoadFailed, FTexts.FailTitle,
                    FTexts.Server + reason + QStringLiteral("。\n\n地址：") + address);
        if (IsNetworkFailure(info.errorDomain(), info.errorCode()) && !FClosing)
            PlanRetry();
        else if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain ||
                 info.errorDomain() == QWebEngineLoadingInfo::CertificateErrorDomain)
            FWellSince.start(); // the server answered
        break;
    }
    }
}

void TTab::ProcessGone()
{
    // The answers still owed by the process that has gone will never come.
    ++FRound;
    FUnanswered = 0;
    FAskedSince.invalidate();
    FBoundTimer.stop();
    FPingPid = 0;
    SetLoading(false, FProgress);
    // A tab being closed is already out of sight.
    if (FClosing)
        return;

    if (FStopAsked) {
        FStopAsked = false;
        ShowTrouble(TTrouble::ProcessGone, QStringLiteral("页面已停止"),
                    FTexts.What + QStringLiteral("的页面已按您的要求停止。") + FTexts.Again);
        return;
    }
    // A page process may end now and then through no fault of the room (the system short
    // of memory, an engine fault): a room is entered again at once, out of the engine's
    // signal. One that ends again soon after waits, as a load that fails does.
    if (FLogin && (!FRestartedAt.isValid() || FRestartedAt.elapsed() >= Minute)) {
        FTrouble = TTrouble::ProcessGone;
        FPauseMs = 0;
        FRetryTimer.start(0);
        emit RetryPlanned(0);
        return;
    }
    ShowTrouble(TTrouble::ProcessGone, QStringLiteral("页面已停止运行"),
                QStringLiteral("显示") + FTexts.What + QStringLiteral("的页面进程意外结束了。") +
                    FTexts.Again);
    if (FLogin)
        PlanRetry();
}

void TTab::Ping()
{
    QWebEnginePage* page = FBrowser ? FBrowser->page() : nullptr;
    if (!page || FTrouble == TTrouble::ProcessGone) {
        UpdatePace();
        return;
    }
    // Only a page with a process of its own can be asked; a page between processes
    // starts over with the next one.
    const qint64 pid = page->renderProcessPid();
    if (pid != FPingPid) {
        FPingPid = pid;
        ++FRound;
        FUnanswered = 0;
        FAskedSince.invalidate();
        FBoundTimer.stop();
        FCpuMs = -1;
        FLastAsked.invalidate();
        FWorked = false;
        FRearmTimer.stop();
        FAlarmOn = FAlarm && FAlarm->Watch(pid) && FAlarm->Arm(QuietCpuMs);
    }
    if (pid > 0)
        Ask(page, pid);
    UpdatePace();
}

void TTab::Ask(QWebEnginePage* page, qint64 pid)
{
    const bool cameIntoSight = isVisible() && !FInSight;
    FInSight = isVisible();

    if (CheckBound())
        return;
    // A question may be lost when the page changes documents, so a later one is asked
    // while the first waits; a hung page is not asked without end.
    if (FUnanswered >= HangBound / PingPeriod + 2)
        return;
    if (!FAskedSince.isValid() && !WorthAsking(pid, cameIntoSight))
        return;
    if (!FAskedSince.isValid()) {
        FAskedSince.start();
        FBoundTimer.start(HangBound);
    }
    ++FUnanswered;
    ++FAsked;
    FLastAsked.start();
    const quint64 round = FRound;
    QPointer<TTab> self = this;
    page->runJavaScript(QStringLiteral("0"), 0, [self, round](const QVariant&) {
        if (self)
            self->Answered(round);
    });
}

void TTab::UpdatePace()
{
    // Without its alarm a page is read at every quick look.
    const bool quick = FLoading || FClosing || FAskedSince.isValid() ||
                       (FPingPid > 0 && !FAlarmOn && FTrouble != TTrouble::ProcessGone);
    if (FBrowser)
        FProgram.PingClock().SetQuick(FBrowser, quick);
}

void TTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!FInSight)
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                Ping();
        });
}

void TTab::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    FInSight = false;
}

bool TTab::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (watched == FBrowser) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType())
                child->installEventFilter(this);
        }
        break;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        // A page that does not answer matters most when the user acts on it.
        if (watched != FBrowser && isVisible() &&
            (!FActedAt.isValid() || FActedAt.elapsed() >= PingPeriod)) {
            FActedAt.start();
            FActedOn = true;
            Ping();
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool TTab::WorthAsking(qint64 pid, bool cameIntoSight)
{
    const bool actedOn = std::exchange(FActedOn, false);
    bool worked = false;
    if (FAlarmOn) {
        worked = std::exchange(FWorked, false);
    } else {
        // Read at every look, so that the next look sees only what the process did since.
        const qint64 cpuMs = PageProcess::CpuMs(pid);
        const qint64 lastMs = std::exchange(FCpuMs, cpuMs);
        worked = cpuMs < 0 || lastMs < 0 || cpuMs - lastMs > QuietCpuMs;
    }
    if (FLoading || FClosing)
        return true;
    // A script that runs without end keeps its process at work; a process that has done
    // next to nothing (answering the last question is far less than QuietCpuMs) runs none,
    // and a shown page that draws nothing new needs no script either.
    if (worked || actedOn)
        return true;
    // A page can also stop answering while its process sleeps (a script waiting on a
    // request that never ends). That matters once the user turns to the page, so it is
    // asked then; the quiet ones are asked besides, only seldom, and those out of sight
    // more seldom still.
    if (cameIntoSight || !FLastAsked.isValid())
        return true;
    // The looks come a little early or late (a coarse timer, up to a twentieth of the wait),
    // so a period is up that much early rather than a look late; the quiet pages due about
    // the same time are asked at one look.
    const int period = QuietPeriodNow();
    return FLastAsked.elapsed() + period / 20 >= period;
}

int TTab::QuietPeriodNow() const
{
    return FInSight ? QuietPeriod : QuietAwayPeriod;
}

qint64 TTab::QuietDueMs() const
{
    // Only a page with a process of its own is asked.
    if (FPingPid <= 0 || FTrouble == TTrouble::ProcessGone)
        return -1;
    if (!FLastAsked.isValid())
        return 0;
    return std::max<qint64>(0, QuietPeriodNow() - FLastAsked.elapsed());
}

bool TTab::CheckBound()
{
    QWebEnginePage* page = FBrowser ? FBrowser->page() : nullptr;
    if (!page || !FAskedSince.isValid() || FTrouble == TTrouble::Hung)
        return false;
    const qint64 left = HangBound - FAskedSince.elapsed();
    if (left > 0) {
        FBoundTimer.start(int(left));
        return false;
    }
    if (FClosing) {
        PageProcess::End(page);
        return true;
    }
    ShowTrouble(TTrouble::Hung, QStringLiteral("页面没有响应"),
                FTexts.What +
                    QStringLiteral("的页面已有一段时间没有应答，它的脚本可能陷入了死循环。"
                                   "\n\n可以停止页面（之后可以") +
                    FTexts.Retry + QStringLiteral("），也可以继续等待。"));
    return false;
}

void TTab::BeginClose()
{
    FClosing = true;
    StopRetry();
    if (FTrouble == TTrouble::Hung && FBrowser)
        PageProcess::End(FBrowser->page());
    UpdatePace();
}

void TTab::Answered(quint64 round)
{
    if (round != FRound)
        return;
    FUnanswered = 0;
    FAskedSince.invalidate();
    FBoundTimer.stop();
    UpdatePace();
    if (FTrouble == TTrouble::Hung)
        ClearTrouble();
}

void TTab::NoticeAction()
{
    if (FTrouble == TTrouble::Hung) {
        FStopAsked = true;
        if (!PageProcess::End(FBrowser ? FBrowser->page() : nullptr)) {
            FStopAsked = false;
            FNotice->ShowNotice(FNotice->Title(), QStringLiteral("无法停止这个页面的进程。"),
                                QStringLiteral("停止页面"), QStringLiteral("继续等待"));
        }
        return;
    }
    // Trying again is the tab's refresh: a room posts its login again.
    Refresh();
}

void TTab::NoticeOther()
{
    if (FTrouble != TTrouble::Hung)
        return;
    // Waiting on gives the page another full bound before it is called hung again.
    ClearTrouble();
    if (FAskedSince.isValid()) {
        FAskedSince.restart();
        FBoundTimer.start(HangBound);
    }
}

void TTab::ShowTrouble(TTrouble trouble, const QString& title, const QString& text)
{
    StopRetry();
    FTrouble = trouble;
    FTroubleTitle = title;
    FTroubleText = text;
    // Made when first needed: a tab whose page never goes wrong holds its browser only.
    if (!FNotice) {
        FNotice = new TTabNotice(this);
        connect(FNotice, &TTabNotice::Action, this, &TTab::NoticeAction);
        connect(FNotice, &TTabNotice::Other, this, &TTab::NoticeOther);
    }
    if (trouble == TTrouble::Hung)
        FNotice->ShowNotice(title, text, QStringLiteral("停止页面"), QStringLiteral("继续等待"));
    else
        FNotice->ShowNotice(title, text, FTexts.Retry);
    emit TroubleChanged();
}

void TTab::ClearTrouble()
{
    StopRetry();
    const bool had = FTrouble != TTrouble::None;
    FTrouble = TTrouble::None;
    if (FNotice)
        FNotice->hide();
    if (had)
        emit TroubleChanged();
}

void TTab::ShowLeaveBar()
{
    if (FClosing || !FBrowser || FBrowser->HeldAddress().isEmpty())
        return;
    // Made when first needed, above the page, and shown again for a page that asks again.
    if (!FLeaveBar) {
        auto* bar = new QFrame(this);
        bar->setObjectName(QStringLiteral("LeaveBar"));
        bar->setFrameShape(QFrame::StyledPanel);
        bar->setAutoFillBackground(true);
        auto* row = new QHBoxLayout(bar);
        auto* text = new QLabel(QStringLiteral("这个页面询问您是否要离开：您输入的内容可能不会保存。"),
                                bar);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        auto* leave = new QPushButton(QStringLiteral("离开"), bar);
        leave->setObjectName(QStringLiteral("LeaveButton"));
        auto* stay = new QPushButton(QStringLiteral("留下"), bar);
        stay->setObjectName(QStringLiteral("StayButton"));
        row->addWidget(leave);
        row->addWidget(stay);
        connect(leave, &QPushButton::clicked, this, [this] {
            if (FBrowser)
                FBrowser->LeaveHeld();
            HideLeaveBar();
        });
        connect(stay, &QPushButton::clicked, this, &TTab::HideLeaveBar);
        if (auto* column = qobject_cast<QVBoxLayout*>(layout()))
            column->insertWidget(0, bar);
        FLeaveBar = bar;
    }
    FLeaveBar->show();
}

void TTab::HideLeaveBar()
{
    if (FLeaveBar)
        FLeaveBar->hide();
    if (FBrowser)
        FBrowser->DropHeld();
}

void TTab::PlanRetry()
{
    // A page well for a minute since the last trouble starts over with the first pause.
    if (FWellSince.isValid() && FWellSince.elapsed() >= Minute)
        FPauseMs = 0;
    FPauseMs = FPauseMs == 0 ? FirstPause : std::min(FPauseMs * 2, Minute);
    FRetryAt.setRemainingTime(FPauseMs, Qt::PreciseTimer);
    FRetryTimer.start(FPauseMs);
    FCountdownTimer.start();
    ShowCountdown();
    emit RetryPlanned(FPauseMs);
}

void TTab::Retry()
{
    StopRetry();
    Refresh();
}

void TTab::StopRetry()
{
    FRetryTimer.stop();
    FCountdownTimer.stop();
}

void TTab::ShowCountdown()
{
    if (!FNotice || !FRetryTimer.isActive())
        return;
    const qint64 left = std::max<qint64>(FRetryAt.remainingTime(), 0);
    const qint64 seconds = std::max<qint64>((left + 999) / 1000, 1);
    FNotice->ShowNotice(FTroubleTitle,
                        FTroubleText + QStringLiteral("\n\n%1 秒后").arg(seconds) + FTexts.Retry +
                            u'。',
                        FTexts.Retry);
}

TFindBar* TTab::FindBar() const
{
    return FFindBar;
}

void TTab::OpenFindBar()
{
    if (!FBrowser)
        return;
    if (!FFindBar) {
        FFindBar = new TFindBar(FBrowser, this);
        if (auto* column = qobject_cast<QVBoxLayout*>(layout()))
            column->addWidget(FFindBar);
    }
    FFindBar->Open();
}

double TTab::ZoomFactor() const
{
    return FBrowser ? FBrowser->zoomFactor() : 1.0;
}

void TTab::ZoomBy(int direction)
{
    if (!FBrowser)
        return;
    const double factor = direction == 0 ? 1.0 : Zoom::Next(FBrowser->zoomFactor(), direction);
    FBrowser->setZoomFactor(factor);
    if (!FState)
        return;
    if (FLogin) {
        FState->SetRoomZoom(FLogin->RoomName, FLogin->UserName, factor);
    } else {
        // A page of no site (a blank one, a local file) zooms for as long as it is shown.
        const QString host = FBrowser->url().host();
        if (!host.isEmpty())
            FState->SetSiteZoom(host, factor);
    }
}

void TTab::ApplyZoom()
{
    if (!FBrowser || !FState)
        return;
    double factor = 1.0;
    if (FLogin) {
        factor = FState->RoomZoom(FLogin->RoomName, FLogin->UserName);
    } else {
        const QString host = FBrowser->url().host();
        if (host.isEmpty())
            return;
        factor = FState->SiteZoom(host);
    }
    if (!qFuzzyCompare(FBrowser->zoomFactor(), factor))
        FBrowser->setZoomFactor(factor);
}
