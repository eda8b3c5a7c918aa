#pragma once
// TTabCommands: the tab strip's commands.
//   - Two presses within DoublePressMs on one tab, or both on the empty part of the row,
//     close the active tab; a further quick press closes the next one.
//   - A middle click on a tab closes that tab.
//   - A right press makes the tab under the pointer current and counts as a left press;
//     its release opens the tab menu: "关闭", "关闭其它", "关闭所有", "刷新", "免打扰(&M)".
//   - Every tab but the home tab has a close button, and Ctrl+W closes the active tab.
//   - F5 anywhere in the program, in any of its windows and whichever widget has the focus,
//     refreshes the active tab.
// The home tab (always at position 0) is never closed or refreshed by any of them. They act
// through the tab manager given to SetManage; without one they do nothing.

#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QPoint;
class QTabWidget;
class QTimer;
class QWidget;
class TManage;

class TTabCommands : public QObject {
    Q_OBJECT
public:
    static constexpr int DoublePressMs = 200;

    // Works on the strip of window; lives as long as the strip.
    TTabCommands(QWidget* window, QTabWidget* strip);

    void SetManage(TManage* manage);

    QMenu* TabMenu() const { return FTabMenu; }
    QAction* CloseAction() const { return FCloseAction; }             // "关闭"
    QAction* CloseOthersAction() const { return FCloseOthersAction; } // "关闭其它"
    QAction* CloseAllAction() const { return FCloseAllAction; }       // "关闭所有"
    QAction* TabMenuSeparator() const { return FTabMenuSeparator; }
    QAction* RefreshAction() const { return FRefreshAction; } // "刷新"
    QAction* MuteAction() const { return FMuteAction; } // "免打扰(&M)", checked while muted
    // Runs for DoublePressMs from a press that arms it; stopped at start.
    QTimer* DoublePressTimer() const { return FDoublePressTimer; }

    // The tab menu's commands, on the active tab.
    void CloseClick();
    void CloseOthersClick();
    void CloseAllClick();
    void RefreshClick();

protected:
    // Presses and releases on the strip's own area.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class TKeyHook;

    // In the strip's coordinates.
    void MouseDown(Qt::MouseButton button, const QPoint& at);
    void MouseUp(Qt::MouseButton button, const QPoint& at);
    void DoublePressTimeout();

    QTabWidget* FStrip;
    QPointer<TManage> FManage;
    QMenu* FTabMenu;
    QAction* FCloseAction;
    QAction* FCloseOthersAction;
    QAction* FCloseAllAction;
    QAction* FTabMenuSeparator;
    QAction* FRefreshAction;
    QAction* FMuteAction;
    QTimer* FDoublePressTimer;
    // Where the press that armed the double-press timer landed: a tab (it may have gone
    // since), or the empty part of the tab row.
    QPointer<QWidget> FArmedTab;
    bool FArmedOnRow = false;
    // The tab a middle press came down on; a release over the same tab closes it.
    QPointer<QWidget> FMiddlePressed;
    // The strip or its row, whichever took the last press; its release is the strip's.
    QPointer<QWidget> FPressedOn;
};
