#pragma once
// TDownloads: every download a browser starts goes to a file the user picks. That covers a
// file a page sends as an attachment, "save link" and the like from the page's menu, and
// "save page". The user is asked in a file dialog that starts in the download folder.
//
// Nothing waits for the answer: the engine wants its answer before its signal returns, and
// a wait inside the engine's own call would stall every page (and with them the program's
// closes, which wait for a page). So a download is taken at once into a private folder and
// comes in there while the dialog is open, as browsers do it; the window meanwhile takes
// every command. Refused, it is dropped with what came of it; agreed to, it shows its
// progress in the status bar and moves to the picked file when complete. A plain message then says
// where the file went, or that it failed. While a question is open any further download
// is refused, so a page cannot pile them up. "Save page" asks first and then has the page
// saved straight to the picked file.

#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QLabel;
class QProgressBar;
class QStatusBar;
class QWebEngineDownloadRequest;
class QWebEnginePage;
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
    // Asks where the page goes, then saves it there: a name ending in .html or .htm keeps
    // the page with its files beside it, any other the page in one file (MHTML).
    static void SavePage(QWebEnginePage* page);

    // Tests answer the question themselves: the hook gets the dialog once it shows, from
    // the event loop, and may pick a file (selectFile, accept) or refuse (reject), at
    // once or later.
    using TQuestionHook = std::function<void(QFileDialog* dialog)>;
    static TQuestionHook SetQuestionHookForTesting(TQuestionHook hook);

    static TDownloads* Instance();

    // The question while it is open.
    QFileDialog* Question() const { return FQuestion; }
    // Downloads taken and not yet ended, asked about or agreed to.
    int Running() const { return int(FItems.size()); }
    // The status bar's progress (a label and a bar), shown while an agreed download runs.
    QWidget* Progress() const { return FProgress; }
    // The private folder downloads wait in until they are complete and agreed to.
    static QString HoldingDir();

signals:
    // A download agreed to has ended, well (the file is complete at path) or not.
    void Ended(const QString& path, bool ok);

private:
    struct TItem {
        QPointer<QWebEngineDownloadRequest> Download;
        QString Held;   // where the engine writes it; empty when it writes to Target
        QString Target; // the user's file; empty while the user is asked
    };

    TDownloads();
    // The window the question stands over.
    QWidget* Owner() const;
    void Requested(QWebEngineDownloadRequest* download);
    // Shows the question; answer gets the picked file, or an empty text when refused.
    void Ask(QWidget* owner, const QString& caption, const QString& name,
             std::function<void(const QString&)> answer);
    void Take(QWebEngineDownloadRequest* download, const QString& held, const QString& target);
    void Answered(QWebEngineDownloadRequest* download, const QString& path);
    void Finished(QWebEngineDownloadRequest* download);
    void Deliver(const TItem& item);
    TItem* Find(const QWebEngineDownloadRequest* download);
    void ShowProgress();
    void EnsureProgress();

    QPointer<QFileDialog> FQuestion;
    QList<TItem> FItems;
    QPointer<QStatusBar> FStatusBar;
    QPointer<QWidget> FProgress;
    QLabel* FProgressText = nullptr;
    QProgressBar* FProgressBar = nullptr;
};
