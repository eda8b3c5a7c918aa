#pragma once
// TCoolTrayIcon: the notification-area icon over QSystemTrayIcon, with its menu,
// double-click, minimise-to-tray and balloon hints. Where no tray host exists, a balloon
// goes to the desktop's notification service when the session bus has one, and only
// otherwise to a small in-program popup; minimise-to-tray then falls back to a normal
// minimise (a hidden window with no icon could never be brought back).

#include "platform/balloon.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

class QMenu;
class QSystemTrayIcon;
class QWidget;
class TBalloonPopup;
class TDesktopNotifier;

class TCoolTrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TCoolTrayIcon(QWidget* mainForm);
    ~TCoolTrayIcon() override;

    // The tool tip; at most 127 code-page-936 bytes of it are kept.
    void SetHint(const QString& hint);
    QString Hint() const;
    // The icon as given; the one shown carries the badge on top of it.
    void SetIcon(const QIcon& icon);
    QIcon Icon() const;
    // The number of tabs with news, drawn on the icon as a badge (none at 0).
    void SetBadgeCount(int count);
    int BadgeCount() const { return FBadgeCount; }
    // The icon as the notification area gets it.
    QIcon ShownIcon() const;
    void SetPopupMenu(QMenu* menu);
    QMenu* PopupMenu() const;
    void SetIconVisible(bool visible);
    bool IconVisible() const;

    // Minimise-to-tray acts only while it is on.
    bool MinimizeToTray = true;

    // Takes down any balloon showing, then shows this one: title cut to 63 and text to
    // 255 code-page-936 bytes, the text's lines ended as Balloon::Lines ends them; seconds is
    // the display time. A balloon given a source (the tab whose page raised it, say) can be
    // clicked: BalloonClicked reports it.
    void ShowBalloonHint(const QString& title, const QString& text, TBalloonIcon icon, int seconds,
                         QObject* source = nullptr);
    // Takes the balloons of the source off the desktop (its tab has been seen, say).
    void WithdrawBalloons(QObject* source);
    // The last balloon, as shown (after the cuts, its lines ended by LF).
    QString BalloonTitle() const { return FBalloonTitle; }
    QString BalloonText() const { return FBalloonText; }
    TBalloonIcon BalloonIcon() const { return FBalloonIcon; }
    int BalloonMilliseconds() const { return FBalloonMilliseconds; }
    // The in-program popup that stands in for the balloon where no tray host exists
    // (nullptr until one was needed). Its labels are named "BalloonTitle", "BalloonText"
    // and "BalloonIcon"; it closes by itself when its time is up.
    QWidget* BalloonPopup() const;

    // Restore, make visible, bring to the front.
    void ShowMainForm();
    // The main window calls this from its changeEvent when it has been minimised; true
    // when it went to the tray (the window is then hidden right after the event).
    bool HandleMinimize();

    // The double-click on the icon: DoubleClicked, then the menu's default item if any.
    void DblClick();

signals:
    void DoubleClicked();
    // The main window is going to the tray; it is hidden right after.
    void MinimizingToTray();
    // The user clicked the balloon showing, wherever it was shown (the icon's balloon,
    // the desktop's notification, the popup), and it had a source: that source, or
    // nullptr when it has gone since.
    void BalloonClicked(QObject* source);
    // The user asked, on the desktop's notification, to silence its source.
    void BalloonMuteAsked(QObject* source);
    // The desktop's notification of the source went away by the user's or its time's doing.
    void BalloonClosed(QObject* source);

private:
    void ShowPopup();
    void BalloonClick();

    QPointer<QWidget> FMainForm;
    QSystemTrayIcon* FTrayIcon;
    QIcon FIcon;
    int FBadgeCount = 0;
    QPointer<QMenu> FPopupMenu;
    QPointer<TBalloonPopup> FPopup;
    TDesktopNotifier* FNotifier = nullptr;
    bool FBalloonClickable = false;
    QPointer<QObject> FBalloonSource;
    QString FBalloonTitle;
    QString FBalloonText;
    TBalloonIcon FBalloonIcon = TBalloonIcon::None;
    int FBalloonMilliseconds = 0;
};
