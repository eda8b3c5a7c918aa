// The tab strip's commands: a double press closes the active tab, a right click opens the
// tab menu, and F5 anywhere in the program refreshes the active tab. The home tab (always
// at position 0) is never closed or refreshed by any of them.

#include "app/window/mainwindow.h"

#include "app/tabs/manage.h"
#include "app/tabs/tabstrip.h"
#include "app/window/shortcuts.h"
#include "core/errors.h"
#include "platform/dialogs.h"
#include "platform/menuaccel.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <exception>

namespace {

constexpr int DoublePressMs = 200;

// Puts the window's MsgHandler in front of every event of the program.
class TMsgHook : public QObject {
public:
    explicit TMsgHook(TMainWindow* form)
        : QObject(form)
        , FForm(form)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        bool handled = false;
        FForm->MsgHandler(watched, event, handled);
        return handled;
    }

private:
    TMainWindow* FForm;
};

// Turns mouse events on the tab strip's own area (the row of tabs with its empty part,
// and the strip's frame) into the window's MainPageCtrlMouseDown and MainPageCtrlMouseUp.
// Qt hands an event that a child leaves unused on to its parent; such an event began on
// the child (a page, a scroll button) and is not the strip's.
class TTabStripHook : public QObject {
public:
    TTabStripHook(TMainWindow* form, QTabWidget* strip)
        : QObject(strip)
        , FForm(form)
        , FStrip(strip)
    {
        strip->installEventFilter(this);
        strip->tabBar()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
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
            FForm->MainPageCtrlMouseUp(FStrip, mouse->button(), mouse->modifiers(), at.x(), at.y());
            return false;
        }

        if (widget->childAt(mouse->position().toPoint()))
            return false;
        FPressedOn = widget;
        if (widget != bar) {
            FForm->MainPageCtrlMouseDown(FStrip, mouse->button(), mouse->modifiers(), at.x(),
                                         at.y());
            return false;
        }
        // The row makes the pressed tab current first, and the handler sees the outcome.
        // Whether the row took the press stays with the event: a press it leaves unused
        // still goes on to the strip's parents.
        QPointer<QTabBar> alive = bar;
        static_cast<QObject*>(bar)->event(event);
        if (alive)
            FForm->MainPageCtrlMouseDown(FStrip, mouse->button(), mouse->modifiers(), at.x(),
                                         at.y());
        return true;
    }

private:
    TMainWindow* FForm;
    QTabWidget* FStrip;
    QPointer<QWidget> FPressedOn;
};

} // namespace

void TMainWindow::CreateTabStrip()
{
    FDoublePressTimer = new QTimer(this);
    FDoublePressTimer->setInterval(DoublePressMs);
    FDoublePressTimer->setSingleShot(true);
    connect(FDoublePressTimer, &QTimer::timeout, this, &TMainWindow::DoublePressTimeout);

    FTabMenu = new QMenu(this);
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
        FMuteAction->setChecked(FManage && FManage->IsMuted(FMainPageCtrl->currentWidget()));
    });
    connect(FMuteAction, &QAction::triggered, this, [this](bool checked) {
        if (FManage && FMainPageCtrl->currentIndex() > 0)
            FManage->SetMuted(FMainPageCtrl->currentWidget(), checked);
    });
    connect(FCloseAction, &QAction::triggered, this, &TMainWindow::CloseClick);
    connect(FCloseOthersAction, &QAction::triggered, this, &TMainWindow::CloseOthersClick);
    connect(FCloseAllAction, &QAction::triggered, this, &TMainWindow::CloseAllClick);
    connect(FRefreshAction, &QAction::triggered, this, &TMainWindow::RefreshClick);
    InstallAutoHotkeys(FTabMenu);

    new TTabStripHook(this, FMainPageCtrl);
    // Close buttons and Ctrl+W close through the tab manager like every other command.
    auto* strip = new TTabStrip(this, FMainPageCtrl);
    connect(strip, &TTabStrip::CloseRequested, this, [this](QWidget* tab) {
        if (FManage)
            Dialogs::Guarded([this, tab] { FManage->ClosePage(tab); });
    });
    new TShortcuts(this);
}

void TMainWindow::InstallMsgHandler()
{
    if (FMsgHook)
        return;
    FMsgHook = new TMsgHook(this);
    qApp->installEventFilter(FMsgHook);
}

void TMainWindow::MsgHandler(QObject* receiver, QEvent* msg, bool& handled)
{
    Q_UNUSED(receiver);
    const QEvent::Type type = msg->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return;
    const auto* key = static_cast<QKeyEvent*>(msg);
    // Alt+F5 is a system key and stays the window's.
    if (key->key() != Qt::Key_F5 || (key->modifiers() & Qt::AltModifier))
        return;
    // Taken at its first receiver, so it is seen once per key-down (each auto-repeat is a
    // key-down of its own) and never reaches a browser, whose own reload must not run.
    msg->accept();
    handled = true;
    // Claiming the key before the shortcuts are looked up keeps any F5 shortcut quiet.
    if (type == QEvent::ShortcutOverride)
        return;
    if (!FManage || FMainPageCtrl->currentIndex() == 0)
        return;
    Dialogs::Guarded([this] { FManage->RefreshPage(FMainPageCtrl->currentWidget()); });
}

void TMainWindow::MainPageCtrlMouseDown(QObject* sender, Qt::MouseButton button,
                                        Qt::KeyboardModifiers shift, int x, int y)
{
    if (!FManage)
        return;
    if (button == Qt::MiddleButton) {
        // A middle click on a tab closes that tab, when the button comes up over it again;
        // a middle press elsewhere on the strip counts like a left one.
        QTabBar* bar = FMainPageCtrl->tabBar();
        const int index = bar->tabAt(bar->mapFrom(FMainPageCtrl, QPoint(x, y)));
        if (index >= 0) {
            FMiddlePressed = FMainPageCtrl->widget(index);
            return;
        }
    }
    if (button == Qt::RightButton) {
        // The tab under the pointer becomes current, as a left press would make it, and
        // the press then counts as a left one; the menu opens on the release.
        QTabBar* bar = FMainPageCtrl->tabBar();
        const int index = bar->tabAt(bar->mapFrom(FMainPageCtrl, QPoint(x, y)));
        if (index >= 0)
            FMainPageCtrl->setCurrentIndex(index);
        MainPageCtrlMouseDown(sender, Qt::LeftButton, shift, x, y);
        return;
    }
    if (FMainPageCtrl->currentIndex() == 0)
        return;
    // What the press landed on: a tab, the empty part of the row, or neither (the frame).
    QTabBar* bar = FMainPageCtrl->tabBar();
    const QPoint onBar = bar->mapFrom(FMainPageCtrl, QPoint(x, y));
    const int index = bar->tabAt(onBar);
    QWidget* tab = index >= 0 ? FMainPageCtrl->widget(index) : nullptr;
    const bool onRow = !tab && onBar.y() >= 0 && onBar.y() < bar->height();

    // Two quick presses are a double press only where both landed on one tab, or both on
    // the empty part of the row: a user moving quickly from room to room closes nothing.
    const bool same = tab ? FArmedTab == tab : onRow && FArmedOnRow;
    if (FDoublePressTimer->isActive() && same) {
        // A close leaves the timer running: a further quick press closes again.
        if (QWidget* active = FMainPageCtrl->currentWidget())
            Dialogs::Guarded([this, active] { FManage->ClosePage(active); });
    } else {
        FArmedTab = tab;
        FArmedOnRow = onRow;
        FDoublePressTimer->start();
    }
}

void TMainWindow::MainPageCtrlMouseUp(QObject* sender, Qt::MouseButton button,
                                      Qt::KeyboardModifiers shift, int x, int y)
{
    Q_UNUSED(sender);
    Q_UNUSED(shift);
    if (button == Qt::MiddleButton) {
        const QPointer<QWidget> pressed = FMiddlePressed;
        FMiddlePressed = nullptr;
        QTabBar* bar = FMainPageCtrl->tabBar();
        const int index = bar->tabAt(bar->mapFrom(FMainPageCtrl, QPoint(x, y)));
        // Never the home tab, which sits at position 0.
        if (FManage && pressed && index > 0 && FMainPageCtrl->widget(index) == pressed)
            Dialogs::Guarded([this, pressed] { FManage->ClosePage(pressed); });
        return;
    }
    if (button != Qt::RightButton || !FManage || FMainPageCtrl->currentIndex() == 0)
        return;
    FTabMenu->popup(QCursor::pos());
}

void TMainWindow::DoublePressTimeout()
{
    FDoublePressTimer->stop();
    FArmedTab = nullptr;
    FArmedOnRow = false;
}

void TMainWindow::CloseClick()
{
    if (!FManage || FMainPageCtrl->currentIndex() <= 0)
        return;
    Dialogs::Guarded([this] { FManage->ClosePage(FMainPageCtrl->currentWidget()); });
}

void TMainWindow::RefreshClick()
{
    if (!FManage || FMainPageCtrl->currentIndex() <= 0)
        return;
    Dialogs::Guarded([this] { FManage->RefreshPage(FMainPageCtrl->currentWidget()); });
}

void TMainWindow::CloseAllClick()
{
    if (!FManage)
        return;
    Dialogs::Guarded([this] {
        // The tabs there are now, left to right, closed together. Tabs that pages open while
        // the close waits are not among them; a tab that is being closed already goes by
        // itself.
        QList<QWidget*> tabs;
        for (int i = 1; i < FMainPageCtrl->count(); ++i)
            tabs.append(FMainPageCtrl->widget(i));
        FManage->ClosePages(tabs);
    });
}

void TMainWindow::CloseOthersClick()
{
    if (!FManage || FMainPageCtrl->currentIndex() <= 0)
        return;
    Dialogs::Guarded([this] {
        // The tabs there are now on either side of the kept one, closed together; as in
        // CloseAllClick, those that arrive meanwhile stay.
        const int keep = FMainPageCtrl->currentIndex();
        QList<QWidget*> left;
        QList<QWidget*> right;
        for (int i = 1; i < keep; ++i)
            left.append(FMainPageCtrl->widget(i));
        for (int i = keep + 1; i < FMainPageCtrl->count(); ++i)
            right.append(FMainPageCtrl->widget(i));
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
