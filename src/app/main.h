#pragma once
// TForm1: the main window. It owns the configuration store, the tab manager and the
// website menu's expression, and holds the menus, the tab strip with the home tab and
// its login panel, the status bar and the notification-area icon.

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
class QRegularExpression;
class QStatusBar;
class QTabWidget;
class QTimer;
class QWidget;
class TCoolTrayIcon;
class TConf;
class TElidedLabel;
class TEmbeddedWB;
class TLoadMeter;
class TManage;

// The website menu's expression; made by FormCreate, freed by FormDestroy.
extern QRegularExpression* WebsiteRegExpr;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Menu bar.
    QMenuBar* MainMenu;
    QAction* N1;        // "设置(&C)", a command on the bar itself
    QMenu* WebsiteMenu; // "网站(&S)"
    QAction* N10;       // placeholders under WebsiteMenu, gone after the first build
    QAction* N11;
    QAction* N12;
    QAction* ab1;
    QMenu* N6;    // "帮助(&H)"
    QAction* N3;  // "使用说明"
    QAction* N15; // "用户交流"
    QAction* N14; // "关于软件"

    // Tab strip and home tab.
    QTabWidget* MainPageCtrl;
    QWidget* TabSheet1;
    TEmbeddedWB* web;
    QFrame* LoginFormPanel;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QComboBox* RoomList;
    QComboBox* NameList;
    QLineEdit* Pass;
    QPushButton* LoginBtn;
    QPushButton* settingBtn;

    // Status bar with its one panel, whose text is cut to the window, and the
    // active tab's load progress at its right.
    QStatusBar* StatusBar1;
    TElidedLabel* StatusPanel;
    TLoadMeter* LoadMeter;

    // Notification-area icon and its menu.
    TCoolTrayIcon* Tray;
    QMenu* TrayPopupMenu1;
    QAction* N2;    // "显示窗口(&S)"
    QAction* about; // "关于软件(&A)"
    QAction* N5;    // separator
    QAction* N4;    // "退出(&X)"

    void FormCreate();
    void FormDestroy();
    void RefreshSettings();
    void setForm();

    void N1Click();
    void settingBtnClick();
    void N15Click();
    void aboutClick();
    void N2Click();
    void TrayDblClick();
    // A click on a page message's balloon: the window comes back with that tab active.
    void TrayBalloonClick(QObject* source);
    void N4Click();
    void StatusBar1Click();

    // Home tab.
    void TabSheet1Resize();
    void LoginBtnClick();
    void webShowMessage(const QString& text);

    // Website menu.
    void LoadChatWebSite();
    void WebSiteItemOnclick(QAction* sender);

    // Tab strip commands (main_tabs.cpp).
    QTimer* Timer1; // the double-press timer: 200 ms, stopped at start
    QMenu* TabPopupMenu;
    QAction* N7;  // "关闭"
    QAction* N16; // "关闭其它"
    QAction* N9;  // "关闭所有"
    QAction* N17; // separator
    QAction* N8;  // "刷新"

    // The application's hook: sees every event of the program before its receiver does;
    // setting handled stops it there.
    void MsgHandler(QObject* receiver, QEvent* msg, bool& handled);
    // Presses and releases on the tab strip's own area, in its coordinates.
    void MainPageCtrlMouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                               int x, int y);
    void MainPageCtrlMouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                             int x, int y);
    void Timer1Timer();
    void N7Click();
    void N16Click();
    void N9Click();
    void N8Click();

    // The "about" balloon's title and text, in code page 936.
    static QByteArray AboutTitle();
    static QByteArray AboutText();

    TConf* Conf() const { return FConf.get(); }
    TManage* Manage() const { return FManage.get(); }

protected:
    void changeEvent(QEvent* event) override;
    // Quitting leaves the pages of the open tabs as "关闭所有" does, so that every room
    // sees its page left.
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateMenus();
    void CreatePages();
    void CreateStatusBar();
    void CreateTray();
    void ApplyMenuAccelerators();
    void CreateTabStrip();
    void InstallMsgHandler();
    void ShowWebsiteList(bool list);
    // Opens the profile of the login the panel shows (a stored user in a room with an
    // address), so that "登 录" finds it open; FExpectTimer calls it once the panel settles.
    void ExpectLogin();

    QString FIniPath;
    std::unique_ptr<TConf> FConf;
    std::unique_ptr<TManage> FManage;
    QObject* FMsgHook = nullptr;
    // Where the press that armed Timer1 landed: a tab (it may have gone since), or the
    // empty part of the tab row.
    QPointer<QWidget> FArmedTab;
    bool FArmedOnRow = false;
    // The tab a middle press came down on; a release over the same tab closes it.
    QPointer<QWidget> FMiddlePressed;
    // "网站(&S)" as a plain command, standing in for WebsiteMenu while it has no items.
    QAction* FWebsiteEntry;
    QTimer* FExpectTimer;
};
