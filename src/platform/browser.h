#pragma once
// TEmbeddedWB: the embedded browser the program relies on, over QWebEngineView.
// Its events are signals, connected by whoever owns the browser's behaviour:
//   ShowMessage    a page script's alert, confirm or prompt. The script is answered at
//                  once (alert: done; confirm: "Cancel"; prompt: no text) and goes on;
//                  the signal follows right after, from the event loop. The engine's
//                  own leave-page question is no message of the page and never comes here:
//                  the program's own navigations leave the page.
//   LeaveAsked     the page asked to be kept (its leave-page handler) when it or the user
//                  was about to leave it: the page stays at once and the browser holds the
//                  address it was going to; LeaveHeld goes there after all, DropHeld
//                  forgets it. Told from the event loop. (A form's posted data is not
//                  held: going on loads the address alone.)
//   TitleChange    the page title changed.
//   ContextMenu    the page's right-click menu is about to open: the engine's standard menu
//                  without the history steps that have nowhere to go, its "save page"
//                  asking through TDownloads (object name "SavePage"). Whoever owns the
//                  browser may take out more, or change entries, before it shows; a menu
//                  left empty does not show.
// A new window needs an answer, so it is a callback (SetNewWindow):
//   new window     a page asks for a new window; return the browser that must show it,
//                  or nullptr (or set none) to open no window at all. A page gets a
//                  window only on the user's click or key (the engine refuses it any other
//                  time). A browser and the windows it opened, their windows and so on, are
//                  one family with one allowance: never more than MaxWindowBurst windows
//                  within WindowBurstMs, and never more than MaxFamilyWindows of its
//                  windows open at once. A window refused for either tells WindowRefused.
// A browser's page lives in the profile it is made with, one of the program's profiles
// (platform/profiles.h): the shared one unless told otherwise. A new window must be shown by
// a browser of the same profile. Its downloads go through the profiles' TDownloads.

#include "core/loginform.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QWebEngineView>
#include <functional>
#include <memory>

class QMenu;
class QWebEngineProfile;
class TProfiles;

class TEmbeddedWB : public QWebEngineView {
    Q_OBJECT
public:
    // profiles: the program's, which outlive the browser. profile: where the page keeps its
    // cookies, storage and cache, one of those; nullptr for the shared profile.
    explicit TEmbeddedWB(TProfiles& profiles, QWidget* parent = nullptr,
                         QWebEngineProfile* profile = nullptr);
    ~TEmbeddedWB() override;

    using TNewWindow = std::function<TEmbeddedWB*(TEmbeddedWB* sender)>;
    void SetNewWindow(TNewWindow newWindow);
    bool OpensNewWindows() const { return bool(FNewWindow); }
    // The handler's answer for a window the page asks for; nullptr while none is set.
    TEmbeddedWB* NewWindow();

    void Navigate(const QString& url);
    // A POST of the request's body bytes, sent as they are, with its headers.
    void Navigate(const TPostRequest& request);
    // Navigates, and tells with NavigationEnded once the navigation has ended: the page is
    // complete, its load failed or was stopped, or a later navigation took its place and
    // ended. An address that loads no page (a script address, a mark on the page shown)
    // ends at once, told from the event loop.
    void Open(const QString& url);
    // Leaves the page as the engine leaves the page of a closing window: its leave-page
    // handler runs (its question, if any, is answered yes: the program itself closes the
    // page) and then its unload handlers. Returns at once; Left tells, once, when the page
    // has been left or its process has gone, and straight away when the application is
    // quitting, since nothing is let run then. A page that never answers never tells: the
    // caller bounds the wait. The page is done with afterwards: the caller frees its browser.
    void Leave();
    void Stop();
    void Refresh();
    // The address a left page was held from going to (LeaveAsked); empty when none.
    QUrl HeldAddress() const;
    // Goes to the held address, leaving the page without asking it again.
    void LeaveHeld();
    void DropHeld();
    // Loads page text that the program carries (never fetched from the network), in
    // gb2312 as its pages declare.
    void LoadHTML(const QString& html, const QUrl& baseUrl);

    // However many clicks a family of pages turns into windows, it gets no more than this
    // many within any WindowBurstMs, nor more than MaxFamilyWindows open at once.
    static constexpr int MaxWindowBurst = 5;
    static constexpr int WindowBurstMs = 10000;
    static constexpr int MaxFamilyWindows = 10;
    // Tests set the burst in force: max windows within spanMs. The constants above are
    // restored with the constants.
    static void SetWindowBurstForTesting(int max, int spanMs);
    // The burst in force.
    static int WindowBurst();
    static int WindowBurstSpanMs();

    enum class TRefusal { TooFast, TooMany };
    // The family this browser belongs to; it opened none yet and was opened by none: null.
    struct TFamily;
    const std::shared_ptr<TFamily>& Family() const { return FFamily; }

signals:
    void NavigationEnded();
    void LeaveAsked(TEmbeddedWB* sender);
    void Left();
    void ShowMessage(TEmbeddedWB* sender, const QString& text, const QString& caption);
    void TitleChange(TEmbeddedWB* sender, const QString& title);
    void ContextMenu(TEmbeddedWB* sender, QMenu* menu);
    // A window the page asked for was refused: its family opened too many too fast, or
    // holds too many. Told from the event loop.
    void WindowRefused(TEmbeddedWB* sender, TEmbeddedWB::TRefusal why);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class TWebPage;
    // The family, made when first needed.
    TFamily& OwnFamily();
    // Joins the family as one of its windows.
    void JoinFamily(const std::shared_ptr<TFamily>& family);
    void TellLeft();

    TProfiles& FProfiles;
    TNewWindow FNewWindow;
    std::shared_ptr<TFamily> FFamily;
    bool FFamilyWindow = false; // counted among its family's windows
    bool FLeaving = false;
    bool FLeft = false;
};
