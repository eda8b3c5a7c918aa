#pragma once
// TShortcuts: the main window's keys for moving between tabs, bringing a closed tab back,
// finding on a page and zooming it. They are window shortcuts, so they work wherever the
// focus is in the window, a page's inside included:
//   Ctrl+Tab, Ctrl+PgDn             the next tab (after the last: the home tab)
//   Ctrl+Shift+Tab, Ctrl+PgUp       the previous tab (before the home tab: the last)
//   Alt+1 … Alt+8                   the tab at that place, the home tab being the first
//   Alt+9                           the last tab
//   Ctrl+Shift+T                    the tab closed last, opened again
//   Ctrl+F                          the find bar of the active room or web tab
//   Ctrl+= (Ctrl++), Ctrl+-, Ctrl+0 its page zoomed in, out, back to its own size
// The home tab is the program's own page: nothing to find or zoom there.

#include <QList>
#include <QObject>

class QAction;
class TMainWindow;
class TTab;

class TShortcuts : public QObject {
    Q_OBJECT
public:
    explicit TShortcuts(TMainWindow* form);

    QAction* NextTabAction() const { return FNextTab; }
    QAction* PreviousTabAction() const { return FPreviousTab; }
    // Alt+1 … Alt+9, in that order.
    const QList<QAction*>& GoToTabActions() const { return FGoToTab; }
    QAction* ReopenTabAction() const { return FReopenTab; }
    QAction* FindAction() const { return FFind; }
    QAction* ZoomInAction() const { return FZoomIn; }
    QAction* ZoomOutAction() const { return FZoomOut; }
    QAction* ZoomResetAction() const { return FZoomReset; }

private:
    QAction* AddAction(const QString& name, const QList<QKeySequence>& keys);
    void Step(int by);
    void GoTo(int place);
    void Reopen();
    // The active room or web tab; nullptr on the home tab.
    TTab* CurrentTab() const;
    void ZoomBy(int direction);

    TMainWindow* FForm;
    QAction* FNextTab;
    QAction* FPreviousTab;
    QList<QAction*> FGoToTab;
    QAction* FReopenTab;
    QAction* FFind;
    QAction* FZoomIn;
    QAction* FZoomOut;
    QAction* FZoomReset;
};
