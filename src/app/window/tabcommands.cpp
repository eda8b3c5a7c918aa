#include "app/window/tabcommands.h"

#include "app/tabs/manage.h"
#include "app/tabs/tabstrip.h"
#include "platform/dialogs.h"
#include "platform/menuaccel.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

// F5 belongs to the program, not to one window: it refreshes the active tab from the
// settings dialog, a message box or an open menu too, where a shortcut of the main window
// is blocked by the modal window or out of its context. So it is taken in front of every
// event of the program.
class TTabCommands::TKeyHook : public QObject {
public:
    explicit TKeyHook(TTabCommands* commands)
        : QObject(commands)
        , FCommands(commands)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Alt+F5 is a system key and stays the window's.
        if (key->key() != Qt::Key_F5 || (key->modifiers() & Qt::AltModifier))
            return false;
        // Taken at its first receiver, so it is seen once per key-down (each auto-repeat is
        // a key-down of its own) and never reaches a browser, whose own reload must not run.
        // Claiming the key before the shortcuts are looked up keeps any F5 shortcut quiet.
        key->accept();
        if (type == QEvent::KeyPress)
            FCommands->RefreshClick();
        return true;
    }

private:
    TTabCommands* FCommands;
};

TTabCommands::TTabCommands(QWidget* window, QTabWidget* strip)
    : QObject(strip)
    , FStrip(strip)
{
    FDoublePressTimer = new QTimer(this);
    FDoublePressTimer->setInterval(DoublePressMs);
    FDoublePressTimer->setSingleShot(true);
    connect(FDoublePressTimer, &QTimer::timeout, this, &TTabCommands::DoublePressTimeout);

    FTabMenu = new QMenu(window);
    FTabMenu->setAccessibleName(QStringLiteral("标签菜单"));
    FCloseAction = FTabMenu->addAction(QStringLiteral("关闭"));
    // Kept with the item like any hint; a popup without an owner shows it nowhere.
    FCloseAction->setStatusTip(QStringLiteral("关闭当页标签"));
    FCloseOthersAction = FTabMenu->addAction(QStringLiteral("关闭其它"));
    FCloseAllAction = FTabMenu->addAction(QStringLiteral("关闭所有"));
    FTabMenuSeparator = FTabMenu->addSeparator();
    FRefreshAction = FTabMenu->addAction(QStringLiteral("刷新"));
    FMuteAction = FTabMenu->addAction(QStringLiteral("免打扰(&M)"));
    FMuteAction->setCheckable(true);
    // The menu is about the active tab: it shows that tab's state each time it opens.
    connect(FTabMenu, &QMenu::aboutToShow, this, [this] {
        FMuteAction->setChecked(FManage && FManage->IsMuted(FStrip->currentWidget()));
    });
    connect(FMuteAction, &QAction::triggered, this, [this](bool checked) {
        if (FManage && FStrip->currentIndex() > 0)
            FManage->SetMuted(FStrip->currentWidget(), checked);
    });
    connect(FCloseAction, &QAction::triggered, this, &TTabCommands::CloseClick);
    connect(FCloseOthersAction, &QAction::triggered, this, &TTabCommands::CloseOthersClick);
    connect(FCloseAllAction, &QAction::triggered, this, &TTabCommands::CloseAllClick);
    connect(FRefreshAction, &QAction::triggered, this, &TTabCommands::RefreshClick);
    InstallAutoHotkeys(FTabMenu);

    // Ahead of the strip's other watchers, as the row's own press must come first.
    strip->installEventFilter(this);
    strip->tabBar()->installEventFilter(this);
    // Close buttons and Ctrl+W close through the tab manager like every other command.
    auto* closes = new TTabStrip(window, strip);
    connect(closes, &TTabStrip::CloseRequested, this, [this](QWidget* tab) {
        if (FManage)
            Dialogs::Guarded([this, tab] { FManage->ClosePage(tab); });
    });
    new TKeyHook(this);
}

void TTabCommands::SetManage(TManage* manage)
{
    FManage = manage;
}

// Mouse events on the tab strip's own area (the row of tabs with its empty part, and the
// strip's frame) go to MouseDown and MouseUp. Qt hands an event that a child leaves unused
// on to its parent; such an event began on the child (a page, a scroll button) and is not
// the strip's.
bool TTabCommands::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    if (!press && type != QEvent::MouseButtonRelease)
        return false;
    QTabBar* bar = FStrip->tabBar();
    if (watched != FStrip && watched != bar)
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = widget->mapTo(FStrip, mouse->position().toPoint());

    if (!press) {
        // A release goes to whoever took the press.
        if (FPressedOn != widget)
            return false;
        FPressedOn = nullptr;
        MouseUp(mouse->button(), at);
        return false;
    }

    if (widget->childAt(mouse->position().toPoint()))
        return false;
    FPressedOn = widget;
    if (widget != bar) {
        MouseDown(mouse->button(), at);
        return false;
    }
    // The row makes the pressed tab current first, and MouseDown sees the outcome (the
    // row's tabBarClicked comes before that, and names no button). Whether the row took the
    // press stays with the event: a press it leaves unused still goes on to the strip's
    // parents.
    QPointer<QTabBar> alive = bar;
    static_cast<QObject*>(bar)->event(event);
    if (alive)
        MouseDown(mouse->button(), at);
    return true;
}

void TTabCommands::MouseDown(Qt::MouseButton button, const QPoint& at)
{
    if (!FManage)
        return;
    QTabBar* bar = FStrip->tabBar();
    if (button == Qt::MiddleButton) {
        // A middle click on a tab closes that tab, when the button comes up over it again;
        // a middle press elsewhere on the strip counts like a left one.
        const int index = bar->tabAt(bar->mapFrom(FStrip, at));
        if (index >= 0) {
            FMiddlePressed = FStrip->widget(index);
            return;
        }
    }
    if (button == Qt::RightButton) {
        // The tab under the pointer becomes current, as a left press would make it, and
        // the press then counts as a left one; the menu opens on the release.
        const int index = bar->tabAt(bar->mapFrom(FStrip, at));
        if (index >= 0)
            FStrip->setCurrentIndex(index);
        MouseDown(Qt::LeftButton, at);
        return;
    }
    if (FStrip->currentIndex() == 0)
        return;
    // What the press landed on: a tab, the empty part of the row, or neither (the frame).
    const QPoint onBar = bar->mapFrom(FStrip, at);
    const int index = bar->tabAt(onBar);
    QWidget* tab = index >= 0 ? FStrip->widget(index) : nullptr;
    const bool onRow = !tab && onBar.y() >= 0 && onBar.y() < bar->height();

    // Two quick presses are a double press only where both landed on one tab, or both on
    // the empty part of the row: a user moving quickly from room to room closes nothing.
    const bool same = tab ? FArmedTab == tab : onRow && FArmedOnRow;
    if (FDoublePressTimer->isActive() && same) {
        // A close leaves the timer running: a further quick press closes again.
        if (QWidget* active = FStrip->currentWidget())
            Dialogs::Guarded([this, active] { FManage->ClosePage(active); });
    } else {
        FArmedTab = tab;
        FArmedOnRow = onRow;
        FDoublePressTimer->start();
    }
}

void TTabCommands::MouseUp(Qt::MouseButton button, const QPoint& at)
{
    if (button == Qt::MiddleButton) {
        const QPointer<QWidget> pressed = FMiddlePressed;
        FMiddlePressed = nullptr;
        QTabBar* bar = FStrip->tabBar();
        const int index = bar->tabAt(bar->mapFrom(FStrip, at));
        // Never the home tab, which sits at position 0.
        if (FManage && pressed && index > 0 && FStrip->widget(index) == pressed)
            Dialogs::Guarded([this, pressed] { FManage->ClosePage(pressed); });
        return;
    }
    if (button != Qt::RightButton || !FManage || FStrip->currentIndex() == 0)
        return;
    FTabMenu->popup(QCursor::pos());
}

void TTabCommands::DoublePressTimeout()
{
    FDoublePressTimer->stop();
    FArmedTab = nullptr;
    FArmedOnRow = false;
}

void TTabCommands::CloseClick()
{
    if (!FManage || FStrip->currentIndex() <= 0)
        return;
    Dialogs::Guarded([this] { FManage->ClosePage(FStrip->currentWidget()); });
}

void TTabCommands::RefreshClick()
{
    if (!FManage || FStrip->currentIndex() <= 0)
        return;
    Dialogs::Guarded([this] { FManage->RefreshPage(FStrip->currentWidget()); });
}

void TTabCommands::CloseAllClick()
{
    if (!FManage)
        return;
    Dialogs::Guarded([this] {
        // The tabs there are now, left to right, closed together. Tabs that pages open while
        // the close waits are not among them; a tab that is being closed already goes by
        // itself.
        QList<QWidget*> tabs;
        for (int i = 1; i < FStrip->count(); ++i)
            tabs.append(FStrip->widget(i));
        FManage->ClosePages(tabs);
    });
}

void TTabCommands::CloseOthersClick()
{
    if (!FManage || FStrip->currentIndex() <= 0)
        return;
    Dialogs::Guarded([this] {
        // The tabs there are now on either side of the kept one, closed together; as in
        // CloseAllClick, those that arrive meanwhile stay.
        const int keep = FStrip->currentIndex();
        QList<QWidget*> left;
        QList<QWidget*> right;
        for (int i = 1; i < keep; ++i)
            left.append(FStrip->widget(i));
        for (int i = keep + 1; i < FStrip->count(); ++i)
            right.append(FStrip->widget(i));
        // They go in turns: one left of the kept one, from the left, then one right of it,
        // from the right.
        QList<QWidget*> tabs;
        while (!left.isEmpty() || !right.isEmpty()) {
            if (!left.isEmpty())
                tabs.append(left.takeFirst());
            if (!right.isEmpty())
                tabs.append(right.takeLast());
        }
        FManage->ClosePages(tabs);
    });
}
