#include "platform/downloads.h"

#include "platform/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QWebEngineDownloadRequest>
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
// it; any other name gets the page in one file, the engine's own choice.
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
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            [] { Quitting = true; });
}

TDownloads* TDownloads::Instance()
{
    static QPointer<TDownloads> instance;
    if (!instance)
        instance = new TDownloads;
    return instance;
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

QWidget* TDownloads::Progress() const
{
    return FProgress;
}

void TDownloads::Requested(QWebEngineDownloadRequest* download)
{
    // One question at a time: what a page asks for meanwhile is dropped, which the engine
    // does with every download left unaccepted. A download already under way (one the
    // program started with a path of its own) needs no question.
    if (!download || FAsking || Quitting ||
        download->state() != QWebEngineDownloadRequest::DownloadRequested)
        return;
    const QString path = Ask(download);
    if (path.isEmpty() || Quitting)
        return;
    Start(download, path);
}

QString TDownloads::Ask(QWebEngineDownloadRequest* download)
{
    const bool page = download->isSavePageDownload();
    QWidget* owner = nullptr;
    if (QWebEngineView* view = QWebEngineView::forPage(download->page()))
        owner = view->window();
    else if (FStatusBar)
        owner = FStatusBar->window();

    // The suggestion comes from the page: only its last part counts, and only as a name.
    const QString name = QFileInfo(download->downloadFileName()).fileName();
    QPointer<QFileDialog> dialog = new QFileDialog(
        owner, page ? QStringLiteral("保存网页") : QStringLiteral("保存文件"), StartFolder());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(name);
    // The question waits for the user while the window goes on taking commands: closing
    // the tab, say, or quitting.
    dialog->setWindowModality(Qt::NonModal);

    FAsking = true;
    bool answered = false;
    QEventLoop loop;
    connect(dialog, &QDialog::finished, &loop, [&] {
        answered = true;
        loop.quit();
    });
    connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
    dialog->show();
    if (QuestionHook())
        QuestionHook()(dialog);
    if (!answered && dialog && !Quitting)
        loop.exec();
    FAsking = false;

    QString path;
    if (answered && dialog && dialog->result() == QDialog::Accepted)
        path = dialog->selectedFiles().value(0);
    delete dialog.data();
    return path;
}

void TDownloads::Start(QWebEngineDownloadRequest* download, const QString& path)
{
    const QFileInfo file(path);
    download->setDownloadDirectory(file.absolutePath());
    download->setDownloadFileName(file.fileName());
    if (download->isSavePageDownload())
        download->setSavePageFormat(PageFormatFor(path));

    QPointer<QWebEngineDownloadRequest> item = download;
    connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, this,
            &TDownloads::ShowProgress);
    connect(download, &QWebEngineDownloadRequest::totalBytesChanged, this,
            &TDownloads::ShowProgress);
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this,
            [this, item, path = file.absoluteFilePath()] {
                if (item && item->isFinished())
                    Finished(item, path);
            });
    download->accept();
    FRunning.append(item);
    ShowProgress();
}

void TDownloads::Finished(QWebEngineDownloadRequest* download, const QString& path)
{
    if (!FRunning.removeAll(download))
        return;
    const bool ok = download->state() == QWebEngineDownloadRequest::DownloadCompleted;
    const QString reason = download->interruptReasonString();
    ShowProgress();
    emit Ended(path, ok);
    if (Quitting)
        return;
    QString text = (ok ? QStringLiteral("已保存：") : QStringLiteral("下载失败：")) +
                   QDir::toNativeSeparators(path);
    if (!ok && !reason.isEmpty())
        text += QStringLiteral("（%1）").arg(reason);
    // The engine is in the middle of its own work here; the box waits for the event loop.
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
    FRunning.removeAll(nullptr);
    if (FRunning.isEmpty()) {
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
    for (const QPointer<QWebEngineDownloadRequest>& download : std::as_const(FRunning)) {
        received += download->receivedBytes();
        total += download->totalBytes();
        sized = sized && download->totalBytes() > 0;
    }
    const QString name = FRunning.size() == 1 ? FRunning.first()->downloadFileName() : QString();
    FProgressText->setText(FRunning.size() == 1
                               ? QStringLiteral("下载 %1").arg(name)
                               : QStringLiteral("下载 %1 个文件").arg(FRunning.size()));
    if (sized) {
        FProgressBar->setRange(0, 1000);
        FProgressBar->setValue(int(std::clamp<qint64>(received * 1000 / total, 0, 1000)));
    } else {
        // No size given: a busy bar.
        FProgressBar->setRange(0, 0);
    }
    FProgress->show();
}
