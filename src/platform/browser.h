#pragma once
// TEmbeddedWB: the embedded browser the program relies on, over QWebEngineView.
// Its events are signals, connected by whoever owns the browser's behaviour:
//   ShowMessage    a page script's alert, confirm or prompt. The script is answered at
//                  once (alert: done; confirm: "Cancel"; prompt: no text) and goes on;
//                  the signal follows right after, from the event loop.
//   TitleChange    the page title changed.
//   ContextMenu    the page's right-click menu is about to open: the engine's standard menu
//                  without the history steps that have nowhere to go, its "save page"
//                  asking through TDownloads (object name "SavePage"). Whoever owns the
//                  browser may take out more, or change entries, before it shows; a menu
//                  left empty does not show.
// A new window needs an answer, so it is a callback:
//   OnNewWindow2   a page asks for a new window; return the browser that must show it,
//                  or nullptr (or leave it unset) to open no window at all.
// All browsers share one persistent profile under the user's data folder; its downloads
// go through TDownloads.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWebEngineView>
#include <functional>

class QMenu;
class QWebEngineProfile;

class TEmbeddedWB : public QWebEngineView {
    Q_OBJECT
public:
    explicit TEmbeddedWB(QWidget* parent = nullptr);
    ~TEmbeddedWB() override;

    std::function<TEmbeddedWB*(TEmbeddedWB* sender)> OnNewWindow2;

    void Navigate(const QString& url);
    // A POST of the given body bytes, sent as they are; headers are "Name: value" lines
    // ended by CR LF.
    void Navigate(const QString& url, const QByteArray& postData, const QByteArray& headers);
    // Navigates, then waits in a nested event loop, with no time limit, until the page is
    // complete or the application quits. Input, timers and browser events go on being
    // handled meanwhile; the browser may even be deleted by one of them, which ends the
    // wait (check with a QPointer before touching it again).
    void NavigateWait(const QString& url);
    void Stop();
    void Refresh();
    // Loads page text that the program carries (never fetched from the network).
    void LoadHTML(const QString& html, const QUrl& baseUrl);

    static QWebEngineProfile* SharedProfile();

signals:
    void ShowMessage(TEmbeddedWB* sender, const QString& text, const QString& caption);
    void TitleChange(TEmbeddedWB* sender, const QString& title);
    void ContextMenu(TEmbeddedWB* sender, QMenu* menu);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};
