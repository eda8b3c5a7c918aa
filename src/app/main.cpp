#include "app/main.h"

#include "app/entrytext.h"
#include "app/homepage.h"
#include "app/loadmeter.h"
#include "app/maker.h"
#include "app/tabs/manage.h"
#include "app/setting.h"
#include "core/conf.h"
#include "core/cp936.h"
#include "core/errors.h"
#include "core/iniencoding.h"
#include "core/paths.h"
#include "platform/browser.h"
#include "platform/dialogs.h"
#include "platform/downloads.h"
#include "platform/elidedlabel.h"
#include "platform/menuaccel.h"
#include "platform/profiles.h"
#include "platform/rowheight.h"
#include "platform/tray.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <functional>

QRegularExpression* WebsiteRegExpr = nullptr;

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
public:
    explicit TPageControl(QWidget* parent)
        : QTabWidget(parent)
    {
        setTabBar(new TTabBar);
    }
};

} // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Quorvex"));
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);

    CreateMenus();
    CreatePages();
    CreateTabStrip();
    CreateStatusBar();
    CreateTray();

    // The client area is what lies below the menu bar.
    resize(ClientWidth, ClientHeight + MainMenu->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                        screen->availableGeometry()));

    FormCreate();
    // The picture has been written by now, so the page finds it when it is drawn.
    HomePage::Load(web);
}

TForm1::~TForm1()
{
    // The application's hook and the browsers outlive this body; none may call back into
    // a window half gone.
    delete FMsgHook;
    FMsgHook = nullptr;
    disconnect(web, nullptr, this, nullptr);
    web->SetNewWindow(nullptr);
    FormDestroy();
}

void TForm1::CreateMenus()
{
    MainMenu = menuBar();
    N1 = MainMenu->addAction(QStringLiteral("设置(&C)"));
    connect(N1, &QAction::triggered, this, &TForm1::N1Click);

    WebsiteMenu = MainMenu->addMenu(QStringLiteral("网站(&S)"));
    N10 = WebsiteMenu->addAction(QStringLiteral("学聊"));
    N11 = WebsiteMenu->addAction(QStringLiteral("网聊"));
    N12 = WebsiteMenu->addAction(QStringLiteral("情感聊"));
    ab1 = WebsiteMenu->addAction(QStringLiteral("ab聊"));
    FWebsiteEntry = new QAction(WebsiteMenu->title(), this);

    N6 = MainMenu->addMenu(QStringLiteral("帮助(&H)"));
    N3 = N6->addAction(QStringLiteral("使用说明"));
    N15 = N6->addAction(QStringLiteral("用户交流"));
    N14 = N6->addAction(QStringLiteral("关于软件"));
    connect(N3, &QAction::triggered, this, &TForm1::N15Click);
    connect(N15, &QAction::triggered, this, &TForm1::N15Click);
    connect(N14, &QAction::triggered, this, &TForm1::aboutClick);

    TrayPopupMenu1 = new QMenu(this);
    N2 = TrayPopupMenu1->addAction(QStringLiteral("显示窗口(&S)"));
    about = TrayPopupMenu1->addAction(QStringLiteral("关于软件(&A)"));
    N5 = TrayPopupMenu1->addSeparator();
    N4 = TrayPopupMenu1->addAction(QStringLiteral("退出(&X)"));
    connect(N2, &QAction::triggered, this, &TForm1::N2Click);
    connect(about, &QAction::triggered, this, &TForm1::aboutClick);
    connect(N4, &QAction::triggered, this, &TForm1::N4Click);

    ApplyMenuAccelerators();
}

void TForm1::ApplyMenuAccelerators()
{
    // Every menu gives its items accelerators of their own: the bar now, each list each
    // time it opens.
    InstallAutoHotkeys(MainMenu);
    InstallAutoHotkeys(TrayPopupMenu1);
}

void TForm1::CreatePages()
{
    auto* client = new QWidget(this);
    auto* clientLayout = new QVBoxLayout(client);
    clientLayout->setContentsMargins(0, 5, 0, 0);
    clientLayout->setSpacing(0);
    MainPageCtrl = new TPageControl(client);
    MainPageCtrl->setIconSize(QSize(16, 16));
    clientLayout->addWidget(MainPageCtrl);
    setCentralWidget(client);

    TabSheet1 = new QWidget;
    MainPageCtrl->addTab(TabSheet1, QIcon(QStringLiteral(":/resources/tab_home.svg")),
                         QStringLiteral("首页    "));

    web = new TEmbeddedWB(TabSheet1);
    auto* tabLayout = new QVBoxLayout(TabSheet1);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    tabLayout->addWidget(web);
    connect(web, &TEmbeddedWB::ShowMessage, this,
            [this](TEmbeddedWB*, const QString& text, const QString&) { webShowMessage(text); });

    LoginFormPanel = new QFrame(TabSheet1);
    LoginFormPanel->setFrameShape(QFrame::NoFrame);
    LoginFormPanel->resize(265, 121);
    LoginFormPanel->setAutoFillBackground(true);
    QPalette white = LoginFormPanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    LoginFormPanel->setPalette(white);

    auto label = [this](const QString& text, int top) {
        auto* l = new QLabel(text, LoginFormPanel);
        l->setGeometry(18, top, 48, 12);
        return l;
    };
    Label1 = label(QStringLiteral("聊天室："), 13);
    Label2 = label(QStringLiteral("用户名："), 40);
    Label3 = label(QStringLiteral("密  码："), 66);

    RoomList = new QComboBox(LoginFormPanel);
    RoomList->setEditable(false);
    RoomList->setGeometry(67, 8, 180, 20);
    RoomList->setItemDelegate(new TRowHeightDelegate(ListItemHeight, RoomList));

    NameList = new QComboBox(LoginFormPanel);
    NameList->setEditable(true);
    NameList->setInsertPolicy(QComboBox::NoInsert);
    NameList->setGeometry(67, 35, 180, 20);
    NameList->setItemDelegate(new TRowHeightDelegate(ListItemHeight, NameList));

    Pass = new QLineEdit(LoginFormPanel);
    Pass->setEchoMode(QLineEdit::Password);
    Pass->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    Pass->setGeometry(67, 62, 180, 20);
    // A typed password belongs to the name it was typed for: once another name is picked
    // or typed, it must not go to that name's room.
    connect(NameList, &QComboBox::currentTextChanged, Pass, &QLineEdit::clear);
    // The login shown is opened ahead of the press, once the user has stopped picking.
    FExpectTimer = new QTimer(this);
    FExpectTimer->setSingleShot(true);
    connect(FExpectTimer, &QTimer::timeout, this, &TForm1::ExpectLogin);
    for (QComboBox* list : {RoomList, NameList})
        connect(list, &QComboBox::currentTextChanged, FExpectTimer,
                [this] { FExpectTimer->start(ExpectDelayMs); });

    LoginBtn = new QPushButton(QStringLiteral("登 录"), LoginFormPanel);
    LoginBtn->setGeometry(67, 88, 62, 27);
    settingBtn = new QPushButton(QStringLiteral("设 置"), LoginFormPanel);
    settingBtn->setGeometry(135, 88, 62, 27);
    for (QPushButton* button : {LoginBtn, settingBtn}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(LoginBtn, &QPushButton::clicked, this, &TForm1::LoginBtnClick);
    connect(settingBtn, &QPushButton::clicked, this, &TForm1::settingBtnClick);

    LoginFormPanel->raise();
    setTabOrder(web, Pass);
    setTabOrder(Pass, NameList);
    setTabOrder(NameList, RoomList);
    setTabOrder(RoomList, LoginBtn);
    setTabOrder(LoginBtn, settingBtn);

    // Small enough for a small screen, never so small that the login panel is cut off.
    TabSheet1->setMinimumSize(HomePage::MinimumViewSize());

    new TEventHook(TabSheet1, QEvent::Resize, [this](QEvent*) { TabSheet1Resize(); });
    // A hidden tab is sized only when it is shown again; follow the page area so that
    // the panel is re-centred on every resize, shown or not.
    QWidget* pageArea = TabSheet1->parentWidget();
    new TEventHook(pageArea, QEvent::Resize, [this, pageArea](QEvent*) {
        if (MainPageCtrl->currentWidget() != TabSheet1) {
            TabSheet1->resize(pageArea->contentsRect().size());
            TabSheet1Resize();
        }
    });
    TabSheet1Resize();
}

void TForm1::CreateStatusBar()
{
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setFixedHeight(StatusBarHeight);
    StatusBar1->setCursor(Qt::PointingHandCursor);
    StatusBar1->setToolTip(QStringLiteral("点击打开链接"));
    // Page scripts set this text: shown as plain text, cut to the window, so that no
    // message of theirs can be markup or make the window wider.
    StatusPanel = new TElidedLabel(StatusBar1);
    StatusBar1->addWidget(StatusPanel, 1);
    LoadMeter = new TLoadMeter(MainPageCtrl, StatusBar1);
    StatusBar1->addPermanentWidget(LoadMeter);
    setStatusBar(StatusBar1);
    // Downloads show their progress at the bar's right.
    TDownloads::SetStatusBar(StatusBar1);

    // A click on the panel comes up to the bar, so the bar alone catches every click.
    new TEventHook(StatusBar1, QEvent::MouseButtonRelease, [this](QEvent* event) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            StatusBar1->rect().contains(mouse->position().toPoint()))
            StatusBar1Click();
    });
}

void TForm1::CreateTray()
{
    Tray = new TCoolTrayIcon(this);
    Tray->SetHint(QStringLiteral("Quorvex"));
    Tray->SetIcon(QIcon(QStringLiteral(":/resources/quorvex.svg")));
    Tray->SetPopupMenu(TrayPopupMenu1);
    Tray->MinimizeToTray = true;
    connect(Tray, &TCoolTrayIcon::DoubleClicked, this, &TForm1::TrayDblClick);
    connect(Tray, &TCoolTrayIcon::BalloonClicked, this, &TForm1::TrayBalloonClick);
    Tray->SetIconVisible(true);
}

void TForm1::FormCreate()
{
    Dialogs::Guarded([this] {
        InstallMsgHandler();
        FIniPath = Paths::IniPath();
        FConf = std::make_unique<TConf>(FIniPath);
        // A file saved as UTF-8 or UTF-16 reads as garbage: say so once, change nothing.
        if (const QString warning = IniEncoding::Warning(FIniPath); !warning.isEmpty())
            Dialogs::ShowMessage(warning);
        // One main window per program, so one expression.
        delete WebsiteRegExpr;
        WebsiteRegExpr = new QRegularExpression;
        FManage = std::make_unique<TManage>(MainPageCtrl, Tray);
        RefreshSettings();
        // Not while the window and its home page are coming up.
        FExpectTimer->start(StartExpectDelayMs);
        try {
            HomePage::WritePicture();
        } catch (...) {
            HomePage::OpenNewWindowsOutside(web);
            throw;
        }
        web->SetNewWindow([this](TEmbeddedWB* sender) { return FManage->DoNewWindow2(sender); });
    });
}

void TForm1::FormDestroy()
{
    FExpectTimer->stop();
    Profiles::Expect(QString(), QByteArray());
    delete WebsiteRegExpr;
    WebsiteRegExpr = nullptr;
    FConf.reset();
    FManage.reset();
}

void TForm1::RefreshSettings()
{
    if (!FConf)
        return;
    RoomList->clear();
    NameList->clear();
    NameList->clearEditText();
    for (const QByteArray& room : FConf->GetRooms())
        RoomList->addItem(Cp936::Decode(room));
    for (const QByteArray& user : FConf->GetUsers())
        NameList->addItem(Cp936::Decode(user));
    Tray->MinimizeToTray = FConf->ReadValue(TConf::SystemSection, TConf::TrayKey) == "1";
    if (RoomList->count() > 0)
        RoomList->setCurrentIndex(0);
    if (NameList->count() > 0)
        NameList->setCurrentIndex(0);
    LoadChatWebSite();
}

void TForm1::setForm()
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

void TForm1::N1Click()
{
    setForm();
}

void TForm1::settingBtnClick()
{
    setForm();
}

void TForm1::N15Click()
{
    Maker::OpenPage(Maker::ForumPath);
}

void TForm1::StatusBar1Click()
{
    Maker::OpenPage(Maker::GoPath);
}

QByteArray TForm1::AboutTitle()
{
    return Cp936::Encode(QStringLiteral("关于软件"));
}

QByteArray TForm1::AboutText()
{
    return Cp936::Encode(
        QStringLiteral("名称：Quorvex") + QString(20, u' ') + u'\r' + QStringLiteral("版本：1.0") +
        u'\r' + QStringLiteral("功能：适用于Orvane系统的聊天网站，方便您登录、聊天。") + u'\r');
}

void TForm1::aboutClick()
{
    Tray->ShowBalloonHint(AboutTitle(), AboutText(), 4, 10);
}

void TForm1::N2Click()
{
    Tray->ShowMainForm();
}

void TForm1::TrayDblClick()
{
    Tray->ShowMainForm();
}

void TForm1::TrayBalloonClick(QObject* source)
{
    Tray->ShowMainForm();
    // The tab may have been closed, or be on its way out, since its message came.
    auto* tab = qobject_cast<QWidget*>(source);
    if (tab && MainPageCtrl->indexOf(tab) >= 0 && !(FManage && FManage->IsClosing(tab)))
        MainPageCtrl->setCurrentWidget(tab);
}

void TForm1::N4Click()
{
    // Closing a window that is hidden in the tray is no closing of the last window to
    // Qt, yet it must end the program all the same.
    const bool hidden = isHidden();
    close();
    if (hidden && testAttribute(Qt::WA_QuitOnClose) && QApplication::quitOnLastWindowClosed())
        QCoreApplication::quit();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (FManage)
        Dialogs::Guarded([this] {
            QList<QWidget*> tabs;
            for (int i = 1; i < MainPageCtrl->count(); ++i)
                tabs.append(MainPageCtrl->widget(i));
            FManage->ClosePages(tabs);
        });
    QMainWindow::closeEvent(event);
}

void TForm1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        Tray->HandleMinimize();
}

void TForm1::TabSheet1Resize()
{
    const int left = HalfToEven(TabSheet1->width()) - HalfToEven(LoginFormPanel->width());
    const int top = HalfToEven(TabSheet1->height()) - HalfToEven(LoginFormPanel->height() + 100);
    LoginFormPanel->move(left, top);
}

void TForm1::LoginBtnClick()
{
    if (RoomList->currentText().isEmpty()) {
        Dialogs::ShowMessage(QStringLiteral("请选择聊天室    "));
        return;
    }
    if (NameList->currentText().isEmpty()) {
        Dialogs::ShowMessage(QStringLiteral("请选择/填写用户名    "));
        return;
    }
    // A typed name or password that would reach the room as "?" is refused here.
    if (!EntryText::Check(NameList->currentText(), QStringLiteral("用户名")) ||
        !EntryText::Check(Pass->text(), QStringLiteral("密码")))
        return;
    if (!FConf || !FManage)
        return;
    Dialogs::Guarded([this] {
        const QByteArray room = Cp936::Encode(RoomList->currentText());
        const QByteArray user = Cp936::Encode(NameList->currentText());
        // A password typed for this login wins over the stored one; it is never stored.
        const QByteArray password =
            Pass->text().isEmpty() ? FConf->ReadUser(user) : Cp936::Encode(Pass->text());
        const QByteArray address = FConf->ReadRoom(room);
        FManage->OpenRoom(room, address, user, password);
    });
}

void TForm1::ExpectLogin()
{
    QString address;
    const QString user = NameList->currentText();
    // A name being typed is opened by its press: no folder for every prefix of a name.
    const bool stored =
        !user.isEmpty() && NameList->findText(user, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
    if (FConf && stored && !RoomList->currentText().isEmpty()) {
        try {
            address = Cp936::Decode(FConf->ReadRoom(Cp936::Encode(RoomList->currentText())));
        } catch (...) {
            // An unreadable file is told when the user presses; nothing is opened ahead.
        }
    }
    Profiles::Expect(address, Cp936::Encode(user));
}

void TForm1::webShowMessage(const QString& text)
{
    // The text passes through the program's narrow code page like every other text.
    StatusPanel->setText(Cp936::Decode(Cp936::Encode(text)));
}

void TForm1::LoadChatWebSite()
{
    if (!FConf)
        return;
    const QByteArrayList keys = FConf->GetKeys(TConf::WebsiteSection);
    const QList<QAction*> items = WebsiteMenu->actions();
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        WebsiteMenu->removeAction(items.at(i));
        delete items.at(i);
    }
    for (const QByteArray& key : keys) {
        if (key == "-") {
            WebsiteMenu->addSeparator();
            continue;
        }
        QAction* item = WebsiteMenu->addAction(Cp936::Decode(key));
        // The item keeps its key's own bytes: the caption gains an accelerator when the
        // menu opens, and a key need not survive the trip through a caption at all.
        item->setData(key);
        connect(item, &QAction::triggered, this, [this, item] { WebSiteItemOnclick(item); });
    }
    ShowWebsiteList(!WebsiteMenu->actions().isEmpty());
}

void TForm1::ShowWebsiteList(bool list)
{
    // Qt would drop an empty list from the bar; without items the entry is a plain
    // command that does nothing.
    QAction* menuEntry = WebsiteMenu->menuAction();
    if (MainMenu->actions().contains(menuEntry) == list)
        return;
    QAction* shown = list ? FWebsiteEntry : menuEntry;
    MainMenu->insertAction(shown, list ? menuEntry : FWebsiteEntry);
    MainMenu->removeAction(shown);
}

void TForm1::WebSiteItemOnclick(QAction* sender)
{
    if (!FConf || !FManage)
        return;
    // The address is read at the click, so a change made meanwhile counts.
    const QByteArray address =
        FConf->ReadValue(TConf::WebsiteSection, sender->data().toByteArray());
    Dialogs::Guarded([this, &address] { FManage->OpenUrl(address); });
}
