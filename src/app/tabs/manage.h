#pragma once
// TManage: the tab manager. It makes room tabs and web tabs on the main window's tab
// strip, tears them down, and shows what their pages tell: a web tab's caption follows
// its title, a page's messages go to the notification-area icon, and a tab whose page
// showed something new in the background is marked until the user makes it active.
// It owns nothing: tabs belong to the tab strip, their browsers to their tab.
// The unread mark is the tab's text colour and a dot beside the caption, on the side away
// from the close button; the caption itself and the tab's icon stay as they are. A tab
// whose page went wrong in the background (a failed load, its process gone, a hang) gets
// the fault mark instead, a warning sign and a colour of its own in the same place, until
// the page is well again or the user makes the tab active. The window title and the
// notification-area icon's tool tip count the marked tabs, either mark: "Quorvex (2)".
// A tab the user silenced, or every tab while "do not disturb" is on, shows no balloon but
// is marked all the same; the tool tip then says "免打扰" on a line of its own. A tab's
// balloons leave the desktop once the user has the tab in front.

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTabWidget>
#include <QUrl>
#include <QWebEngineProfile>
#include <memory>

#include "app/tabs/tab.h"
#include "platform/browser.h"
#include "platform/tray.h"

class QWebEngineNotification;
class TAttention;
class TEmbeddedWB;
class TProgram;
class TProgramState;

class TManage : public QObject {
    Q_OBJECT
public:
    // The window's title and the icon's tool tip as they are now are the unmarked ones. The
    // tabs' pages live in the program's profiles.
    TManage(TProgram& program, QTabWidget* pageControl, TCoolTrayIcon* tray,
            QObject* parent = nullptr);

    // Where the tabs made from now on keep the zoom of their pages; none: nowhere.
    void SetProgramState(const std::shared_ptr<TProgramState>& state) { FState = state; }

    // The room or web tab at that index of the strip, or that page; nullptr for any other
    // page (the home tab).
    TTab* Tab(int index) const;
    TTab* Tab(QWidget* page) const;

    // An active tab of that kind, appended to the strip with its picture.
    TTab* NewPage(TTabKind kind, const std::optional<TLogin>& login = std::nullopt);
    void OpenRoom(const QByteArray& roomName, const QByteArray& roomUrl, const QByteArray& userName,
                  const QByteArray& password);
    // The new web tab's browser, its page on its way. profile: the one its page lives in;
    // nullptr for the shared profile.
    TEmbeddedWB* OpenUrl(const QByteArray& url, QWebEngineProfile* profile = nullptr);
    // Tears the tab down and removes it; a tab that is already being closed, a page that is
    // no tab of this strip's (the home tab) or nullptr is left alone. Returns at once: the
    // page is left first (its room sees it go), and the tab goes once it has been, or once
    // CloseBoundMs have passed. When it goes while it is the active tab, the tab that
    // followed it becomes active, or the home tab when it was the rightmost; a tab closed
    // in the background leaves the active tab as it is.
    void ClosePage(QWidget* tab);
    // Closes the tabs as ClosePage closes each, in the order given; the tab that followed
    // the last to go becomes active (the home tab after the rightmost), whichever was active
    // before. Every page is left at once, and the tabs go together once all have been. The
    // same tabs are left alone.
    void ClosePages(const QList<QWidget*>& tabs);
    void RefreshPage(QWidget* tab);

    // Browser events.
    TEmbeddedWB* DoNewWindow2(TEmbeddedWB* sender);
    // A message raised by the page of a tab, as a balloon that names the tab's room (or
    // site) and that, clicked, leads back to the tab. False when none went out (the tab or
    // the program is silenced, or there is no icon).
    bool ShowPageMessage(QWidget* tab, const QString& text);
    // What silences the tabs' balloons; nullptr (the start) silences none.
    void SetAttention(TAttention* attention);
    // Whether the tab's balloons are silenced by the user, and the user's choice; a tab
    // that is no room or web tab of the strip is never silenced.
    bool IsMuted(QWidget* tab) const;
    void SetMuted(QWidget* tab, bool muted);
    // The user clicked a balloon of the tab: a web notification behind it hears of it.
    void BalloonClicked(QObject* source);
    // Who raised a tab's messages: a room tab's room name, a web tab's site (host and
    // port of its page, the caption when the page has none); code page 936.
    QByteArray MessageSource(QWidget* tab) const;

    // True while ClosePage or ClosePages is tearing the tab down.
    bool IsClosing(QWidget* tab) const;
    // True while any close waits for its pages; ClosesEnded tells when none does.
    bool ClosesPending() const { return !FCloses.isEmpty(); }
    // How long a close waits for its pages to be left. A page whose process hangs (an
    // endless script) never is, and must not hold the close. Tests shorten it.
    static int CloseBoundMs();
    static void SetCloseBoundMs(int ms);

    // Opens the tab closed last once more, as it was opened: a room tab logs in again with
    // the same login, a web tab goes to the address it showed last, in the profile its page
    // lived in while that is still open (else the shared one). The last MaxClosed closed
    // tabs are kept, in memory only. False when none is left.
    bool ReopenClosed();
    static constexpr int MaxClosed = 10;

    // Marks the tab unless it is active, is no room or web tab, or is not on the strip.
    void MarkUnread(QWidget* tab);
    // How many tabs are marked unread.
    int UnreadCount() const;
    static QColor UnreadColor();
    // The dot's object name, for whoever looks for it.
    static QString UnreadDotName();
    // Gives the tab the fault mark, on the same terms as MarkUnread, while its page is in
    // trouble.
    void MarkFault(QWidget* tab);
    // How many tabs carry either mark: the count the title shows.
    int MarkedCount() const;
    static QColor FaultColor();
    // The fault sign's object name.
    static QString FaultMarkName();

signals:
    // A page of a tab refused a new window: its family of windows had too many.
    void WindowRefused(TEmbeddedWB::TRefusal why);

signals:
    // The last close that was waiting has ended: its tabs have gone.
    void ClosesEnded();
    // MarkedCount has changed to count.
    void MarkedCountChanged(int count);

private:
    class TClose;
    void StartClose(const QList<QWidget*>& pages, bool one);
    void PageLeft(TClose* close, QObject* browser);
    void EndClose(TClose* close);
    void SetUpBrowser(TEmbeddedWB* browser, TTab* tab);
    void SetCaption(QWidget* tab, const QString& caption);
    // A web tab's caption: the title cut to 20 bytes of code page 936.
    void SetTitle(TTab* tab, const QString& title);
    // The tab's busy mark while its page loads, its picture otherwise.
    void SetLoadMark(TTab* tab);
    // A web notification shown by a page of the profile, from origin: a message of the
    // room tab it belongs to, marking that tab.
    void ShowNotification(QWebEngineProfile* profile, const QUrl& origin, const QString& text,
                          std::unique_ptr<QWebEngineNotification> notification);
    // The key the tab is silenced by; empty for none.
    QString MuteKey(QWidget* tab) const;
    // The web notification the tab's balloon stands for, if any, has ended: the page
    // hears of it.
    void EndNote(QObject* tab);
    void ShowMarks(TTab* tab);
    // Tells screen readers the tab's name and state anew.
    void ShowAccessibleName(TTab* tab);
    void ShowUnreadCount();
    // The same from the event loop, once however many ask before it comes: a close of many
    // tabs shows the count once, not once for each tab that goes.
    void ShowUnreadCountSoon();

    TProgram& FProgram;
    QPointer<QTabWidget> FPageControl;
    QPointer<TCoolTrayIcon> FTray;
    QPointer<TAttention> FAttention;
    // The web notification each tab's balloon stands for, while it shows.
    QHash<QObject*, QPointer<QWebEngineNotification>> FNotes;
    std::shared_ptr<TProgramState> FState;
    QString FTitle;
    QString FHint;
    int FMarkedCount = 0; // as last told
    bool FCountDue = false; // ShowUnreadCountSoon has asked and the loop has not come yet
    QList<TClose*> FCloses; // the closes waiting for their pages, oldest first

    struct TClosed {
        std::optional<TLogin> Login;
        QUrl Url;
        QPointer<QWebEngineProfile> Profile;
    };
    void RememberClosed(const TTab* tab);
    QList<TClosed> FClosed; // the last closed at the end
};
