#pragma once
// TTabStrip: what the tab strip offers beyond the tab menu and the double press. Every room
// and web tab has a close button; Ctrl+W (and Ctrl+F4) closes the active tab; both ask
// for the close with CloseRequested, and neither ever reaches the home tab. Long captions are
// elided, and each tab's tool tip gives its whole caption, a room tab's with the user
// logged in. The home tab stays in sight: while the row is scrolled so far that the home
// tab has left it, a copy of the home tab stands pinned before the row, and a press on it
// makes the home tab active.

#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QTabWidget;
class QWidget;
class THomePin;

class TTabStrip : public QObject {
    Q_OBJECT
public:
    // Works on the strip of window.
    TTabStrip(QWidget* window, QTabWidget* strip);

    // The tab's tool tip as plain text.
    static QString ToolTip(const QTabWidget* strip, int index);
    // What a screen reader says of the tab: its room or site, a room's user, and what the
    // tab is going through (trouble, news, a load).
    static QString AccessibleName(const QTabWidget* strip, int index);
    // Plain text as a tool tip shows it: as text, never as markup.
    static QString AsText(const QString& text);

    QAction* CloseAction() const { return FCloseAction; }
    // The pinned home tab; shown only while the home tab is out of sight.
    QWidget* HomePin() const;

signals:
    // The user asked for the tab to be closed.
    void CloseRequested(QWidget* tab);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Close(int index);
    void CheckHomeInSight();
    void NameScrollButtons();

    QPointer<QTabWidget> FStrip;
    QAction* FCloseAction;
    THomePin* FHomePin;
    bool FCheckQueued = false;
};
