#include "platform/menuaccel.h"

#include "core/accel.h"
#include "core/cp936.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

namespace {

constexpr char KInstalled[] = "quorvexAutoHotkeys";

void ApplyToActions(const QList<QAction*>& actions)
{
    QList<TMenuCaption> items;
    items.reserve(actions.size());
    for (const QAction* action : actions) {
        const QByteArray caption =
            action->isSeparator() ? QByteArrayLiteral("-") : Cp936::Encode(action->text());
        items.append({caption, action->isVisible()});
    }
    const QList<QByteArray> captions = AutoHotkeys(items);
    for (qsizetype i = 0; i < actions.size(); ++i) {
        // Only a changed caption is written back, so a second opening touches nothing.
        if (captions.at(i) != items.at(i).Caption)
            actions.at(i)->setText(Cp936::Decode(captions.at(i)));
    }
}

void InstallOnSubMenus(const QList<QAction*>& actions)
{
    for (const QAction* action : actions) {
        if (QMenu* sub = action->menu())
            InstallAutoHotkeys(sub);
    }
}

// Re-applies the rule to a menu bar once the entries being added or changed in this turn
// of the event loop are all in place, so that a bar built item by item ends up as if it
// had been built at once.
class TMenuBarWatch : public QObject {
public:
    explicit TMenuBarWatch(QMenuBar* bar)
        : QObject(bar)
        , FBar(bar)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == FBar && (type == QEvent::ActionAdded || type == QEvent::ActionChanged) &&
            !FPending) {
            FPending = true;
            QTimer::singleShot(0, this, [this] {
                FPending = false;
                if (FBar) {
                    ApplyAutoHotkeys(FBar);
                    InstallOnSubMenus(FBar->actions());
                }
            });
        }
        return false;
    }

private:
    QPointer<QMenuBar> FBar;
    bool FPending = false;
};

} // namespace

void ApplyAutoHotkeys(QMenu* menu)
{
    ApplyToActions(menu->actions());
}

void ApplyAutoHotkeys(QMenuBar* bar)
{
    ApplyToActions(bar->actions());
}

void InstallAutoHotkeys(QMenu* menu)
{
    if (menu->property(KInstalled).toBool())
        return;
    menu->setProperty(KInstalled, true);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        ApplyAutoHotkeys(menu);
        // Sub-menus added since the last opening are caught here, before they can open.
        InstallOnSubMenus(menu->actions());
    });
}

void InstallAutoHotkeys(QMenuBar* bar)
{
    if (bar->property(KInstalled).toBool())
        return;
    bar->setProperty(KInstalled, true);
    bar->installEventFilter(new TMenuBarWatch(bar));
    ApplyAutoHotkeys(bar);
    InstallOnSubMenus(bar->actions());
}
