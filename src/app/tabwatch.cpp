#include "app/tabwatch.h"

#include "app/tabnotice.h"
#include "app/tabsheet.h"
#include "platform/browser.h"
#include "platform/pageprocess.h"

#include <QPushButton>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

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
    case -109: // address unreachable
        return QStringLiteral("无法到达");
    case -111: // tunnel connection failed
    case -130: // proxy connection failed
        return QStringLiteral("无法连接（代理服务器没有应答）");
    default:
        return QStringLiteral("无法连接（错误代码 %1）").arg(code);
    }
}

} // namespace

TTabWatch::TTabWatch(TTabSheet* tab)
    : QObject(tab)
    , FTab(tab)
{
    FPingTimer.setInterval(PingPeriodMs);
    FPingTimer.setTimerType(Qt::CoarseTimer);
    connect(&FPingTimer, &QTimer::timeout, this, &TTabWatch::Ping);
}

TTabWatch* TTabWatch::Of(QWidget* page)
{
    return page ? page->findChild<TTabWatch*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QIcon TTabWatch::BusyIcon()
{
    // One icon for every tab, so a tab shows it for as long as it loads.
    static const QIcon icon(QStringLiteral(":/resources/tab_busy.svg"));
    return icon;
}

void TTabWatch::Watch(TEmbeddedWB* browser)
{
    FBrowser = browser;
    QWebEnginePage* page = browser->page();
    connect(page, &QWebEnginePage::loadingChanged, this, &TTabWatch::LoadingChanged);
    connect(page, &QWebEnginePage::loadProgress, this, [this](int progress) {
        if (FLoading)
            SetLoading(true, progress);
    });
    connect(page, &QWebEnginePage::renderProcessTerminated, this, &TTabWatch::ProcessGone);
    connect(browser, &QObject::destroyed, &FPingTimer, &QTimer::stop);
    FPingTimer.start();
}

void TTabWatch::SetLoading(bool loading, int progress)
{
    if (FLoading == loading && FProgress == progress)
        return;
    FLoading = loading;
    FProgress = progress;
    emit LoadChanged();
}

void TTabWatch::LoadingChanged(const QWebEngineLoadingInfo& info)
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
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        SetLoading(false, FProgress);
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus: {
        SetLoading(false, 100);
        if (FTrouble == TTrouble::ProcessGone || FTrouble == TTrouble::Hung)
            break;
        const bool room = FTab->Kind() == TTabKind::Room;
        const QString reason = Reason(info.errorDomain(), info.errorCode());
        const QString address = info.url().toDisplayString(QUrl::RemoveUserInfo);
        ShowTrouble(TTrouble::LoadFailed,
                    room ? QStringLiteral("无法进入聊天室") : QStringLiteral("无法打开网页"),
                    (room ? QStringLiteral("聊天室的服务器") : QStringLiteral("网站的服务器")) +
                        reason + QStringLiteral("。\n\n地址：") + address);
        break;
    }
    }
}

void TTabWatch::ProcessGone()
{
    // The answers still owed by the process that has gone will never come.
    ++FRound;
    FUnanswered = 0;
    FAskedSince.invalidate();
    FPingPid = 0;
    SetLoading(false, FProgress);
    // A tab being closed is already out of sight.
    if (FClosing)
        return;

    const bool room = FTab->Kind() == TTabKind::Room;
    const QString what = room ? QStringLiteral("这个聊天室") : QStringLiteral("这个网页");
    const QString again = room ? QStringLiteral("点“重新登录”再次进入聊天室。")
                               : QStringLiteral("点“重新载入”再次打开网页。");
    if (FStopAsked)
        ShowTrouble(TTrouble::ProcessGone, QStringLiteral("页面已停止"),
                    what + QStringLiteral("的页面已按您的要求停止。") + again);
    else
        ShowTrouble(TTrouble::ProcessGone, QStringLiteral("页面已停止运行"),
                    QStringLiteral("显示") + what + QStringLiteral("的页面进程意外结束了。") +
                        again);
    FStopAsked = false;
}

void TTabWatch::Ping()
{
    QWebEnginePage* page = FBrowser ? FBrowser->page() : nullptr;
    if (!page || FTrouble == TTrouble::ProcessGone)
        return;
    // Only a page with a process of its own can be asked; a page between processes
    // starts over with the next one.
    const qint64 pid = page->renderProcessPid();
    if (pid != FPingPid) {
        FPingPid = pid;
        ++FRound;
        FUnanswered = 0;
        FAskedSince.invalidate();
    }
    if (pid <= 0)
        return;

    if (FAskedSince.isValid() && FAskedSince.elapsed() >= HangBoundMs &&
        FTrouble != TTrouble::Hung) {
        if (FClosing) {
            PageProcess::End(page);
            return;
        }
        const bool room = FTab->Kind() == TTabKind::Room;
        ShowTrouble(TTrouble::Hung, QStringLiteral("页面没有响应"),
                    (room ? QStringLiteral("这个聊天室") : QStringLiteral("这个网页")) +
                        QStringLiteral("的页面已有一段时间没有应答，它的脚本可能陷入了死循环。"
                                       "\n\n可以停止页面（之后可以") +
                        (room ? QStringLiteral("重新登录") : QStringLiteral("重新载入")) +
                        QStringLiteral("），也可以继续等待。"));
    }
    // A question may be lost when the page changes documents, so a later one is asked
    // while the first waits; a hung page is not asked without end.
    if (FUnanswered >= HangBoundMs / PingPeriodMs + 2)
        return;
    if (!FAskedSince.isValid())
        FAskedSince.start();
    ++FUnanswered;
    const quint64 round = FRound;
    QPointer<TTabWatch> self = this;
    page->runJavaScript(QStringLiteral("0"), 0, [self, round](const QVariant&) {
        if (self)
            self->Answered(round);
    });
}

void TTabWatch::Closing()
{
    FClosing = true;
    if (FTrouble == TTrouble::Hung && FBrowser)
        PageProcess::End(FBrowser->page());
}

void TTabWatch::Answered(quint64 round)
{
    if (round != FRound)
        return;
    FUnanswered = 0;
    FAskedSince.invalidate();
    if (FTrouble == TTrouble::Hung)
        ClearTrouble();
}

void TTabWatch::NoticeAction()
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
    emit RetryRequested();
}

void TTabWatch::NoticeOther()
{
    if (FTrouble != TTrouble::Hung)
        return;
    // Waiting on gives the page another full bound before it is called hung again.
    ClearTrouble();
    if (FAskedSince.isValid())
        FAskedSince.restart();
}

void TTabWatch::ShowTrouble(TTrouble trouble, const QString& title, const QString& text)
{
    FTrouble = trouble;
    // Made when first needed: a tab whose page never goes wrong holds its login record
    // and its browser only.
    if (!FNotice) {
        FNotice = new TTabNotice(FTab);
        connect(FNotice, &TTabNotice::Action, this, &TTabWatch::NoticeAction);
        connect(FNotice, &TTabNotice::Other, this, &TTabWatch::NoticeOther);
    }
    if (trouble == TTrouble::Hung)
        FNotice->ShowNotice(title, text, QStringLiteral("停止页面"), QStringLiteral("继续等待"));
    else
        FNotice->ShowNotice(title, text, RetryText());
}

void TTabWatch::ClearTrouble()
{
    FTrouble = TTrouble::None;
    if (FNotice)
        FNotice->hide();
}

QString TTabWatch::RetryText() const
{
    return FTab->Kind() == TTabKind::Room ? QStringLiteral("重新登录") : QStringLiteral("重新载入");
}
