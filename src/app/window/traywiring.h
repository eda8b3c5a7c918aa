#pragma once
// TTrayWiring: the main window's notification-area icon with its menu ("显示窗口(&S)",
// "关于软件(&A)", "免打扰(&M)", "退出(&X)"), the program-wide "do not disturb" choices, and
// the count of tabs with news on the icon and the docks' launcher. What the user asks for
// there it tells with signals, for the window to answer.

#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QWidget;
class TAttention;
class TCoolTrayIcon;
class TLauncherEntry;

class TTrayWiring : public QObject {
    Q_OBJECT
public:
    // window: the window the icon stands for; the menu is a child of it.
    explicit TTrayWiring(QWidget* window);

    TCoolTrayIcon* Tray() const { return FTray; }
    QMenu* Menu() const { return FMenu; }
    QAction* ShowWindowAction() const { return FShowWindowAction; } // "显示窗口(&S)"
    QAction* AboutAction() const { return FAboutAction; }           // "关于软件(&A)"
    QAction* QuitAction() const { return FQuitAction; }             // "退出(&X)"
    // "免打扰(&M)" for the whole program, with its choices "开启", "1 小时", "直到明天" and
    // "关闭", the one in force checked.
    QMenu* QuietMenu() const { return FQuietMenu; }
    QAction* QuietOnAction() const { return FQuietOnAction; }
    QAction* QuietHourAction() const { return FQuietHourAction; }
    QAction* QuietTomorrowAction() const { return FQuietTomorrowAction; }
    QAction* QuietOffAction() const { return FQuietOffAction; }

    // Where the quiet choices go and are read from; until it is set they do nothing.
    void SetAttention(TAttention* attention);

    // Brings the window back from the tray or a minimise: restored, shown, in front.
    void ShowWindow();
    // The count of tabs with news on the icon and the docks' launcher, which calls for
    // attention while the window is not the active one.
    void ShowNews(int count);

signals:
    // "显示窗口(&S)" or a double click on the icon.
    void ShowWindowAsked();
    // A click on a page message's balloon: the window is to come back with the tab of
    // source active (source is nullptr, or no tab any more, when it has gone since).
    void ShowTabAsked(QObject* source);
    void AboutAsked();
    void QuitAsked();

private:
    void CreateQuietMenu();
    void ShowWindowClick();
    void TrayDblClick();
    void TrayBalloonClick(QObject* source);

    QWidget* FWindow;
    QPointer<TAttention> FAttention;
    TCoolTrayIcon* FTray;
    TLauncherEntry* FLauncher;
    QMenu* FMenu;
    QAction* FShowWindowAction;
    QAction* FAboutAction;
    QAction* FQuitAction;
    QMenu* FQuietMenu;
    QAction* FQuietOnAction;
    QAction* FQuietHourAction;
    QAction* FQuietTomorrowAction;
    QAction* FQuietOffAction;
};
