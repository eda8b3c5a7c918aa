#pragma once
// TMainWindow: the main window. It owns the configuration store and the tab manager, and
// holds the menus, the tab strip with the home tab and its login panel, the status bar
// and the notification-area icon. Its widgets are its own; others reach them through the
// accessors below.

#include "app/window/loginpanel.h"
#include "app/window/websitemenu.h"
#include "platform/browser.h"

#include <QByteArray>
#include <QMainWindow>
#include <QString>
#include <memory>

class QAction;
class QMenu;
class QMenuBar;
class QTabWidget;
class QTimer;
class QWidget;
class TAttention;
class TConf;
class TManage;
class TProgram;
class TProgramState;
class TReopen;
class TStatusArea;
class TTabCommands;
class TTrayWiring;

class TMainWindow : public QMainWindow {
    Q_OBJECT
public:
    // program: what the window shares with its tabs and their browsers; it outlives them.
    explicit TMainWindow(TProgram& program, QWidget* parent = nullptr);
    ~TMainWindow() override;

    // Menu bar.
    QMenuBar* MainMenu() const { return FMainMenu; }
    QAction* SettingsAction() const { return FSettingsAction; } // "设置(&C)", on the bar itself
    TWebsiteMenu* WebsiteMenu() const { return FWebsiteMenu; }  // "网站(&S)"
    QMenu* HelpMenu() const { return FHelpMenu; }               // "帮助(&H)"
    QAction* GuideAction() const { return FGuideAction; }       // "使用说明"
    QAction* ForumAction() const { return FForumAction; }       // "用户交流"
    QAction* AboutAction() const { return FAboutAction; }       // "关于软件"

    // Tab strip and home tab with its login panel.
    QTabWidget* MainPageCtrl() const { return FMainPageCtrl; }
    QWidget* HomeTab() const { return FHomeTab; }
    TEmbeddedWB* HomeBrowser() const { return FHomeBrowser; }
    TLoginPanel* LoginPanel() const { return FLoginPanel; }

    // Status bar with its one panel, whose text is cut to the window, and the active tab's
    // load progress at its right.
    TStatusArea* StatusArea() const { return FStatusArea; }

    // Notification-area icon and its menu.
    TTrayWiring* TrayWiring() const { return FTrayWiring; }

    // Tab strip commands: the tab menu, the double press, F5.
    TTabCommands* TabCommands() const { return FTabCommands; }

    void FormCreate();
    void FormDestroy();
    void RefreshSettings();
    void ShowSettings();

    void SettingsClick();
    void SettingBtnClick();
    void ForumClick();
    void AboutClick();
    void QuitClick();

    // Home tab.
    void HomeTabResize();
    void HomeBrowserShowMessage(const QString& text);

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
    // A click on a page message's balloon: the window comes back with that tab active.
    void ShowBalloonTab(QObject* source);
    // Names every control for screen readers, and describes those whose label says too
    // little.
    void NameControls();
    void ApplyMenuAccelerators();
    void CreateTabStrip();
    // The login panel asked for a room: it is entered as the name given, with the password
    // typed or else the one stored for the name.
    void OpenPanelLogin(const QString& room, const QString& user, const QString& password);
    // A site of the website menu opens in a tab.
    void OpenWebsite(const QByteArray& address);
    // The window's place as the last run left it; the window kept within the screen it
    // opens on.
    void RestorePlace();
    void SavePlace();
    // A window larger than its screen's free area (a high scale, a large font, a small
    // screen) is cut to that area and moved onto it, its title bar on the screen.
    void FitToScreen();
    // Closes the window, and ends the program when quitting was asked for.
    void CloseWindow();
    // The closes have ended: a window waiting for its pages closes now.
    void PagesLeft();

    QMenuBar* FMainMenu;
    QAction* FSettingsAction;
    TWebsiteMenu* FWebsiteMenu;
    QMenu* FHelpMenu;
    QAction* FGuideAction;
    QAction* FForumAction;
    QAction* FAboutAction;
    QTabWidget* FMainPageCtrl;
    QWidget* FHomeTab;
    TEmbeddedWB* FHomeBrowser;
    TLoginPanel* FLoginPanel;
    TStatusArea* FStatusArea = nullptr;
    TTrayWiring* FTrayWiring = nullptr;
    TTabCommands* FTabCommands;

    TProgram& FProgram;
    QString FIniPath;
    std::unique_ptr<TConf> FConf;
    std::unique_ptr<TManage> FManage;
    // What the program remembers by itself, and the rooms it enters again at start.
    // Shared with the tabs, which keep their zoom in it and may outlive the window's body.
    std::shared_ptr<TProgramState> FState;
    // The tabs the user silenced, and "do not disturb"; kept in FState.
    std::unique_ptr<TAttention> FAttention;
    std::unique_ptr<TReopen> FReopen;
    // The window's place is kept a moment after it stops changing.
    QTimer* FPlaceTimer;
};
