#include "app/window/traywiring.h"

#include "app/tabs/attention.h"
#include "platform/launcherentry.h"
#include "platform/menuaccel.h"
#include "platform/tray.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QMenu>
#include <QWidget>

TTrayWiring::TTrayWiring(QWidget* window)
    : QObject(window)
    , FWindow(window)
{
    FMenu = new QMenu(window);
    FShowWindowAction = FMenu->addAction(QStringLiteral("显示窗口(&S)"));
    FAboutAction = FMenu->addAction(QStringLiteral("关于软件(&A)"));
    CreateQuietMenu();
    FMenu->addSeparator();
    FQuitAction = FMenu->addAction(QStringLiteral("退出(&X)"));
    connect(FShowWindowAction, &QAction::triggered, this, &TTrayWiring::ShowWindowClick);
    connect(FAboutAction, &QAction::triggered, this, &TTrayWiring::AboutAsked);
    connect(FQuitAction, &QAction::triggered, this, &TTrayWiring::QuitAsked);
    // The items get accelerators of their own each time the menu opens.
    InstallAutoHotkeys(FMenu);
    FMenu->setAccessibleName(QStringLiteral("通知区域图标菜单"));

    FTray = new TCoolTrayIcon(window);
    FTray->SetHint(QStringLiteral("Quorvex"));
    FTray->SetIcon(QIcon(QStringLiteral(":/resources/quorvex.svg")));
    FTray->SetPopupMenu(FMenu);
    FTray->MinimizeToTray = true;
    connect(FTray, &TCoolTrayIcon::DoubleClicked, this, &TTrayWiring::TrayDblClick);
    connect(FTray, &TCoolTrayIcon::BalloonClicked, this, &TTrayWiring::TrayBalloonClick);
    FTray->SetIconVisible(true);
    FLauncher = new TLauncherEntry(this);
}

void TTrayWiring::CreateQuietMenu()
{
    FQuietMenu = FMenu->addMenu(QStringLiteral("免打扰(&M)"));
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

void TTrayWiring::SetAttention(TAttention* attention)
{
    FAttention = attention;
}

void TTrayWiring::ShowWindow()
{
    FTray->ShowMainForm();
}

void TTrayWiring::ShowNews(int count)
{
    FTray->SetBadgeCount(count);
    FLauncher->Show(count, count > 0 && !FWindow->isActiveWindow());
}

void TTrayWiring::ShowWindowClick()
{
    emit ShowWindowAsked();
}

void TTrayWiring::TrayDblClick()
{
    emit ShowWindowAsked();
}

void TTrayWiring::TrayBalloonClick(QObject* source)
{
    emit ShowTabAsked(source);
}
