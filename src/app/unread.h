#pragma once
// TUnreadMarks: a room or web tab whose page changed its title or raised a message while
// the tab was not active is marked in the tab strip until the user makes it active. The
// mark is the tab's text colour and a dot beside the caption, on the side away from the
// close button; the caption itself and the tab's icon stay as they are. The window title
// and the notification-area icon's tool tip count the marked tabs: "Quorvex (2)".

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QTabWidget;
class QWidget;
class TCoolTrayIcon;

class TUnreadMarks : public QObject {
    Q_OBJECT
public:
    // The window's title and the icon's tool tip as they are now are the unmarked ones.
    TUnreadMarks(QTabWidget* strip, TCoolTrayIcon* tray);

    // Marks the tab unless it is active, is no room or web tab, or is not on the strip.
    void Mark(QWidget* tab);
    bool IsMarked(QWidget* tab) const;
    int Count() const;

    static QColor MarkColor();
    // The dot's object name, for whoever looks for it.
    static QString DotName();

private:
    void Clear(QWidget* tab);
    void Show(QWidget* tab, bool marked);
    void ShowCount();

    QPointer<QTabWidget> FStrip;
    QPointer<TCoolTrayIcon> FTray;
    QString FTitle;
    QString FHint;
    QList<QPointer<QWidget>> FMarked;
};
