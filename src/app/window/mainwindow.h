#pragma once
// TMainWindow: the main window. It owns the configuration store and the tab manager, and
// holds the menus, the tab strip with the home tab and its login panel, the status bar
// and the notification-area icon. Its widgets are its own; others reach them through the
// accessors below.

#include "platform/browser.h"

#include <QByteArray>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <memory>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTimer;
class QWidget;
class TAttention;
class TCoolTrayIcon;
class TConf;
class TElidedLabel;
class TLauncherEntry;
class TLoadMeter;
class TManage;
class TProgram;
class TProgramState;
class TReopen;

class TMainWindow : public QMainWindow {
    Q_OBJECT
public:
    // program: what the window shares with its tabs and their browsers; it outlives them.
    explicit TMainWindow(TProgram& program, QWidget* parent = nullptr);
    ~TMainWindow() override;

    // Menu bar.
    QMenuBar* MainMenu() const { return FMainMenu; }
    QAction* SettingsAction() const { return FSettingsAction; } // "设置(&C)", on the bar itself
    QMenu* WebsiteMenu() const { return FWebsiteMenu; }         // "网站(&S)"
    QMenu* HelpMenu() const { return FHelpMenu; }               // "帮助(&H)"
    QAction* GuideAction() const { return FGuideAction; }       // "使用说明"
    QAction* ForumAction() const { return FForumAction; }       // "用户交流"
    QAction* AboutAction() const { return FAboutAction; }       // "关于软件"

    // Tab strip and home tab with its login panel.
    QTabWidget* MainPageCtrl() const { return FMainPageCtrl; }
    QWidget* HomeTab() const { return FHomeTab; }
    TEmbeddedWB* HomeBrowser() const { return FHomeBrowser; }
    QFrame* LoginFormPanel() const { return FLoginFormPanel; }
    QLabel* RoomLabel() const { return FRoomLabel; } // "聊天室："
    QLabel* NameLabel() const { return FNameLabel; } // "用户名："
    QLabel* PassLabel() const { return FPassLabel; } // "密  码："
    QComboBox* RoomList() const { return FRoomList; }
    QComboBox* NameList() const { return FNameList; }
    QLineEdit* Pass() const { return FPass; }
    QPushButton* LoginBtn() const { return FLoginBtn; }
    QPushButton* SettingBtn() const { return FSettingBtn; }

    // Status bar with its one panel, whose text is cut to the window, and the active tab's
    // load progress at its right.
    QStatusBar* StatusBar() const { return FStatusBar; }
    TElidedLabel* StatusPanel() const { return FStatusPanel; }
    TLoadMeter* LoadMeter() const { return FLoadMeter; }

    // Notification-area icon and its menu.
    TCoolTrayIcon* Tray() const { return FTray; }
    QMenu* TrayMenu() const { return FTrayMenu; }
    QAction* ShowWindowAction() const { return FShowWindowAction; } // "显示窗口(&S)"
    QAction* TrayAboutAction() const { return FTrayAboutAction; }   // "关于软件(&A)"
    QAction* TraySeparator() const { return FTraySeparator; }
    QAction* QuitAction() const { return FQuitAction; } // "退出(&X)"
    // "免打扰(&M)" for the whole program, with its choices "开启", "1 小时", "直到明天" and
    // "关闭", the one in force checked.
    QMenu* QuietMenu() const { return FQuietMenu; }
    QAction* QuietOnAction() const { return FQuietOnAction; }
    QAction* QuietHourAction() const { return FQuietHourAction; }
    QAction* QuietTomorrowAction() const { return FQuietTomorrowAction; }
    QAction* QuietOffAction() const { return FQuietOffAction; }

    // Tab strip commands (main_tabs.cpp).
    QTimer* DoublePressTimer() const { return FDoublePressTimer; } // 200 ms, stopped at start
    QMenu* TabMenu() const { return FTabMenu; }
    QAction* CloseAction() const { return FCloseAction; }             // "关闭"
    QAction* CloseOthersAction() const { return FCloseOthersAction; } // "关闭其它"
    QAction* CloseAllAction() const { return FCloseAllAction; }       // "关闭所有"
    QAction* TabMenuSeparator() const { return FTabMenuSeparator; }
    QAction* RefreshAction() const { return FRefreshAction; } // "刷新"
    QAction* MuteAction() const { return FMuteAction; } // "免打扰(&M)", checked while muted

    void FormCreate();
    void FormDestroy();
    void RefreshSettings();
    void ShowSettings();

    void SettingsClick();
    void SettingBtnClick();
    void ForumClick();
    void AboutClick();
    void ShowWindowClick();
    void TrayDblClick();
    // A click on a page message's balloon: the window comes back with that tab active.
    void TrayBalloonClick(QObject* source);
    void QuitClick();
    // A click on the status panel, the bar's one link.
    void StatusBarClick();

    // Home tab.
    void HomeTabResize();
    void LoginBtnClick();
    void HomeBrowserShowMessage(const QString& text);
    // A page's new window was refused: the status bar says why for a while.
    void ShowWindowRefused(TEmbeddedWB::TRefusal why);
    // How long the status bar says so.
    static constexpr int RefusalShownMs = 10000;

    // Website menu.
    void LoadChatWebSite();
    void WebSiteItemOnclick(QAction* sender);

    // The application's hook: sees every event of the program before its receiver does;
    // setting handled stops it there.
    void MsgHandler(QObject* receiver, QEvent* msg, bool& handled);
    // Presses and releases on the tab strip's own area, in its coordinates.
    void MainPageCtrlMouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                               int x, int y);
    void MainPageCtrlMouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                             int x, int y);
    void DoublePressTimeout();
    void CloseClick();
    void CloseOthersClick();
    void CloseAllClick();
    void RefreshClick();

    // The "about" balloon's title and text, its lines ended by CR.
    static QString AboutTitle();
    static QString AboutText();

    TConf* Conf() const { return FConf.get(); }
    TManage* Manage() const { return FManage.get(); }
    TAttention* Attention() const { return FAttention.get(); }

protected:
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Quitting leaves the pages of the open tabs as "关闭所有" does, so that every room
    // sees its page left, and closes the window once they have been. With downloads running
    // it asks first.
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateMenus();
    void CreatePages();
    void CreateStatusBar();
    void CreateTray();
    // Names every control for screen readers, and describes those whose label says too
    // little.
    void NameControls();
    void CreateQuietMenu();
    void ApplyMenuAccelerators();
    void CreateTabStrip();
    void InstallMsgHandler();
    void ShowWebsiteList(bool list);
    // Opens the profile of the login the panel shows (a stored user in a room with an
    // address), so that "登 录" finds it open; FExpectTimer calls it once the panel settles.
    void ExpectLogin();
    // The window's place and the panel's pick as the last run left them; the window kept
    // within the screen it opens on.
    void RestorePlace();
    void RestorePanelPick();
    void SavePlace();
    void SavePanelPick();
    // A window larger than its screen's free area (a high scale, a large font, a small
    // screen) is cut to that area and moved onto it, its title bar on the screen.
    void FitToScreen();
    // Closes the window, and ends the program when quitting was asked for.
    void CloseWindow();
    // The closes have ended: a window waiting for its pages closes now.
    void PagesLeft();
    // The count of tabs with news on the icon and the docks' launcher, which calls for
    // attention while the window is not the active one.
    void ShowNews();

    QMenuBar* FMainMenu;
    QAction* FSettingsAction;
    QMenu* FWebsiteMenu;
    QMenu* FHelpMenu;
    QAction* FGuideAction;
    QAction* FForumAction;
    QAction* FAboutAction;
    QTabWidget* FMainPageCtrl;
    QWidget* FHomeTab;
    TEmbeddedWB* FHomeBrowser;
    QFrame* FLoginFormPanel;
    QLabel* FRoomLabel;
    QLabel* FNameLabel;
    QLabel* FPassLabel;
    QComboBox* FRoomList;
    QComboBox* FNameList;
    QLineEdit* FPass;
    QPushButton* FLoginBtn;
    QPushButton* FSettingBtn;
    QStatusBar* FStatusBar;
    TElidedLabel* FStatusPanel;
    TLoadMeter* FLoadMeter;
    TCoolTrayIcon* FTray;
    TLauncherEntry* FLauncher;
    QMenu* FTrayMenu;
    QAction* FShowWindowAction;
    QAction* FTrayAboutAction;
    QAction* FTraySeparator;
    QAction* FQuitAction;
    QMenu* FQuietMenu;
    QAction* FQuietOnAction;
    QAction* FQuietHourAction;
    QAction* FQuietTomorrowAction;
    QAction* FQuietOffAction;
    QTimer* FDoublePressTimer;
    QMenu* FTabMenu;
    QAction* FCloseAction;
    QAction* FCloseOthersAction;
    QAction* FCloseAllAction;
    QAction* FTabMenuSeparator;
    QAction* FRefreshAction;
    QAction* FMuteAction;

    TProgram& FProgram;
    QString FIniPath;
    std::unique_ptr<TConf> FConf;
    std::unique_ptr<TManage> FManage;
    QObject* FMsgHook = nullptr;
    // Where the press that armed the double-press timer landed: a tab (it may have gone
    // since), or the empty part of the tab row.
    QPointer<QWidget> FArmedTab;
    bool FArmedOnRow = false;
    // The tab a middle press came down on; a release over the same tab closes it.
    QPointer<QWidget> FMiddlePressed;
    // "网站(&S)" as a plain command, standing in for the website menu while it has no items.
    QAction* FWebsiteEntry;
    QTimer* FExpectTimer;
    // What the program remembers by itself, and the rooms it enters again at start.
    // Shared with the tabs, which keep their zoom in it and may outlive the window's body.
    std::shared_ptr<TProgramState> FState;
    // The tabs the user silenced, and "do not disturb"; kept in FState.
    std::unique_ptr<TAttention> FAttention;
    std::unique_ptr<TReopen> FReopen;
    // The window's place is kept a moment after it stops changing.
    QTimer* FPlaceTimer;
};
