#include "platform/downloads.h"

#include "core/paths.h"
#include "platform/downloadlist.h"
#include "platform/downloadname.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QUuid>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <algorithm>

namespace {

const char WatchedProperty[] = "quorvexDownloadsWatched";

TDownloads::TQuestionHook& QuestionHook()
{
    static TDownloads::TQuestionHook hook;
    return hook;
}

TDownloads::TOpener& Opener()
{
    static TDownloads::TOpener opener;
    return opener;
}

void Open(const QUrl& url)
{
    if (Opener())
        Opener()(url);
    else
        QDesktopServices::openUrl(url);
}

int NoticeTime = TDownloads::NoticeMs;

// The download area's text when nothing runs and nothing was just said.
const QString IdleText = QStringLiteral("下载列表");

// The folder the question starts in: the user's download folder, or the home folder when
// there is none.
QString StartFolder()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return !downloads.isEmpty() && QFileInfo(downloads).isDir() ? downloads : QDir::homePath();
}

// A page saved under a name ending in .html or .htm is kept as a page with its files beside
// it; any other name gets the page in one file.
QWebEngineDownloadRequest::SavePageFormat PageFormatFor(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"html" || suffix == u"htm" ? QWebEngineDownloadRequest::CompleteHtmlSaveFormat
                                                 : QWebEngineDownloadRequest::MimeHtmlSaveFormat;
}

bool IsOver(TDownloads::TState state)
{
    return state != TDownloads::TState::Asked && state != TDownloads::TState::Running;
}

// Why a download stopped, in the user's words.
QString ReasonText(QWebEngineDownloadRequest::DownloadInterruptReason reason)
{
    using R = QWebEngineDownloadRequest;
    switch (reason) {
    case R::NetworkFailed:
    case R::NetworkDisconnected:
        return QStringLiteral("网络连接中断");
    case R::NetworkTimeout:
        return QStringLiteral("网络超时");
    case R::NetworkServerDown:
        return QStringLiteral("服务器无法连接");
    case R::NetworkInvalidRequest:
    case R::ServerFailed:
    case R::ServerBadContent:
    case R::ServerUnauthorized:
    case R::ServerCertProblem:
    case R::ServerForbidden:
    case R::ServerUnreachable:
        return QStringLiteral("服务器出错");
    case R::FileNoSpace:
        return QStringLiteral("磁盘空间不足");
    case R::FileAccessDenied:
    case R::FileNameTooLong:
    case R::FileTooLarge:
    case R::FileFailed:
    case R::FileTransientError:
        return QStringLiteral("无法写入");
    case R::UserCanceled:
        return QStringLiteral("已取消");
    default:
        return QStringLiteral("下载中断");
    }
}

} // namespace

TDownloads::TDownloads(QObject* parent)
    : QObject(parent)
{
    FNoticeTimer.setSingleShot(true);
    connect(&FNoticeTimer, &QTimer::timeout, this, [this] {
        FNotice.clear();
        ShowProgress();
    });
    // What still runs or waits for its user's answer when the program ends never reaches
    // anyone.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        FQuitting = true;
        CancelAll();
    });
}

QString TDownloads::HoldingDir()
{
    const QString dir = Paths::UserDataDir() + QStringLiteral("downloads");
    if (!QFileInfo(dir).isDir()) {
        if (!QDir().mkpath(dir))
            return QString();
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return dir + u'/';
}

void TDownloads::RemoveHeld(const QString& held)
{
    if (held.isEmpty())
        return;
    // The engine writes beside the name it was given ("name.download", "name.crdownload").
    const QFileInfo info(held);
    const QDir dir = info.dir();
    for (const QString& name : dir.entryList({info.fileName() + u'*'}, QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(name));
}

void TDownloads::ClearLeftovers()
{
    const QString holding = HoldingDir();
    if (holding.isEmpty())
        return;
    QStringList live;
    for (const TItem& item : std::as_const(FItems))
        if (!item.Held.isEmpty() && !IsOver(item.Entry.State))
            live.append(QFileInfo(item.Held).fileName());
    const QDir dir(holding);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const bool ours = std::any_of(live.cbegin(), live.cend(), [&name](const QString& held) {
            return name.startsWith(held);
        });
        if (!ours)
            QFile::remove(dir.filePath(name));
    }
}

void TDownloads::Watch(QWebEngineProfile* profile)
{
    if (!profile || profile->property(WatchedProperty).toBool())
        return;
    profile->setProperty(WatchedProperty, true);
    // The engine takes its answer when the signal returns, so the connection is direct.
    connect(
        profile, &QWebEngineProfile::downloadRequested, this,
        [this, profile](QWebEngineDownloadRequest* download) { Requested(profile, download); },
        Qt::DirectConnection);
}

void TDownloads::SetStatusBar(QStatusBar* bar)
{
    // The program starts: a run killed mid-way left its part files here.
    ClearLeftovers();
    if (FStatusBar == bar)
        return;
    delete FProgress.data();
    FProgressText = nullptr;
    FProgressBar = nullptr;
    FStatusBar = bar;
    ShowProgress();
}

TDownloads::TQuestionHook TDownloads::SetQuestionHookForTesting(TQuestionHook hook)
{
    TQuestionHook previous = std::move(QuestionHook());
    QuestionHook() = std::move(hook);
    return previous;
}

TDownloads::TOpener TDownloads::SetOpenerForTesting(TOpener opener)
{
    TOpener previous = std::move(Opener());
    Opener() = std::move(opener);
    return previous;
}

void TDownloads::SetNoticeMsForTesting(int ms)
{
    NoticeTime = ms;
}

int TDownloads::Running() const
{
    return int(std::count_if(FItems.cbegin(), FItems.cend(),
                             [](const TItem& item) { return !IsOver(item.Entry.State); }));
}

int TDownloads::Agreed() const
{
    return int(std::count_if(FItems.cbegin(), FItems.cend(), [](const TItem& item) {
        return item.Entry.State == TState::Running;
    }));
}

QList<TDownloads::TEntry> TDownloads::Entries() const
{
    QList<TEntry> entries;
    for (const TItem& item : FItems)
        entries.append(item.Entry);
    return entries;
}

void TDownloads::SavePage(QWebEnginePage* page)
{
    if (!page || FQuitting)
        return;
    // One question at a time: the one open is shown again.
    if (FQuestion) {
        FQuestion->raise();
        FQuestion->activateWindow();
        return;
    }
    QPointer<QWebEnginePage> target = page;
    Ask(Owner(), QStringLiteral("保存网页"),
        DownloadName::FromTitle(page->title()) + QStringLiteral(".mhtml"),
        [target](const QString& path) {
            // The page may have gone while the user chose.
            if (target && !path.isEmpty())
                target->save(path, PageFormatFor(path));
        });
}

void TDownloads::Requested(QWebEngineProfile* profile, QWebEngineDownloadRequest* download)
{
    if (!download)
        return;
    if (download->state() != QWebEngineDownloadRequest::DownloadRequested) {
        // A save the program started itself, to the file the user picked already.
        TItem& item =
            Take(profile, download, QString(),
                 QDir(download->downloadDirectory()).filePath(download->downloadFileName()), 0);
        item.Entry.State = TState::Running;
        item.Entry.Page = true;
        ShowProgress();
        return;
    }
    // The engine asks again for a download it already has when it tries to resume one that
    // lost its connection. That download has ended here as failed; left unaccepted, the
    // engine gives up on it instead of asking the user again at each try.
    if (!download->isSavePageDownload()) {
        for (TItem& item : FItems) {
            if (item.Profile != profile || item.Entry.Page || item.EngineId != download->id())
                continue;
            if (!IsOver(item.Entry.State))
                End(item, TState::Failed, ReasonText(download->interruptReason()));
            return;
        }
    }
    const QString holding = HoldingDir();
    if (FQuitting || holding.isEmpty())
        return;

    // A fetch again of a failed download goes to its file unasked.
    const auto retry = std::find_if(FRetries.begin(), FRetries.end(), [&](const TRetry& r) {
        return r.Profile == profile && r.Url == download->url();
    });
    if (retry != FRetries.end()) {
        const TRetry again = *retry;
        FRetries.erase(retry);
        if (again.Helper)
            again.Helper->deleteLater();
        const TItem* old = FindId(again.Id);
        if (old) {
            const QString target = old->Entry.Target;
            const QString held = holding + QUuid::createUuid().toString(QUuid::WithoutBraces);
            download->setDownloadDirectory(holding);
            download->setDownloadFileName(QFileInfo(held).fileName());
            download->accept();
            TItem& item = Take(profile, download, held, target, again.Id);
            item.Entry.State = TState::Running;
            ShowProgress();
            emit Changed();
            return;
        }
    }

    // One question at a time; a download left unaccepted is dropped by the engine.
    if (FQuestion)
        return;

    const bool page = download->isSavePageDownload();
    // The suggestion comes from the page.
    const QString name = DownloadName::Offered(download->downloadFileName(), page);
    const QString held = holding + QUuid::createUuid().toString(QUuid::WithoutBraces);
    download->setDownloadDirectory(holding);
    download->setDownloadFileName(QFileInfo(held).fileName());
    if (page)
        download->setSavePageFormat(QWebEngineDownloadRequest::MimeHtmlSaveFormat);
    // The engine drops a download not accepted in this call; accepted, it would come in at
    // once. So it waits, paused, until the user agrees: accepting makes it a running one,
    // which is what a pause needs.
    download->accept();
    download->pause();
    TItem& item = Take(profile, download, held, QString(), 0);
    item.Entry.Name = name;
    item.Entry.Page = page;
    emit Changed();

    QPointer<QWebEngineDownloadRequest> asked = download;
    Ask(Owner(), page ? QStringLiteral("保存网页") : QStringLiteral("保存文件"), name,
        [this, asked](const QString& path) { Answered(asked, path); });
}

QWidget* TDownloads::Owner() const
{
    // The page that asked may be gone, or be none (the engine's download of an address).
    return FStatusBar ? FStatusBar->window() : QApplication::activeWindow();
}

void TDownloads::Ask(QWidget* owner, const QString& caption, const QString& name,
                     std::function<void(const QString&)> answer)
{
    auto* dialog = new QFileDialog(owner, caption, StartFolder());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(name);
    // The window goes on taking commands while the user decides: closing the tab, say.
    dialog->setWindowModality(Qt::NonModal);
    FQuestion = dialog;

    auto answered = std::make_shared<bool>(false);
    connect(dialog, &QDialog::finished, this, [this, dialog, answer, answered](int result) {
        *answered = true;
        const QString path =
            result == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
        dialog->deleteLater();
        if (FQuestion == dialog)
            FQuestion = nullptr;
        answer(path);
    });
    // Gone with its window, unanswered: a refusal.
    connect(dialog, &QObject::destroyed, this, [answer, answered] {
        if (!*answered)
            answer(QString());
    });
    dialog->show();
    if (QuestionHook()) {
        QPointer<QFileDialog> shown = dialog;
        QMetaObject::invokeMethod(
            this,
            [shown] {
                if (shown && shown->isVisible() && QuestionHook())
                    QuestionHook()(shown);
            },
            Qt::QueuedConnection);
    }
}

TDownloads::TItem& TDownloads::Take(QWebEngineProfile* profile, QWebEngineDownloadRequest* download,
                                    const QString& held, const QString& target, int id)
{
    TItem* item = id > 0 ? FindId(id) : nullptr;
    if (!item) {
        FItems.append(TItem());
        item = &FItems.last();
        item->Entry.Id = FNextId++;
    }
    item->Download = download;
    item->Profile = profile;
    item->Source = download->page();
    item->EngineId = download->id();
    item->Held = held;
    item->Entry.Target = target;
    if (!target.isEmpty())
        item->Entry.Name = QFileInfo(target).fileName();
    item->Entry.Url = download->url();
    item->Entry.State = TState::Asked;
    item->Entry.Reason.clear();
    item->Entry.Received = download->receivedBytes();
    item->Entry.Total = download->totalBytes();

    QPointer<QWebEngineDownloadRequest> watched = download;
    connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, this, [this, watched] {
        if (watched)
            Progressed(watched);
    });
    connect(download, &QWebEngineDownloadRequest::totalBytesChanged, this, [this, watched] {
        if (watched)
            Progressed(watched);
    });
    connect(download, &QWebEngineDownloadRequest::stateChanged, this, [this, watched] {
        if (watched)
            StateChanged(watched);
    });
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, watched] {
        if (watched)
            StateChanged(watched);
    });
    return *item;
}

TDownloads::TItem* TDownloads::Find(const QWebEngineDownloadRequest* download)
{
    for (TItem& item : FItems)
        if (item.Download && item.Download == download)
            return &item;
    return nullptr;
}

TDownloads::TItem* TDownloads::FindId(int id)
{
    for (TItem& item : FItems)
        if (item.Entry.Id == id)
            return &item;
    return nullptr;
}

void TDownloads::Answered(QWebEngineDownloadRequest* download, const QString& path)
{
    TItem* item = download ? Find(download) : nullptr;
    if (!item)
        return;
    if (IsOver(item->Entry.State)) {
        // It failed while the user chose: the file picked is where a retry goes.
        if (!path.isEmpty() && item->Entry.State == TState::Failed) {
            item->Entry.Target = QFileInfo(path).absoluteFilePath();
            item->Entry.Name = QFileInfo(path).fileName();
            emit Changed();
        }
        return;
    }
    if (path.isEmpty()) {
        // Refused: the download and whatever came of it go, and so does its entry.
        const QString held = item->Held;
        FItems.removeIf([download](const TItem& i) { return i.Download == download; });
        if (!download->isFinished())
            download->cancel();
        RemoveHeld(held);
        ShowProgress();
        emit Changed();
        return;
    }
    item->Entry.Target = QFileInfo(path).absoluteFilePath();
    item->Entry.Name = QFileInfo(path).fileName();
    item->Entry.State = TState::Running;
    if (download->isFinished()) {
        StateChanged(download);
        return;
    }
    download->resume();
    ShowProgress();
    emit Changed();
}

void TDownloads::Progressed(QWebEngineDownloadRequest* download)
{
    TItem* item = Find(download);
    if (!item || IsOver(item->Entry.State))
        return;
    item->Entry.Received = download->receivedBytes();
    item->Entry.Total = download->totalBytes();
    ShowProgress();
    emit Changed();
}

void TDownloads::StateChanged(QWebEngineDownloadRequest* download)
{
    TItem* item = Find(download);
    if (!item || IsOver(item->Entry.State))
        return;
    switch (download->state()) {
    case QWebEngineDownloadRequest::DownloadInterrupted:
        // Lost on the way: it ends here, once. The engine may try to resume it by itself;
        // that try is refused when it comes (see Requested).
        End(*item, TState::Failed, ReasonText(download->interruptReason()));
        return;
    case QWebEngineDownloadRequest::DownloadCancelled:
        End(*item, TState::Cancelled, QString());
        return;
    case QWebEngineDownloadRequest::DownloadCompleted:
        // Still asked about: it goes where the answer says.
        if (item->Entry.State == TState::Running && download->isFinished())
            Deliver(*item);
        return;
    default:
        return;
    }
}

void TDownloads::Deliver(TItem& item)
{
    bool ok = true;
    QString reason;
    if (!item.Held.isEmpty()) {
        // The user agreed in the dialog to replace a file of that name.
        if (QFileInfo::exists(item.Entry.Target))
            QFile::remove(item.Entry.Target);
        ok = QFile::rename(item.Held, item.Entry.Target);
        if (!ok)
            reason = QStringLiteral("无法写入");
        RemoveHeld(item.Held);
    }
    if (!ok) {
        End(item, TState::Failed, reason);
        return;
    }
    item.Entry.State = TState::Completed;
    if (item.Entry.Total < 0 || item.Entry.Received < item.Entry.Total)
        item.Entry.Total = item.Entry.Received = QFileInfo(item.Entry.Target).size();
    const QString target = item.Entry.Target;
    Notice(QStringLiteral("已下载 %1").arg(item.Entry.Name));
    emit Changed();
    emit Ended(target, true);
}

void TDownloads::End(TItem& item, TState state, const QString& reason)
{
    item.Entry.State = state;
    item.Entry.Reason = state == TState::Failed ? reason : QString();
    QPointer<QWebEngineDownloadRequest> download = item.Download;
    if (download && !download->isFinished() && state == TState::Cancelled)
        download->cancel();
    RemoveHeld(item.Held);
    // The engine removes its part file when it has finished with it; what it still holds
    // goes once it has.
    const QString held = item.Held;
    if (!held.isEmpty() && download)
        connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this,
                [held] { RemoveHeld(held); });
    const QString target = item.Entry.Target;
    const bool agreed = !target.isEmpty();
    if (state == TState::Failed)
        Notice(item.Entry.Reason.isEmpty()
                   ? QStringLiteral("下载失败：%1").arg(item.Entry.Name)
                   : QStringLiteral("下载失败：%1（%2）").arg(item.Entry.Name, item.Entry.Reason));
    else
        Notice(QStringLiteral("已取消 %1").arg(item.Entry.Name));
    emit Changed();
    if (agreed)
        emit Ended(target, false);
}

void TDownloads::Cancel(int id)
{
    TItem* item = FindId(id);
    if (!item || IsOver(item->Entry.State))
        return;
    // Still asked about: the question goes too.
    const bool asked = item->Entry.State == TState::Asked;
    End(*item, TState::Cancelled, QString());
    if (asked && FQuestion)
        FQuestion->reject();
}

void TDownloads::CancelAll()
{
    if (FQuestion)
        FQuestion->reject();
    for (const TItem& item : std::as_const(FItems))
        if (!IsOver(item.Entry.State))
            Cancel(item.Entry.Id);
}

void TDownloads::Retry(int id)
{
    TItem* item = FindId(id);
    if (!item || item->Entry.Page || item->Entry.Target.isEmpty() || !item->Profile ||
        (item->Entry.State != TState::Failed && item->Entry.State != TState::Cancelled))
        return;
    TRetry retry{item->Profile, item->Entry.Url, id, nullptr};
    QWebEnginePage* page = item->Source;
    // The page it came from may have gone: one of its profile fetches it then.
    if (!page || page->profile() != item->Profile) {
        retry.Helper = new QWebEnginePage(item->Profile, this);
        page = retry.Helper;
    }
    FRetries.removeIf([id](const TRetry& r) { return r.Id == id; });
    FRetries.append(retry);
    item->Entry.State = TState::Running;
    item->Entry.Reason.clear();
    item->Entry.Received = 0;
    item->Download = nullptr;
    page->download(item->Entry.Url, item->Entry.Name);
    ShowProgress();
    emit Changed();
}

void TDownloads::OpenFile(int id)
{
    const TItem* item = FindId(id);
    if (item && item->Entry.State == TState::Completed)
        Open(QUrl::fromLocalFile(item->Entry.Target));
}

void TDownloads::OpenFolder(int id)
{
    const TItem* item = FindId(id);
    if (item && item->Entry.State == TState::Completed)
        Open(QUrl::fromLocalFile(QFileInfo(item->Entry.Target).absolutePath()));
}

void TDownloads::ShowList()
{
    if (!FList) {
        FList = new TDownloadList(*this, Owner());
        FList->setAttribute(Qt::WA_DeleteOnClose);
    }
    FList->show();
    FList->raise();
    FList->activateWindow();
}

TDownloadList* TDownloads::List() const
{
    return FList;
}

QWidget* TDownloads::Progress() const
{
    return FProgress;
}

QString TDownloads::StatusText() const
{
    return FProgress && FProgress->isVisible() && FProgressText ? FProgressText->text() : QString();
}

void TDownloads::Notice(const QString& text)
{
    if (FQuitting)
        return;
    FNotice = text;
    FNoticeTimer.start(NoticeTime);
    ShowProgress();
}

void TDownloads::EnsureProgress()
{
    if (FProgress || !FStatusBar)
        return;
    auto* progress = new TDownloadArea;
    progress->setObjectName(QStringLiteral("DownloadProgress"));
    progress->setToolTip(QStringLiteral("点击查看下载列表"));
    connect(progress, &TDownloadArea::Clicked, this, &TDownloads::ShowList);
    auto* layout = new QHBoxLayout(progress);
    layout->setContentsMargins(0, 0, 4, 0);
    FProgressText = new QLabel(progress);
    FProgressText->setTextFormat(Qt::PlainText);
    FProgressBar = new QProgressBar(progress);
    FProgressBar->setFixedSize(120, 14);
    FProgressBar->setTextVisible(false);
    layout->addWidget(FProgressText);
    layout->addWidget(FProgressBar);
    FStatusBar->addPermanentWidget(progress);
    FProgress = progress;
}

void TDownloads::ShowProgress()
{
    // Only what the user agreed to shows; a download being asked about waits, paused.
    QList<const TItem*> agreed;
    for (const TItem& item : std::as_const(FItems))
        if (item.Entry.State == TState::Running)
            agreed.append(&item);
    // Once downloads have ended, the area stays as the way to the list.
    const bool listed = std::any_of(FItems.cbegin(), FItems.cend(), [](const TItem& item) {
        return item.Entry.State != TState::Asked;
    });
    if (agreed.isEmpty() && FNotice.isEmpty() && !listed) {
        if (FProgress)
            FProgress->hide();
        return;
    }
    EnsureProgress();
    if (!FProgress)
        return;
    QString text = FNotice;
    if (text.isEmpty() && agreed.isEmpty())
        text = IdleText;
    else if (text.isEmpty())
        text = agreed.size() == 1 ? QStringLiteral("下载 %1").arg(agreed.first()->Entry.Name)
                                  : QStringLiteral("下载 %1 个文件").arg(agreed.size());
    FProgressText->setText(text);
    FProgressBar->setVisible(!agreed.isEmpty());
    qint64 received = 0;
    qint64 total = 0;
    bool sized = true;
    for (const TItem* item : std::as_const(agreed)) {
        received += item->Entry.Received;
        total += item->Entry.Total;
        sized = sized && item->Entry.Total > 0;
    }
    if (sized && total > 0) {
        FProgressBar->setRange(0, 1000);
        FProgressBar->setValue(int(std::clamp<qint64>(received * 1000 / total, 0, 1000)));
    } else {
        // No size given: a busy bar.
        FProgressBar->setRange(0, 0);
    }
    FProgress->show();
}
