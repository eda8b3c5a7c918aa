#pragma once
// TEmbeddedWB: the embedded browser the program relies on, over QWebEngineView.
// Its events are signals, connected by whoever owns the browser's behaviour:
//   ShowMessage    a page script's alert, confirm or prompt. The script is answered at
//                  once (alert: done; confirm: "Cancel"; prompt: no text) and goes on;
//                  the signal follows right after, from the event loop.
//   TitleChange    the page title changed.
// A new window needs an answer, so it is a callback:
//   OnNewWindow2   a page asks for a new window; return the browser that must show it,
//                  or nullptr (or leave it unset) to open no window at all.
// A browser's page lives in the profile it is made with (platform/profiles.h): the shared
// one unless told otherwise. A new window must be shown by a browser of the same profile.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWebEngineView>
#include <functional>

class QWebEngineProfile;

class TEmbeddedWB : public QWebEngineView {
    Q_OBJECT
public:
    // profile: where the page keeps its cookies, storage and cache; nullptr for the shared
    // profile.
    explicit TEmbeddedWB(QWidget* parent = nullptr, QWebEngineProfile* profile = nullptr);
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
};
