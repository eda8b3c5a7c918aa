#include "platform/downloads.h"

#include "core/paths.h"
#include "platform/dialogs.h"
#include "platform/downloadname.h"

#include <QApplication>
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

bool Quitting = false;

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

} // namespace

TDownloads::TDownloads()
    : QObject(QCoreApplication::instance())
{
    // What still waits for its user's answer when the program ends never reaches anyone.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        Quitting = true;
        for (const TItem& item : std::as_const(FItems))
            if (!item.Held.isEmpty())
                QFile::remove(item.Held);
    });
}

TDownloads* TDownloads::Instance()
{
    static QPointer<TDownloads> instance;
    if (!instance)
        instance = new TDownloads;
    return instance;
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

void TDownloads::Watch(QWebEngineProfile* profile)
{
    if (!profile || profile->property(WatchedProperty).toBool())
        return;
    profile->setProperty(WatchedProperty, true);
    // The engine takes its answer when the signal returns, so the connection is direct.
    connect(profile, &QWebEngineProfile::downloadRequested, Instance(), &TDownloads::Requested,
            Qt::DirectConnection);
}

void TDownloads::SetStatusBar(QStatusBar* bar)
{
    TDownloads* self = Instance();
    if (self->FStatusBar == bar)
        return;
    delete self->FProgress.data();
    self->FProgressText = nullptr;
    self->FProgressBar = nullptr;
    self->FStatusBar = bar;
    self->ShowProgress();
}

TDownloads::TQuestionHook TDownloads::SetQuestionHookForTesting(TQuestionHook hook)
{
    TQuestionHook previous = std::move(QuestionHook());
    QuestionHook() = std::move(hook);
    return previous;
}

void TDownloads::SavePage(QWebEnginePage* page)
{
    TDownloads* self = Instance();
    if (!page || Quitting)
        return;
    // One question at a time: the one open is shown again.
    if (self->FQuestion) {
        self->FQuestion->raise();
        self->FQuestion->activateWindow();
        return;
    }
    QPointer<QWebEnginePage> target = page;
    self->Ask(self->Owner(), QStringLiteral("保存网页"),
              DownloadName::FromTitle(page->title()) + QStringLiteral(".mhtml"),
              [target](const QString& path) {
                  // The page may have gone while the user chose.
                  if (target && !path.isEmpty())
                      target->save(path, PageFormatFor(path));
              });
}

void TDownloads::Requested(QWebEngineDownloadRequest* download)
{
    if (!download)
        return;
    if (download->state() != QWebEngineDownloadRequest::DownloadRequested) {
        // A save the program started itself, to the file the user picked already.
        Take(download, QString(),
             QDir(download->downloadDirectory()).filePath(download->downloadFileName()));
        return;
    }
    // One question at a time; a download left unaccepted is dropped by the engine.
    const QString holding = HoldingDir();
    if (FQuestion || Quitting || holding.isEmpty())
        return;

    const bool page = download->isSavePageDownload();
    // The suggestion comes from the page.
    const QString name = DownloadName::Offered(download->downloadFileName(), page);
    const QString held = holding + QUuid::createUuid().toString(QUuid::WithoutBraces);
    download->setDownloadDirectory(holding);
    download->setDownloadFileName(QFileInfo(held).fileName());
    if (page)
        download->setSavePageFormat(QWebEngineDownloadRequest::MimeHtmlSaveFormat);
    download->accept();
    Take(download, held, QString());

    // It comes in meanwhile, as browsers do it, to be dropped if the user says no.
    QPointer<QWebEngineDownloadRequest> item = download;
    Ask(Owner(), page ? QStringLiteral("保存网页") : QStringLiteral("保存文件"), name,
        [this, item](const QString& path) { Answered(item, path); });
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

void TDownloads::Take(QWebEngineDownloadRequest* download, const QString& held,
                      const QString& target)
{
    FItems.append({download, held, target});
    QPointer<QWebEngineDownloadRequest> item = download;
    connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, this,
            &TDownloads::ShowProgress);
    connect(download, &QWebEngineDownloadRequest::totalBytesChanged, this,
            &TDownloads::ShowProgress);
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, item] {
        if (item && item->isFinished())
            Finished(item);
    });
    ShowProgress();
}

TDownloads::TItem* TDownloads::Find(const QWebEngineDownloadRequest* download)
{
    for (TItem& item : FItems)
        if (item.Download && item.Download == download)
            return &item;
    return nullptr;
}

void TDownloads::Answered(QWebEngineDownloadRequest* download, const QString& path)
{
    TItem* item = Find(download);
    if (!item)
        return;
    if (path.isEmpty()) {
        // Refused: the engine drops what came; a file already complete goes here.
        const QString held = item->Held;
        FItems.removeIf([download](const TItem& i) { return i.Download == download; });
        if (!download->isFinished())
            download->cancel();
        if (!held.isEmpty())
            QFile::remove(held);
        ShowProgress();
        return;
    }
    item->Target = QFileInfo(path).absoluteFilePath();
    if (download->isFinished()) {
        Deliver(*item);
        return;
    }
    download->resume();
    ShowProgress();
}

void TDownloads::Finished(QWebEngineDownloadRequest* download)
{
    const TItem* item = Find(download);
    // Still asked about: it goes where the answer says.
    if (!item || item->Target.isEmpty())
        return;
    Deliver(*item);
}

void TDownloads::Deliver(const TItem& item)
{
    const TItem done = item;
    FItems.removeIf([&done](const TItem& i) { return i.Download == done.Download; });
    bool ok =
        done.Download && done.Download->state() == QWebEngineDownloadRequest::DownloadCompleted;
    QString reason = !ok && done.Download ? done.Download->interruptReasonString() : QString();
    if (!done.Held.isEmpty()) {
        if (ok) {
            // The user agreed in the dialog to replace a file of that name.
            if (QFileInfo::exists(done.Target))
                QFile::remove(done.Target);
            ok = QFile::rename(done.Held, done.Target);
            if (!ok)
                reason = QStringLiteral("无法写入");
        }
        QFile::remove(done.Held);
    }
    ShowProgress();
    emit Ended(done.Target, ok);
    if (Quitting)
        return;
    QString text = (ok ? QStringLiteral("已保存：") : QStringLiteral("下载失败：")) +
                   QDir::toNativeSeparators(done.Target);
    if (!ok && !reason.isEmpty())
        text += QStringLiteral("（%1）").arg(reason);
    // The engine may be in the middle of its own work here; the box waits for the loop.
    QTimer::singleShot(0, this, [text] { Dialogs::ShowMessage(text + QStringLiteral("    ")); });
}

void TDownloads::EnsureProgress()
{
    if (FProgress || !FStatusBar)
        return;
    auto* progress = new QWidget;
    progress->setObjectName(QStringLiteral("DownloadProgress"));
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
    QList<QWebEngineDownloadRequest*> agreed;
    for (const TItem& item : std::as_const(FItems))
        if (item.Download && !item.Target.isEmpty() && !item.Download->isFinished())
            agreed.append(item.Download);
    if (agreed.isEmpty()) {
        if (FProgress)
            FProgress->hide();
        return;
    }
    EnsureProgress();
    if (!FProgress)
        return;
    qint64 received = 0;
    qint64 total = 0;
    bool sized = true;
    for (const QWebEngineDownloadRequest* download : std::as_const(agreed)) {
        received += download->receivedBytes();
        total += download->totalBytes();
        sized = sized && download->totalBytes() > 0;
    }
    QString name;
    for (const TItem& item : std::as_const(FItems))
        if (item.Download == agreed.first())
            name = QFileInfo(item.Target).fileName();
    FProgressText->setText(agreed.size() == 1
                               ? QStringLiteral("下载 %1").arg(name)
                               : QStringLiteral("下载 %1 个文件").arg(agreed.size()));
    if (sized) {
        FProgressBar->setRange(0, 1000);
        FProgressBar->setValue(int(std::clamp<qint64>(received * 1000 / total, 0, 1000)));
    } else {
        // No size given: a busy bar.
        FProgressBar->setRange(0, 0);
    }
    FProgress->show();
}
