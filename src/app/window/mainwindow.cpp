#include "app/window/mainwindow.h"

#include "app/program.h"
#include "app/settings/setting.h"
#include "app/tabs/attention.h"
#include "app/tabs/manage.h"
#include "app/window/homepage.h"
#include "app/window/loginpanel.h"
#include "app/window/maker.h"
#include "app/window/reopen.h"
#include "app/window/shortcuts.h"
#include "app/window/statusarea.h"
#include "app/window/tabcommands.h"
#include "app/window/traywiring.h"
#include "app/window/websitemenu.h"
#include "core/conf.h"
#include "core/cp936.h"
#include "core/errors.h"
#include "core/iniencoding.h"
#include "core/paths.h"
#include "core/programstate.h"
#include "platform/browser.h"
#include "platform/dialogs.h"
#include "platform/downloads.h"
#include "platform/menuaccel.h"
#include "platform/tray.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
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
    FLoginPanel->SetProgramState(FState.get());
    FTrayWiring->SetAttention(FAttention.get());
    RestorePlace();

    FormCreate();
    // The picture has been written by now, so the page finds it when it is drawn.
    HomePage::Load(FHomeBrowser);
}

TMainWindow::~TMainWindow()
{
    // The browsers outlive this body; none may call back into a window half gone.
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

    FWebsiteMenu = new TWebsiteMenu(FMainMenu);
    connect(FWebsiteMenu, &TWebsiteMenu::SiteChosen, this, &TMainWindow::OpenWebsite);

    FHelpMenu = FMainMenu->addMenu(QStringLiteral("帮助(&H)"));
    FGuideAction = FHelpMenu->addAction(QStringLiteral("使用说明"));
    FForumAction = FHelpMenu->addAction(QStringLiteral("用户交流"));
    FAboutAction = FHelpMenu->addAction(QStringLiteral("关于软件"));
    connect(FGuideAction, &QAction::triggered, this, &TMainWindow::ForumClick);
    connect(FForumAction, &QAction::triggered, this, &TMainWindow::ForumClick);
    connect(FAboutAction, &QAction::triggered, this, &TMainWindow::AboutClick);

    ApplyMenuAccelerators();
}

void TMainWindow::ApplyMenuAccelerators()
{
    // Every menu gives its items accelerators of their own: the bar now, each list each
    // time it opens.
    InstallAutoHotkeys(FMainMenu);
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

    FLoginPanel = new TLoginPanel(FProgram.Profiles(), FHomeTab);
    connect(FLoginPanel, &TLoginPanel::LoginAsked, this, &TMainWindow::OpenPanelLogin);
    connect(FLoginPanel, &TLoginPanel::SettingsAsked, this, &TMainWindow::SettingBtnClick);
    FLoginPanel->raise();
    setTabOrder(FHomeBrowser, FLoginPanel->RoomList());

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

void TMainWindow::CreateTabStrip()
{
    FTabCommands = new TTabCommands(this, FMainPageCtrl);
    new TShortcuts(this);
}

void TMainWindow::CreateStatusBar()
{
    FStatusArea = new TStatusArea(this, FMainPageCtrl, FProgram.Downloads());
}

void TMainWindow::CreateTray()
{
    FTrayWiring = new TTrayWiring(this);
    // The window comes back as the icon brings it back.
    connect(FTrayWiring, &TTrayWiring::ShowWindowAsked, FTrayWiring, &TTrayWiring::ShowWindow);
    connect(FTrayWiring, &TTrayWiring::ShowTabAsked, this, &TMainWindow::ShowBalloonTab);
    connect(FTrayWiring, &TTrayWiring::AboutAsked, this, &TMainWindow::AboutClick);
    connect(FTrayWiring, &TTrayWiring::QuitAsked, this, &TMainWindow::QuitClick);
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
        {FMainPageCtrl, QStringLiteral("标签页"), QStringLiteral("首页和打开的聊天室、网站")},
        {FMainPageCtrl->tabBar(), QStringLiteral("标签栏"), QStringLiteral("Ctrl+W 关闭当前标签")},
        {FHomeBrowser, QStringLiteral("首页"), QString()},
    };
    for (const TName& name : names) {
        name.Control->setAccessibleName(name.Name);
        if (!name.Description.isEmpty())
            name.Control->setAccessibleDescription(name.Description);
    }
    // The bar's button for the menus that do not fit.
    if (auto* more = FMainMenu->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button")))
        more->setAccessibleName(QStringLiteral("更多菜单"));
    FMainPageCtrl->tabBar()->setAccessibleTabName(0, QStringLiteral("首页"));
}

void TMainWindow::FormCreate()
{
    Dialogs::Guarded([this] {
        FIniPath = Paths::IniPath();
        FConf = std::make_unique<TConf>(FIniPath);
        FLoginPanel->SetConf(FConf.get());
        FWebsiteMenu->SetConf(FConf.get());
        // A file saved as UTF-8 or UTF-16 reads as garbage: say so once, change nothing.
        if (const QString warning = IniEncoding::Warning(FIniPath); !warning.isEmpty())
            Dialogs::ShowMessage(warning);
        FManage = std::make_unique<TManage>(FProgram, FMainPageCtrl, FTrayWiring->Tray());
        FTabCommands->SetManage(FManage.get());
        FManage->SetAttention(FAttention.get());
        FManage->SetProgramState(FState);
        FReopen =
            std::make_unique<TReopen>(FMainPageCtrl, FManage.get(), FConf.get(), FState.get());
        connect(static_cast<TPageControl*>(FMainPageCtrl), &TPageControl::TabsChanged,
                FReopen.get(), &TReopen::Record);
        connect(FManage.get(), &TManage::ClosesEnded, this, &TMainWindow::PagesLeft);
        connect(FManage.get(), &TManage::MarkedCountChanged, FTrayWiring, &TTrayWiring::ShowNews);
        RefreshSettings();
        FLoginPanel->RestorePanelPick();
        // The last run's rooms, before anything else can fail; what is left out is said once.
        if (const QString leftOut = FReopen->EnterLastRooms(); !leftOut.isEmpty())
            FStatusArea->SetText(leftOut);
        // Not while the window and its home page are coming up.
        FLoginPanel->ExpectLoginLater();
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
        connect(FManage.get(), &TManage::WindowRefused, FStatusArea,
                &TStatusArea::ShowWindowRefused);
    connect(
        FHomeBrowser, &TEmbeddedWB::WindowRefused, this,
        [this](TEmbeddedWB*, TEmbeddedWB::TRefusal why) { FStatusArea->ShowWindowRefused(why); });
}

void TMainWindow::FormDestroy()
{
    FLoginPanel->SetConf(nullptr);
    FWebsiteMenu->SetConf(nullptr);
    FReopen.reset();
    FConf.reset();
    FManage.reset();
}

void TMainWindow::RefreshSettings()
{
    if (!FConf)
        return;
    FLoginPanel->ReadLists();
    FTrayWiring->Tray()->MinimizeToTray =
        FConf->ReadValue(TConf::SystemSection, TConf::TrayKey) == "1";
    if (FReopen)
        FReopen->SetEnabled(FConf->ReadValue(TConf::SystemSection, TConf::ReopenKey) == "1");
    FWebsiteMenu->LoadChatWebSite();
}

void TMainWindow::ShowSettings()
{
    Dialogs::Guarded([this] {
        std::unique_ptr<TSettingsDialog> dialog(new TSettingsDialog(this));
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
    FTrayWiring->Tray()->ShowBalloonHint(AboutTitle(), AboutText() + inUse, TBalloonIcon::Own, 10);
}

void TMainWindow::ShowBalloonTab(QObject* source)
{
    // The page hears of the click before its tab is shown, which ends its notification.
    if (FManage)
        FManage->BalloonClicked(source);
    FTrayWiring->ShowWindow();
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
        FTrayWiring->Tray()->HandleMinimize();
    if (event->type() == QEvent::WindowStateChange)
        FPlaceTimer->start(PlaceSaveDelayMs);
    if (event->type() == QEvent::ActivationChange)
        FTrayWiring->ShowNews(FManage ? FManage->MarkedCount() : 0);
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
    const int left = HalfToEven(FHomeTab->width()) - HalfToEven(FLoginPanel->width());
    const int top = HalfToEven(FHomeTab->height()) - HalfToEven(FLoginPanel->height() + 100);
    FLoginPanel->move(left, top);
}

void TMainWindow::OpenPanelLogin(const QString& room, const QString& user, const QString& password)
{
    if (!FConf || !FManage)
        return;
    Dialogs::Guarded([&] {
        const QByteArray roomName = Cp936::Encode(room);
        const QByteArray userName = Cp936::Encode(user);
        // A password typed for this login wins over the stored one; it is never stored.
        const QByteArray pass =
            password.isEmpty() ? FConf->ReadUser(userName) : Cp936::Encode(password);
        const QByteArray address = FConf->ReadRoom(roomName);
        FLoginPanel->SavePanelPick();
        // A typed password that is not the one stored for the name is never kept: such a
        // room is not entered again at the next start.
        bool panelPassword = !password.isEmpty();
        if (panelPassword) {
            try {
                panelPassword = FConf->ReadUser(userName) != pass;
            } catch (...) {
            }
        }
        if (FReopen)
            FReopen->SetPanelPasswordNext(panelPassword);
        FManage->OpenRoom(roomName, address, userName, pass);
        if (FReopen)
            FReopen->SetPanelPasswordNext(false);
    });
}

void TMainWindow::HomeBrowserShowMessage(const QString& text)
{
    // The text passes through the program's narrow code page like every other text.
    FStatusArea->SetText(Cp936::Decode(Cp936::Encode(text)));
}

void TMainWindow::OpenWebsite(const QByteArray& address)
{
    if (!FManage)
        return;
    Dialogs::Guarded([this, &address] { FManage->OpenUrl(address); });
}

#include "mainwindow.moc"
