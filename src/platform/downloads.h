#pragma once
// TDownloads: every download a browser starts goes to a file the user picks. That covers a
// file a page sends as an attachment, "save link" and the like from the page's menu, and
// "save page". The user is asked in a file dialog that starts in the download folder.
//
// Nothing waits for the answer: the engine wants its answer before its signal returns, and
// a wait inside the engine's own call would stall every page (and with them the program's
// closes, which wait for a page). So a download is taken at once into a private folder and
// paused there while the dialog is open: no byte comes before the user agrees, however much
// the page would send. Refused, it is dropped; agreed to, it runs with its progress in the
// status bar and moves to the picked file when complete. The status bar then says briefly
// how it ended, and the download list (opened from the status bar's download area) keeps
// every download of the run with its state, to cancel, retry or open it. A download that
// loses its connection ends there as failed: the engine's own tries to resume it are
// refused, so it never asks again by itself. While a question is open any further download
// is refused, so a page cannot pile them up. "Save page" asks first and then has the page
// saved straight to the picked file.

#include <QFileDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>

class QLabel;
class QProgressBar;
class QStatusBar;
class QWebEngineDownloadRequest;
class QWebEnginePage;
class QWebEngineProfile;
class QWidget;
class TDownloadArea;
class TDownloadList;

class TDownloads : public QObject {
    Q_OBJECT
public:
    enum class TState {
        Asked,     // taken and paused while the user is asked
        Running,   // agreed to, coming in
        Completed, // at the user's file
        Failed,    // ended without the file; Reason says why
        Cancelled, // stopped by the user
    };
    // One download as the list shows it.
    struct TEntry {
        int Id = 0;
        QString Name;   // the picked file's name, or the offered one while asked
        QString Target; // the user's file; empty until picked
        QUrl Url;
        TState State = TState::Asked;
        QString Reason; // why it failed
        qint64 Received = 0;
        qint64 Total = -1; // -1 when the server gives no size
        bool Page = false; // a saved page: it cannot be fetched again
    };

    // The program has one, which every profile's downloads go through.
    explicit TDownloads(QObject* parent = nullptr);

    // Sends the profile's downloads through the program; call it for each profile the
    // program makes. A profile already watched is left as it is.
    void Watch(QWebEngineProfile* profile);
    // Where progress shows; the main window gives its status bar when the program starts,
    // and what an earlier run left in the private folder goes then.
    void SetStatusBar(QStatusBar* bar);
    // Asks where the page goes, then saves it there: a name ending in .html or .htm keeps
    // the page with its files beside it, any other the page in one file (MHTML).
    void SavePage(QWebEnginePage* page);

    // Tests answer the question themselves: the hook gets the dialog once it shows, from
    // the event loop, and may pick a file (selectFile, accept) or refuse (reject), at
    // once or later.
    using TQuestionHook = std::function<void(QFileDialog* dialog)>;
    static TQuestionHook SetQuestionHookForTesting(TQuestionHook hook);
    // What opens a finished file or its folder (the desktop's handler); tests catch it.
    using TOpener = std::function<void(const QUrl& url)>;
    static TOpener SetOpenerForTesting(TOpener opener);

    // Downloads taken and not yet ended, asked about or agreed to.
    int Running() const;
    // Downloads agreed to and still coming in: what quitting would cancel.
    int Agreed() const;
    // Every download of the run, oldest first.
    QList<TEntry> Entries() const;

    void Cancel(int id);
    // Fetches a failed or cancelled download again, to the file picked for it.
    void Retry(int id);
    void OpenFile(int id);
    void OpenFolder(int id);
    // Cancels every download that has not ended (quitting, agreed to by the user).
    void CancelAll();

    // The status bar's download area (a label and a bar): progress while a download runs,
    // a short word when one ended, then "下载列表" once any download has ended; a click
    // opens the list.
    QWidget* Progress() const;
    // The status bar area's text, as it shows now.
    QString StatusText() const;
    // How long the word about an ended download stays.
    static constexpr int NoticeMs = 5000;
    // Tests shorten it.
    static void SetNoticeMsForTesting(int ms);
    // Opens the download list, or brings it up when open; the list, once opened.
    void ShowList();
    TDownloadList* List() const;
    // The private folder downloads wait in until they are complete and agreed to.
    static QString HoldingDir();

signals:
    // A download agreed to has ended, well (the file is complete at path) or not.
    void Ended(const QString& path, bool ok);
    // An entry changed (its state or its progress) or came.
    void Changed();

private:
    struct TItem {
        TEntry Entry;
        QPointer<QWebEngineDownloadRequest> Download;
        QPointer<QWebEngineProfile> Profile;
        QPointer<QWebEnginePage> Source; // the page it came from, to fetch it again
        quint32 EngineId = 0;
        QString Held; // where the engine writes it; empty when it writes to Target
    };
    // A fetch again the program started: its request goes to the picked file unasked.
    struct TRetry {
        QPointer<QWebEngineProfile> Profile;
        QUrl Url;
        int Id = 0;
        QPointer<QWebEnginePage> Helper; // a page made only to fetch it, deleted after
    };

    // The window the question stands over.
    QWidget* Owner() const;
    void Requested(QWebEngineProfile* profile, QWebEngineDownloadRequest* download);
    // Shows the question; answer gets the picked file, or an empty text when refused.
    void Ask(QWidget* owner, const QString& caption, const QString& name,
             std::function<void(const QString&)> answer);
    TItem& Take(QWebEngineProfile* profile, QWebEngineDownloadRequest* download,
                const QString& held, const QString& target, int id);
    void Answered(QWebEngineDownloadRequest* download, const QString& path);
    void StateChanged(QWebEngineDownloadRequest* download);
    void Deliver(TItem& item);
    // Ends a download that did not reach its file: what came of it goes.
    void End(TItem& item, TState state, const QString& reason);
    TItem* Find(const QWebEngineDownloadRequest* download);
    TItem* FindId(int id);
    void Progressed(QWebEngineDownloadRequest* download);
    void Notice(const QString& text);
    void ShowProgress();
    void EnsureProgress();
    // Removes what the engine wrote for a held file (the file and its part files).
    static void RemoveHeld(const QString& held);
    // Removes whatever in the private folder belongs to no download of this run.
    void ClearLeftovers();

    QPointer<QFileDialog> FQuestion;
    QList<TItem> FItems;
    QList<TRetry> FRetries;
    int FNextId = 1;
    QPointer<QStatusBar> FStatusBar;
    QPointer<TDownloadArea> FProgress;
    QLabel* FProgressText = nullptr;
    QProgressBar* FProgressBar = nullptr;
    QString FNotice;
    QTimer FNoticeTimer;
    QPointer<TDownloadList> FList;
    // The program is ending: nothing more is said or asked.
    bool FQuitting = false;
};
