#pragma once
// TLoadMeter: the status bar's load progress at its right. It follows the active tab of
// the tab strip and shows "载入 45%" while that tab's page loads; it is hidden, and takes
// no room from the status panel, when the page is complete and for a page that is no
// room or web tab (the home tab).

#include <QPointer>
#include <QWidget>

class QProgressBar;
class QTabWidget;
class TTab;

class TLoadMeter : public QWidget {
    Q_OBJECT
public:
    TLoadMeter(QTabWidget* pages, QWidget* parent);

    // What the meter reads, "载入 45%".
    QString Text() const;

private:
    void Follow();
    void Update();

    QProgressBar* FBar;
    QPointer<QTabWidget> FPages;
    QPointer<TTab> FTab;
    QMetaObject::Connection FConnection;
};
