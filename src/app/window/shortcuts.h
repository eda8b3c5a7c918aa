#pragma once
// TShortcuts: the main window's keys for moving between tabs and bringing a closed tab
// back. They are window shortcuts, so they work wherever the focus is in the window, a
// page's inside included:
//   Ctrl+Tab, Ctrl+PgDn             the next tab (after the last: the home tab)
//   Ctrl+Shift+Tab, Ctrl+PgUp       the previous tab (before the home tab: the last)
//   Alt+1 … Alt+8                   the tab at that place, the home tab being the first
//   Alt+9                           the last tab
//   Ctrl+Shift+T                    the tab closed last, opened again

#include <QList>
#include <QObject>

class QAction;
class TMainWindow;

class TShortcuts : public QObject {
    Q_OBJECT
public:
    explicit TShortcuts(TMainWindow* form);

    QAction* NextTabAction() const { return FNextTab; }
    QAction* PreviousTabAction() const { return FPreviousTab; }
    // Alt+1 … Alt+9, in that order.
    const QList<QAction*>& GoToTabActions() const { return FGoToTab; }
    QAction* ReopenTabAction() const { return FReopenTab; }

private:
    QAction* AddAction(const QString& name, const QList<QKeySequence>& keys);
    void Step(int by);
    void GoTo(int place);
    void Reopen();

    TMainWindow* FForm;
    QAction* FNextTab;
    QAction* FPreviousTab;
    QList<QAction*> FGoToTab;
    QAction* FReopenTab;
};
