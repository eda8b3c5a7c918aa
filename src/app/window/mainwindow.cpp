#include "app/window/mainwindow.h"

#include "app/program.h"
#include "app/settings/entrytext.h"
#include "app/settings/setting.h"
#include "app/tabs/attention.h"
#include "app/tabs/manage.h"
#include "app/window/homepage.h"
#include "app/window/loadmeter.h"
#include "app/window/maker.h"
#include "app/window/reopen.h"
#include "core/conf.h"
#include "core/cp936.h"
#include "core/errors.h"
#include "core/iniencoding.h"
#include "core/paths.h"
#include "core/programstate.h"
#include "platform/browser.h"
#include "platform/dialogs.h"
#include "platform/downloads.h"
#include "platform/elidedlabel.h"
#include "platform/launcherentry.h"
#include "platform/menuaccel.h"
#include "platform/profiles.h"
#include "platform/rowheight.h"
#include "platform/tray.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <exception>
#include <functional>

namespace {

constexpr int ClientWidth = 892;
constexpr int ClientHeight = 616;
constexpr int TabHeight = 24;
// Wider captions are elided; the whole caption is in the tab's tool tip.
constexpr int MaxTabWidth = 200;
// Tabs give up width to make room for more, down to this much, before the row scrolls.
constexpr int MinTabWidth = 120;
constexpr int StatusBarHeight = 23;
constexpr int ListItemHeight = 12;
// How long the login panel stays as it is before its login is opened ahead of the press;
// at start, long enough for the window and its home page to come up first.
constexpr int ExpectDelayMs = 300;
constexpr int StartExpectDelayMs = 2000;
// How long the window's place must stay as it is before it is kept.
constexpr int PlaceSaveDelayMs = 1000;

// R(n / 2): the nearest whole number, a half going to the even neighbour.
int HalfToEven(int n)
{
    const int floor = n >= 0 ? n / 2 : -((-n + 1) / 2);
    const bool half = (n % 2) != 0;
    return half && (floor % 2 != 0) ? floor + 1 : floor;
}

// Runs a handler on one kind of event of one object, leaving the event to go on.
class TEventHook : public QObject {
public:
    TEventHook(QObject* target, QEvent::Type type, std::function<void(QEvent*)> handler)
        : QObject(target)
        , FType(type)
        , FHandler(std::move(handler))
    {
        target->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == FType)
            FHandler(event);
        return false;
    }

private:
    QEvent::Type FType;
    std::function<void(QEvent*)> FHandler;
};

class TTabBar : public QTabBar {
protected:
    QSize tabSizeHint(int index) const override
    {
        QSize size = QTabBar::tabSizeHint(index);
        size.setHeight(TabHeight);
        size.setWidth(qMin(size.width(), MaxTabWidth));
        return size;
    }
    // However many tabs there are, the home tab keeps its whole caption and every other
    // tab a few characters of its own.
    QSize minimumTabSizeHint(int index) const override
    {
        const QSize whole = tabSizeHint(index);
        if (index == 0)
            return whole;
        QSize size = QTabBar::minimumTabSizeHint(index);
        size.setWidth(qMin(whole.width(), qMax(size.width(), MinTabWidth)));
        return size;
    }
};

// Return or Enter (of the keypad too), without other modifiers, on the widgets it watches
// runs its handler and goes no further; a held key runs it once, not once per repeat.
class TEnterHook : public QObject {
public:
    TEnterHook(QObject* parent, std::function<void()> handler)
        : QObject(parent)
        , FHandler(std::move(handler))
    {
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        if (!key->isAutoRepeat())
            FHandler();
        return true;
    }

private:
    std::function<void()> FHandler;
};

// A button that shows its focus however the user gave it and whatever the style: some
// styles draw focus only after a Tab, and the login panel is meant for the keyboard too.
class TFocusButton : public QPushButton {
public:
    TFocusButton(const QString& text, QWidget* parent)
        : QPushButton(text, parent)
    {
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPushButton::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter painter(this);
        QPen pen(palette().color(QPalette::Highlight), 1, Qt::DotLine);
        painter.setPen(pen);
        painter.drawRect(rect().adjusted(3, 3, -4, -4));
    }
};

class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* parent)
        : QTabWidget(parent)
    {
        setTabBar(new TTabBar);
    }

signals:
    // A tab came or went.
    void TabsChanged();

protected:
    void tabInserted(int index) override
    {
        QTabWidget::tabInserted(index);
        emit TabsChanged();
    }
    void tabRemoved(int index) override
    {
        QTabWidget::tabRemoved(index);
        emit TabsChanged();
    }
};

} // namespace

TMainWindow::TMainWindow(TProgram& program, QWidget* parent)
    : QMainWindow(parent)
    , FProgram(program)
{
    setWindowTitle(QStringLiteral("Quorvex"));
    // Before anything can move or size the window.
    FPlaceTimer = new QTimer(this);
    FPlaceTimer->setSingleShot(true);
    connect(FPlaceTimer, &QTimer::timeout, this, &TMainWindow::SavePlace);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);

    CreateMenus();
    CreatePages();
    CreateTabStrip();
    CreateStatusBar();
    CreateTray();
    NameControls();

    // The client area is what lies below the menu bar.
    resize(ClientWidth, ClientHeight + FMainMenu->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                        screen->availableGeometry()));
    FState = std::make_shared<TProgramState>();
    FAttention = std::make_unique<TAttention>(FState.get());
    RestorePlace();

    FormCreate();
    // The picture has been written by now, so the page finds it when it is drawn.
    HomePage::Load(FHomeBrowser);
}

TMainWindow::~TMainWindow()
{
    // The application's hook and the browsers outlive this body; none may call back into
    // a window half gone.
    delete FMsgHook;
    FMsgHook = nullptr;
    // The tabs going with the window are no closes of the user's.
    FReopen.reset();
    disconnect(FHomeBrowser, nullptr, this, nullptr);
    FHomeBrowser->SetNewWindow(nullptr);
    FormDestroy();
    // Whatever the window's close waited for ends with it.
    FProgram.Quit() = TQuit();
}

void TMainWindow::CreateMenus()
{
    FMainMenu = menuBar();
    FSettingsAction = FMainMenu->addAction(QStringLiteral("设置(&C)"));
    connect(FSettingsAction, &QAction::triggered, this, &TMainWindow::SettingsClick);

    FWebsiteMenu = FMainMenu->addMenu(QStringLiteral("网站(&S)"));
    // Stand-ins until the first list is read from the store.
    for (const QString& site : {QStringLiteral("学聊"), QStringLiteral("网聊"),
                                QStringLiteral("情感聊"), QStringLiteral("ab聊")})
        FWebsiteMenu->addAction(site);
    FWebsiteEntry = new QAction(FWebsiteMenu->title(), this);

    FHelpMenu = FMainMenu->addMenu(QStringLiteral("帮助(&H)"));
    FGuideAction = FHelpMenu->addAction(QStringLiteral("使用说明"));
    FForumAction = FHelpMenu->addAction(QStringLiteral("用户交流"));
    FAboutAction = FHelpMenu->addAction(QStringLiteral("关于软件"));
    connect(FGuideAction, &QAction::triggered, this, &TMainWindow::ForumClick);
    connect(FForumAction, &QAction::triggered, this, &TMainWindow::ForumClick);
    connect(FAboutAction, &QAction::triggered, this, &TMainWindow::AboutClick);

    FTrayMenu = new QMenu(this);
    FShowWindowAction = FTrayMenu->addAction(QStringLiteral("显示窗口(&S)"));
    FTrayAboutAction = FTrayMenu->addAction(QStringLiteral("关于软件(&A)"));
    CreateQuietMenu();
    FTraySeparator = FTrayMenu->addSeparator();
    FQuitAction = FTrayMenu->addAction(QStringLiteral("退出(&X)"));
    connect(FShowWindowAction, &QAction::triggered, this, &TMainWindow::ShowWindowClick);
    connect(FTrayAboutAction, &QAction::triggered, this, &TMainWindow::AboutClick);
    connect(FQuitAction, &QAction::triggered, this, &TMainWindow::QuitClick);

    ApplyMenuAccelerators();
}

void TMainWindow::CreateQuietMenu()
{
    FQuietMenu = FTrayMenu->addMenu(QStringLiteral("免打扰(&M)"));
    FQuietOnAction = FQuietMenu->addAction(QStringLiteral("开启"));
    FQuietHourAction = FQuietMenu->addAction(QStringLiteral("1 小时"));
    FQuietTomorrowAction = FQuietMenu->addAction(QStringLiteral("直到明天"));
    FQuietOffAction = FQuietMenu->addAction(QStringLiteral("关闭"));
    auto* group = new QActionGroup(FQuietMenu);
    const std::pair<QAction*, TAttention::TKind> choices[] = {
        {FQuietOnAction, TAttention::TKind::On},
        {FQuietHourAction, TAttention::TKind::Hour},
        {FQuietTomorrowAction, TAttention::TKind::Tomorrow},
        {FQuietOffAction, TAttention::TKind::Off}};
    for (const auto& [action, kind] : choices) {
        action->setCheckable(true);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, kind = kind] {
            if (FAttention)
                FAttention->SetQuiet(kind);
        });
    }
    // What is in force now: a timed one may have ended since the menu was last open.
    connect(FQuietMenu, &QMenu::aboutToShow, this, [this, choices] {
        const TAttention::TKind now =
            FAttention && FAttention->IsQuiet() ? FAttention->QuietKind() : TAttention::TKind::Off;
        for (const auto& [action, kind] : choices)
            action->setChecked(kind == now);
    });
}

void TMainWindow::ApplyMenuAccelerators()
{
    // Every menu gives its items accelerators of their own: the bar now, each list each
    // time it opens.
    InstallAutoHotkeys(FMainMenu);
    InstallAutoHotkeys(FTrayMenu);
}

void TMainWindow::CreatePages()
{
    auto* client = new QWidget(this);
    auto* clientLayout = new QVBoxLayout(client);
    clientLayout->setContentsMargins(0, 5, 0, 0);
    clientLayout->setSpacing(0);
    FMainPageCtrl = new TPageControl(client);
    FMainPageCtrl->setIconSize(QSize(16, 16));
    clientLayout->addWidget(FMainPageCtrl);
    setCentralWidget(client);

    FHomeTab = new QWidget;
    FMainPageCtrl->addTab(FHomeTab, QIcon(QStringLiteral(":/resources/tab_home.svg")),
                          QStringLiteral("首页    "));

    FHomeBrowser = new TEmbeddedWB(FProgram.Profiles(), FHomeTab);
    auto* tabLayout = new QVBoxLayout(FHomeTab);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    tabLayout->addWidget(FHomeBrowser);
    connect(FHomeBrowser, &TEmbeddedWB::ShowMessage, this,
            [this](TEmbeddedWB*, const QString& text, const QString&) {
                HomeBrowserShowMessage(text);
            });

    FLoginFormPanel = new QFrame(FHomeTab);
    FLoginFormPanel->setFrameShape(QFrame::NoFrame);
    FLoginFormPanel->resize(265, 121);
    FLoginFormPanel->setAutoFillBackground(true);
    QPalette white = FLoginFormPanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    FLoginFormPanel->setPalette(white);

    auto label = [this](const QString& text, int top) {
        auto* l = new QLabel(text, FLoginFormPanel);
        l->setGeometry(18, top, 48, 12);
        return l;
    };
    FRoomLabel = label(QStringLiteral("聊天室："), 13);
    FNameLabel = label(QStringLiteral("用户名："), 40);
    FPassLabel = label(QStringLiteral("密  码："), 66);

    FRoomList = new QComboBox(FLoginFormPanel);
    FRoomList->setEditable(false);
    FRoomList->setGeometry(67, 8, 180, 20);
    FRoomList->setItemDelegate(new TRowHeightDelegate(ListItemHeight, FRoomList));

    FNameList = new QComboBox(FLoginFormPanel);
    FNameList->setEditable(true);
    FNameList->setInsertPolicy(QComboBox::NoInsert);
    FNameList->setGeometry(67, 35, 180, 20);
    FNameList->setItemDelegate(new TRowHeightDelegate(ListItemHeight, FNameList));

    FPass = new QLineEdit(FLoginFormPanel);
    FPass->setEchoMode(QLineEdit::Password);
    FPass->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    FPass->setGeometry(67, 62, 180, 20);
    // A typed password belongs to the name it was typed for: once another name is picked
    // or typed, it must not go to that name's room.
    connect(FNameList, &QComboBox::currentTextChanged, FPass, &QLineEdit::clear);
    // The login shown is opened ahead of the press, once the user has stopped picking.
    FExpectTimer = new QTimer(this);
    FExpectTimer->setSingleShot(true);
    connect(FExpectTimer, &QTimer::timeout, this, &TMainWindow::ExpectLogin);
    for (QComboBox* list : {FRoomList, FNameList}) {
        connect(list, &QComboBox::currentTextChanged, FExpectTimer,
                [this] { FExpectTimer->start(ExpectDelayMs); });
        // Only the user's own picks are kept, not what a reload of the lists shows.
        connect(list, &QComboBox::activated, this, &TMainWindow::SavePanelPick);
    }

    FLoginBtn = new TFocusButton(QStringLiteral("登 录"), FLoginFormPanel);
    FLoginBtn->setGeometry(67, 88, 62, 27);
    FSettingBtn = new TFocusButton(QStringLiteral("设 置"), FLoginFormPanel);
    FSettingBtn->setGeometry(135, 88, 62, 27);
    for (QPushButton* button : {FLoginBtn, FSettingBtn}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(FLoginBtn, &QPushButton::clicked, this, &TMainWindow::LoginBtnClick);
    connect(FSettingBtn, &QPushButton::clicked, this, &TMainWindow::SettingBtnClick);

    // Enter logs in from the name, the password and "登 录" itself.
    auto* enter = new TEnterHook(this, [this] { LoginBtnClick(); });
    for (QObject* source :
         std::initializer_list<QObject*>{FNameList, FNameList->lineEdit(), FPass, FLoginBtn})
        source->installEventFilter(enter);

    FLoginFormPanel->raise();
    // Top to bottom, as the panel reads.
    setTabOrder(FHomeBrowser, FRoomList);
    setTabOrder(FRoomList, FNameList);
    setTabOrder(FNameList, FPass);
    setTabOrder(FPass, FLoginBtn);
    setTabOrder(FLoginBtn, FSettingBtn);

    // Small enough for a small screen, never so small that the login panel is cut off.
    FHomeTab->setMinimumSize(HomePage::MinimumViewSize());

    new TEventHook(FHomeTab, QEvent::Resize, [this](QEvent*) { HomeTabResize(); });
    // A hidden tab is sized only when it is shown again; follow the page area so that
    // the panel is re-centred on every resize, shown or not.
    QWidget* pageArea = FHomeTab->parentWidget();
    new TEventHook(pageArea, QEvent::Resize, [this, pageArea](QEvent*) {
        if (FMainPageCtrl->currentWidget() != FHomeTab) {
            FHomeTab->resize(pageArea->contentsRect().size());
            HomeTabResize();
        }
    });
    HomeTabResize();
}

void TMainWindow::CreateStatusBar()
{
    FStatusBar = new QStatusBar(this);
    FStatusBar->setSizeGripEnabled(false);
    FStatusBar->setFixedHeight(StatusBarHeight);
    // Page scripts set this text: shown as plain text, cut to the window, so that no
    // message of theirs can be markup or make the window wider. It alone is the maker's
    // link: the other parts of the bar (downloads, the load meter) are no link.
    FStatusPanel = new TElidedLabel(FStatusBar);
    FStatusPanel->setCursor(Qt::PointingHandCursor);
    FStatusPanel->setToolTip(QStringLiteral("点击打开链接"));
    FStatusBar->addWidget(FStatusPanel, 1);
    FLoadMeter = new TLoadMeter(FMainPageCtrl, FStatusBar);
    FStatusBar->addPermanentWidget(FLoadMeter);
    setStatusBar(FStatusBar);
    // Downloads show their progress at the bar's right.
    FProgram.Downloads().SetStatusBar(FStatusBar);

    new TEventHook(FStatusPanel, QEvent::MouseButtonRelease, [this](QEvent* event) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            FStatusPanel->rect().contains(mouse->position().toPoint()))
            StatusBarClick();
    });
}

void TMainWindow::CreateTray()
{
    FTray = new TCoolTrayIcon(this);
    FTray->SetHint(QStringLiteral("Quorvex"));
    FTray->SetIcon(QIcon(QStringLiteral(":/resources/quorvex.svg")));
    FTray->SetPopupMenu(FTrayMenu);
    FTray->MinimizeToTray = true;
    connect(FTray, &TCoolTrayIcon::DoubleClicked, this, &TMainWindow::TrayDblClick);
    connect(FTray, &TCoolTrayIcon::BalloonClicked, this, &TMainWindow::TrayBalloonClick);
    FTray->SetIconVisible(true);
    FLauncher = new TLauncherEntry(this);
}

void TMainWindow::NameControls()
{
    struct TName {
        QWidget* Control;
        QString Name;
        QString Description;
    };
    const QList<TName> names = {
        {FMainMenu, QStringLiteral("主菜单"), QString()},
        {FTrayMenu, QStringLiteral("通知区域图标菜单"), QString()},
        {FTabMenu, QStringLiteral("标签菜单"), QString()},
        {FMainPageCtrl, QStringLiteral("标签页"), QStringLiteral("首页和打开的聊天室、网站")},
        {FMainPageCtrl->tabBar(), QStringLiteral("标签栏"), QStringLiteral("Ctrl+W 关闭当前标签")},
        {FHomeBrowser, QStringLiteral("首页"), QString()},
        {FLoginFormPanel, QStringLiteral("登录"), QStringLiteral("选择聊天室和用户名后登录")},
        {FRoomList, QStringLiteral("聊天室"), QStringLiteral("要进入的聊天室")},
        {FNameList, QStringLiteral("用户名"),
         QStringLiteral("进入聊天室所用的用户名，可以选择或输入")},
        {FPass, QStringLiteral("密码"), QStringLiteral("所选用户名已保存密码时可以不填")},
        {FLoginBtn, FLoginBtn->text(), QStringLiteral("以所选用户名进入所选聊天室")},
        {FSettingBtn, FSettingBtn->text(), QStringLiteral("管理用户名、聊天室和收藏的网站")},
        {FStatusBar, QStringLiteral("状态栏"), QString()},
        {FStatusPanel, QStringLiteral("状态消息"), QStringLiteral("点击打开链接")},
        {FLoadMeter, QStringLiteral("载入进度"), QStringLiteral("当前标签页面的载入进度")},
    };
    for (const TName& name : names) {
        name.Control->setAccessibleName(name.Name);
        if (!name.Description.isEmpty())
            name.Control->setAccessibleDescription(name.Description);
    }
    // The bar's button for the menus that do not fit.
    if (auto* more = FMainMenu->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button")))
        more->setAccessibleName(QStringLiteral("更多菜单"));
    if (auto* bar = FLoadMeter->findChild<QProgressBar*>())
        bar->setAccessibleName(FLoadMeter->accessibleName());
    if (QLineEdit* typed = FNameList->lineEdit())
        typed->setAccessibleName(FNameList->accessibleName());
    FMainPageCtrl->tabBar()->setAccessibleTabName(0, QStringLiteral("首页"));
    // A reader names a field by the label tied to it.
    FRoomLabel->setBuddy(FRoomList);
    FNameLabel->setBuddy(FNameList);
    FPassLabel->setBuddy(FPass);
}

void TMainWindow::FormCreate()
{
    Dialogs::Guarded([this] {
        InstallMsgHandler();
        FIniPath = Paths::IniPath();
        FConf = std::make_unique<TConf>(FIniPath);
        // A file saved as UTF-8 or UTF-16 reads as garbage: say so once, change nothing.
        if (const QString warning = IniEncoding::Warning(FIniPath); !warning.isEmpty())
            Dialogs::ShowMessage(warning);
        FManage = std::make_unique<TManage>(FProgram, FMainPageCtrl, FTray);
        FManage->SetAttention(FAttention.get());
        FManage->SetProgramState(FState);
        FReopen =
            std::make_unique<TReopen>(FMainPageCtrl, FManage.get(), FConf.get(), FState.get());
        connect(static_cast<TPageControl*>(FMainPageCtrl), &TPageControl::TabsChanged,
                FReopen.get(), &TReopen::Record);
        connect(FManage.get(), &TManage::ClosesEnded, this, &TMainWindow::PagesLeft);
        connect(FManage.get(), &TManage::MarkedCountChanged, this, &TMainWindow::ShowNews);
        RefreshSettings();
        RestorePanelPick();
        // The last run's rooms, before anything else can fail; what is left out is said once.
        if (const QString leftOut = FReopen->EnterLastRooms(); !leftOut.isEmpty())
            FStatusPanel->setText(leftOut);
        // Not while the window and its home page are coming up.
        FExpectTimer->start(StartExpectDelayMs);
        try {
            HomePage::WritePicture();
        } catch (...) {
            HomePage::OpenNewWindowsOutside(FHomeBrowser);
            throw;
        }
        FHomeBrowser->SetNewWindow(
            [this](TEmbeddedWB* sender) { return FManage->DoNewWindow2(sender); });
    });
    if (FManage)
        connect(FManage.get(), &TManage::WindowRefused, this, &TMainWindow::ShowWindowRefused);
    connect(FHomeBrowser, &TEmbeddedWB::WindowRefused, this,
            [this](TEmbeddedWB*, TEmbeddedWB::TRefusal why) { ShowWindowRefused(why); });
}

void TMainWindow::FormDestroy()
{
    FExpectTimer->stop();
    FReopen.reset();
    FProgram.Profiles().Expect(QString(), QByteArray());
    FConf.reset();
    FManage.reset();
}

void TMainWindow::RefreshSettings()
{
    if (!FConf)
        return;
    FRoomList->clear();
    FNameList->clear();
    FNameList->clearEditText();
    for (const QByteArray& room : FConf->GetRooms())
        FRoomList->addItem(Cp936::Decode(room));
    for (const QByteArray& user : FConf->GetUsers())
        FNameList->addItem(Cp936::Decode(user));
    FTray->MinimizeToTray = FConf->ReadValue(TConf::SystemSection, TConf::TrayKey) == "1";
    if (FReopen)
        FReopen->SetEnabled(FConf->ReadValue(TConf::SystemSection, TConf::ReopenKey) == "1");
    if (FRoomList->count() > 0)
        FRoomList->setCurrentIndex(0);
    if (FNameList->count() > 0)
        FNameList->setCurrentIndex(0);
    LoadChatWebSite();
}

void TMainWindow::ShowSettings()
{
    Dialogs::Guarded([this] {
        std::unique_ptr<TForm2> dialog(new TForm2(this));
        // Modal to this window only: the icon is a window of its own, and its menu and
        // double click must keep working while the dialog is open.
        dialog->setWindowModality(Qt::WindowModal);
        dialog->exec();
        RefreshSettings();
    });
}

void TMainWindow::SettingsClick()
{
    ShowSettings();
}

void TMainWindow::SettingBtnClick()
{
    ShowSettings();
}

void TMainWindow::ForumClick()
{
    Maker::OpenPage(Maker::ForumPath);
}

void TMainWindow::StatusBarClick()
{
    Maker::OpenPage(Maker::GoPath);
}

QString TMainWindow::AboutTitle()
{
    return QStringLiteral("关于软件");
}

QString TMainWindow::AboutText()
{
    return QStringLiteral("名称：Quorvex") + QString(20, u' ') + u'\r' + QStringLiteral("版本：1.0") +
           u'\r' + QStringLiteral("功能：适用于Orvane系统的聊天网站，方便您登录、聊天。") + u'\r';
}

void TMainWindow::AboutClick()
{
    // chat.ini may be beside the program or in the user's configuration folder: say which.
    const QString inUse = QStringLiteral("配置文件：") + FIniPath + u'\r';
    FTray->ShowBalloonHint(AboutTitle(), AboutText() + inUse, TBalloonIcon::Own, 10);
}

void TMainWindow::ShowWindowClick()
{
    FTray->ShowMainForm();
}

void TMainWindow::TrayDblClick()
{
    FTray->ShowMainForm();
}

void TMainWindow::TrayBalloonClick(QObject* source)
{
    // The page hears of the click before its tab is shown, which ends its notification.
    if (FManage)
        FManage->BalloonClicked(source);
    FTray->ShowMainForm();
    // The tab may have been closed, or be on its way out, since its message came.
    auto* tab = qobject_cast<QWidget*>(source);
    if (tab && FMainPageCtrl->indexOf(tab) >= 0 && !(FManage && FManage->IsClosing(tab)))
        FMainPageCtrl->setCurrentWidget(tab);
}

void TMainWindow::QuitClick()
{
    FProgram.Quit().Asked = true;
    CloseWindow();
}

void TMainWindow::CloseWindow()
{
    // Closing a window that is hidden in the tray is no closing of the last window to
    // Qt, yet quitting must end the program all the same.
    const bool hidden = isHidden();
    if (!close())
        return; // it closes once its pages have been left
    if (FProgram.Quit().Asked && hidden && testAttribute(Qt::WA_QuitOnClose) &&
        QApplication::quitOnLastWindowClosed())
        QCoreApplication::quit();
    FProgram.Quit().Asked = false;
}

void TMainWindow::PagesLeft()
{
    TQuit& quit = FProgram.Quit();
    if (!quit.LeavingPages || !FManage || FManage->ClosesPending())
        return;
    quit.LeavingPages = false;
    quit.PagesLeft = true;
    CloseWindow();
    quit.PagesLeft = false;
}

void TMainWindow::closeEvent(QCloseEvent* event)
{
    // Quitting cancels the downloads still coming in: the user says so first. The window
    // stays until then, and closes again once the user agreed.
    TQuit& quit = FProgram.Quit();
    const int running = FProgram.Downloads().Agreed();
    if (running > 0 && !quit.Agreed) {
        event->ignore();
        QPointer<TMainWindow> self = this;
        Dialogs::Ask(
            this,
            QStringLiteral("有 %1 个文件正在下载，退出将取消这些下载。确定退出吗？").arg(running),
            [self](bool yes) {
                if (!self)
                    return;
                if (!yes) {
                    self->FProgram.Quit().Asked = false; // the program goes on
                    return;
                }
                self->FProgram.Quit().Agreed = true;
                self->QuitClick();
                if (self)
                    self->FProgram.Quit().Agreed = false;
            });
        return;
    }
    if (running > 0)
        FProgram.Downloads().CancelAll();
    if (!quit.LeavingPages && !quit.PagesLeft) {
        SavePlace();
        // The rooms open now are the ones to enter at the next start, whatever quitting
        // closes.
        if (FReopen)
            FReopen->Hold();
    }
    // The window stays until every page has been left (or given up on), those of closes
    // already on their way among them; then it closes.
    if (FManage && !quit.PagesLeft) {
        if (!quit.LeavingPages) {
            Dialogs::Guarded([this] {
                QList<QWidget*> tabs;
                for (int i = 1; i < FMainPageCtrl->count(); ++i)
                    tabs.append(FMainPageCtrl->widget(i));
                FManage->ClosePages(tabs);
            });
            quit.LeavingPages = FManage->ClosesPending();
        }
        if (quit.LeavingPages) {
            event->ignore();
            return;
        }
    }
    QMainWindow::closeEvent(event);
}

void TMainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        FTray->HandleMinimize();
    if (event->type() == QEvent::WindowStateChange)
        FPlaceTimer->start(PlaceSaveDelayMs);
    if (event->type() == QEvent::ActivationChange)
        ShowNews();
}

void TMainWindow::ShowNews()
{
    const int count = FManage ? FManage->MarkedCount() : 0;
    FTray->SetBadgeCount(count);
    FLauncher->Show(count, count > 0 && !isActiveWindow());
}

void TMainWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    FPlaceTimer->start(PlaceSaveDelayMs);
}

void TMainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FPlaceTimer->start(PlaceSaveDelayMs);
}

void TMainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The frame is known once the window is shown; the title bar must be on the screen.
    FitToScreen();
}

void TMainWindow::RestorePlace()
{
    const QByteArray geometry = FState->WindowGeometry();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    FitToScreen();
}

void TMainWindow::SavePlace()
{
    // A window not shown (at start, in the tray) has no place of its own to keep.
    FPlaceTimer->stop();
    if (isVisible())
        FState->SetWindowGeometry(saveGeometry());
}

void TMainWindow::FitToScreen()
{
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const QScreen* where = QGuiApplication::screenAt(geometry().center());
    if (!where)
        where = screen();
    if (!where)
        return;
    const QRect area = where->availableGeometry();
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    const QSize room = area.size().shrunkBy(margins).expandedTo(minimumSize());
    const QSize fitted = client.size().boundedTo(room);
    QRect placed(frame.topLeft(), fitted.grownBy(margins));
    // Onto the area, the top left corner (and with it the title bar) last.
    placed.moveRight(qMin(placed.right(), area.right()));
    placed.moveBottom(qMin(placed.bottom(), area.bottom()));
    placed.moveLeft(qMax(placed.left(), area.left()));
    placed.moveTop(qMax(placed.top(), area.top()));
    if (placed == frame)
        return;
    resize(fitted);
    move(placed.topLeft());
}

void TMainWindow::HomeTabResize()
{
    const int left = HalfToEven(FHomeTab->width()) - HalfToEven(FLoginFormPanel->width());
    const int top = HalfToEven(FHomeTab->height()) - HalfToEven(FLoginFormPanel->height() + 100);
    FLoginFormPanel->move(left, top);
}

void TMainWindow::LoginBtnClick()
{
    if (FRoomList->currentText().isEmpty()) {
        Dialogs::ShowMessage(QStringLiteral("请选择聊天室    "));
        return;
    }
    if (FNameList->currentText().isEmpty()) {
        Dialogs::ShowMessage(QStringLiteral("请选择/填写用户名    "));
        return;
    }
    // A typed name or password that would reach the room as "?" is refused here.
    if (!EntryText::Check(FNameList->currentText(), QStringLiteral("用户名")) ||
        !EntryText::Check(FPass->text(), QStringLiteral("密码")))
        return;
    if (!FConf || !FManage)
        return;
    Dialogs::Guarded([this] {
        const QByteArray room = Cp936::Encode(FRoomList->currentText());
        const QByteArray user = Cp936::Encode(FNameList->currentText());
        // A password typed for this login wins over the stored one; it is never stored.
        const QByteArray password =
            FPass->text().isEmpty() ? FConf->ReadUser(user) : Cp936::Encode(FPass->text());
        const QByteArray address = FConf->ReadRoom(room);
        FState->SetPanelPick({room, user});
        // A typed password that is not the one stored for the name is never kept: such a
        // room is not entered again at the next start.
        bool panelPassword = !FPass->text().isEmpty();
        if (panelPassword) {
            try {
                panelPassword = FConf->ReadUser(user) != password;
            } catch (...) {
            }
        }
        if (FReopen)
            FReopen->SetPanelPasswordNext(panelPassword);
        FManage->OpenRoom(room, address, user, password);
        if (FReopen)
            FReopen->SetPanelPasswordNext(false);
    });
}

void TMainWindow::RestorePanelPick()
{
    const TProgramState::TLogin pick = FState->PanelPick();
    const int room =
        FRoomList->findText(Cp936::Decode(pick.Room), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!pick.Room.isEmpty() && room >= 0)
        FRoomList->setCurrentIndex(room);
    const int user =
        FNameList->findText(Cp936::Decode(pick.User), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!pick.User.isEmpty() && user >= 0)
        FNameList->setCurrentIndex(user);
}

void TMainWindow::SavePanelPick()
{
    FState->SetPanelPick(
        {Cp936::Encode(FRoomList->currentText()), Cp936::Encode(FNameList->currentText())});
}

void TMainWindow::ExpectLogin()
{
    QString address;
    const QString user = FNameList->currentText();
    // A name being typed is opened by its press: no folder for every prefix of a name.
    const bool stored = !user.isEmpty() &&
                        FNameList->findText(user, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
    if (FConf && stored && !FRoomList->currentText().isEmpty()) {
        try {
            address = Cp936::Decode(FConf->ReadRoom(Cp936::Encode(FRoomList->currentText())));
        } catch (...) {
            // An unreadable file is told when the user presses; nothing is opened ahead.
        }
    }
    FProgram.Profiles().Expect(address, Cp936::Encode(user));
}

void TMainWindow::HomeBrowserShowMessage(const QString& text)
{
    // The text passes through the program's narrow code page like every other text.
    FStatusPanel->setText(Cp936::Decode(Cp936::Encode(text)));
}

void TMainWindow::ShowWindowRefused(TEmbeddedWB::TRefusal why)
{
    // Shown in the panel's place for a while; the panel's own text comes back after.
    const QString text =
        why == TEmbeddedWB::TRefusal::TooFast
            ? QStringLiteral("已阻止页面打开新窗口：这个页面和它打开的窗口在 %1 秒内已打开了 %2 "
                             "个窗口，请稍后再试。")
                  .arg(TEmbeddedWB::WindowBurstSpanMs() / 1000)
                  .arg(TEmbeddedWB::WindowBurst())
            : QStringLiteral("已阻止页面打开新窗口：这个页面和它打开的窗口已有 %1 "
                             "个窗口开着，请先关闭一些。")
                  .arg(TEmbeddedWB::MaxFamilyWindows);
    FStatusBar->showMessage(text, RefusalShownMs);
}

void TMainWindow::LoadChatWebSite()
{
    if (!FConf)
        return;
    const QByteArrayList keys = FConf->GetKeys(TConf::WebsiteSection);
    const QList<QAction*> items = FWebsiteMenu->actions();
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        FWebsiteMenu->removeAction(items.at(i));
        delete items.at(i);
    }
    for (const QByteArray& key : keys) {
        if (key == "-") {
            FWebsiteMenu->addSeparator();
            continue;
        }
        QAction* item = FWebsiteMenu->addAction(Cp936::Decode(key));
        // The item keeps its key's own bytes: the caption gains an accelerator when the
        // menu opens, and a key need not survive the trip through a caption at all.
        item->setData(key);
        connect(item, &QAction::triggered, this, [this, item] { WebSiteItemOnclick(item); });
    }
    ShowWebsiteList(!FWebsiteMenu->actions().isEmpty());
}

void TMainWindow::ShowWebsiteList(bool list)
{
    // Qt would drop an empty list from the bar; without items the entry is a plain
    // command that does nothing.
    QAction* menuEntry = FWebsiteMenu->menuAction();
    if (FMainMenu->actions().contains(menuEntry) == list)
        return;
    QAction* shown = list ? FWebsiteEntry : menuEntry;
    FMainMenu->insertAction(shown, list ? menuEntry : FWebsiteEntry);
    FMainMenu->removeAction(shown);
}

void TMainWindow::WebSiteItemOnclick(QAction* sender)
{
    if (!FConf || !FManage)
        return;
    // The address is read at the click, so a change made meanwhile counts.
    const QByteArray address =
        FConf->ReadValue(TConf::WebsiteSection, sender->data().toByteArray());
    Dialogs::Guarded([this, &address] { FManage->OpenUrl(address); });
}

#include "mainwindow.moc"
