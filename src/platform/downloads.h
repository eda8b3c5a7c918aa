#pragma once
// TDownloads: every download a browser starts goes to a file the user picks. That covers a
// file a page sends as an attachment, "save link" and the like from the page's menu, and
// "save page". The user is asked in a file dialog that starts in the download folder; the
// dialog leaves the main window working (a page must never hold the program's commands),
// and while it is open any further download is refused, so a page cannot pile them up.
// A download the user agreed to shows its progress in the status bar and ends with a
// plain message saying where the file went or that it failed.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QFileDialog;
class QLabel;
class QProgressBar;
class QStatusBar;
class QWebEngineDownloadRequest;
class QWebEngineProfile;
class QWidget;

class TDownloads : public QObject {
    Q_OBJECT
public:
    // Sends the profile's downloads through the program; call it for each profile the
    // program makes. A profile already watched is left as it is.
    static void Watch(QWebEngineProfile* profile);
    // Where progress shows; the main window gives its status bar.
    static void SetStatusBar(QStatusBar* bar);

    // Tests answer the question themselves: the hook gets the dialog once it shows and may
    // pick a file (selectFile, accept) or refuse (reject), at once or later.
    using TQuestionHook = std::function<void(QFileDialog* dialog)>;
    static TQuestionHook SetQuestionHookForTesting(TQuestionHook hook);

    static TDownloads* Instance();

    // Downloads under way.
    int Running() const { return int(FRunning.size()); }
    // The status bar's progress (a label and a bar), shown while a download runs.
    QWidget* Progress() const;

signals:
    // A download agreed to has ended, well (the file is complete at path) or not.
    void Ended(const QString& path, bool ok);

private:
    TDownloads();
    void Requested(QWebEngineDownloadRequest* download);
    // The file the user picks for the download; empty when refused.
    QString Ask(QWebEngineDownloadRequest* download);
    void Start(QWebEngineDownloadRequest* download, const QString& path);
    void Finished(QWebEngineDownloadRequest* download, const QString& path);
    void ShowProgress();
    void EnsureProgress();

    bool FAsking = false;
    QList<QPointer<QWebEngineDownloadRequest>> FRunning;
    QPointer<QStatusBar> FStatusBar;
    QPointer<QWidget> FProgress;
    QLabel* FProgressText = nullptr;
    QProgressBar* FProgressBar = nullptr;
};
