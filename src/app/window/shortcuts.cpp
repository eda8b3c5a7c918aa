/*
 * Binds the window's keys to actions and carries them out on the tab strip and the active tab. The
 * constructor makes every action through AddAction and connects it to a small handler. No handler
 * remembers a tab: each looks up the strip or the tab manager when its key is pressed, so tabs may
 * come and go in between.
 */
#include "app/window/shortcuts.h"

#include "app/tabs/manage.h"
#include "app/tabs/tab.h"
#include "app/window/mainwindow.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QKeySequence>
#include <QTabWidget>

TShortcuts::TShortcuts(TMainWindow* form)
    : QObject(form)
    , FForm(form)
{
    // Shift+Tab comes as Backtab; both spellings are bound so either reaches the action.
    FNextTab =
        AddAction(QStringLiteral("NextTabAction"), {QKeySequence(Qt::CTRL | Qt::Key_Tab),
                                                    QKeySequence(Qt::CTRL | Qt::Key_PageDown)});
    FPreviousTab = AddAction(QStringLiteral("PreviousTabAction"),
                             {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                              QKeySequence(Qt::CTRL | Qt::Key_PageUp)});
    connect(FNextTab, &QAction::triggered, this, [this] { Step(1); });
    connect(FPreviousTab, &QAction::triggered, this, [this] { Step(-1); });

    // Key codes of the digits are consecutive, so Key_0 + 3 is Key_3. The lambda takes place by
    // value, since the loop variable is gone when the key is pressed.
    for (int place = 1; place <= 9; ++place) {
        QAction* action = AddAction(QStringLiteral("GoToTab%1Action").arg(place),
                                    {QKeySequence(Qt::ALT | Qt::Key(Qt::Key_0 + place))});
        connect(action, &QAction::triggered, this, [this, place] { GoTo(place); });
        FGoToTab.append(action);
    }

    FReopenTab = AddAction(QStringLiteral("ReopenTabAction"),
                           {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T)});
    connect(FReopenTab, &QAction::triggered, this, &TShortcuts::Reopen);

    FFind = AddAction(QStringLiteral("FindAction"), {QKeySequence(Qt::CTRL | Qt::Key_F)});
    connect(FFind, &QAction::triggered, this, [this] {
        if (TTab* tab = CurrentTab())
            tab->OpenFindBar();
    });
    // Ctrl++ is Ctrl+Shift+= on most keyboards, and comes as either.
    FZoomIn =
        AddAction(QStringLiteral("ZoomInAction"),
                  {QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus),
                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Equal),
                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus)});
    FZoomOut = AddAction(QStringLiteral("ZoomOutAction"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    FZoomReset = AddAction(QStringLiteral("ZoomResetAction"), {QKeySequence(Qt::CTRL | Qt::Key_0)});
    connect(FZoomIn, &QAction::triggered, this, [this] { ZoomBy(1); });
    connect(FZoomOut, &QAction::triggered, this, [this] { ZoomBy(-1); });
    // Direction 0 stands for the reset, beside 1 for in and -1 for out.
    connect(FZoomReset, &QAction::triggered, this, [this] { ZoomBy(0); });
}

TTab* TShortcuts::CurrentTab() const
{
    TManage* manage = FForm->Manage();
    // Null when there is no manager or the current page has no tab object; find and zoom then do
    // nothing.
    return manage ? manage->Tab(FForm->MainPageCtrl()->currentWidget()) : nullptr;
}

void TShortcuts::ZoomBy(int direction)
{
    if (TTab* tab = CurrentTab())
        tab->ZoomBy(direction);
}

QAction* TShortcuts::AddAction(const QString& name, const QList<QKeySequence>& keys)
{
    // The window owns the action, while the connections are bound to this object and end with it.
    auto* action = new QAction(FForm);
    action->setObjectName(name);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only once its action is added to a widget; being its child is not enough.
    FForm->addAction(action);
    return action;
}

void TShortcuts::Step(int by)
{
    QTabWidget* strip = FForm->MainPageCtrl();
    const int count = strip->count();
    if (count < 2)
        return;
    // Adding count keeps the left side of % from going negative: with 4 tabs, back from 0 is (0 -
    // 1 + 4) % 4 = 3, and forward from 3 is (3 + 1 + 4) % 4 = 0. The check above also keeps count
    // from being zero here.
    strip->setCurrentIndex((strip->currentIndex() + by + count) % count);
}

void TShortcuts::GoTo(int place)
{
    QTabWidget* strip = FForm->MainPageCtrl();
    // With 4 tabs, place 9 gives index 3 and place 6 gives 5, which the range check ignores. An
    // empty strip gives -1 for place 9, ignored as well.
    const int index = place == 9 ? strip->count() - 1 : place - 1;
    if (index >= 0 && index < strip->count())
        strip->setCurrentIndex(index);
}

void TShortcuts::Reopen()
{
    if (TManage* manage = FForm->Manage())
        Dialogs::Guarded([manage] { manage->ReopenClosed(); });
}
