#pragma once
// TLoadMeter: the status bar's load progress at its right. It follows the active tab of
// the tab strip and shows "载入 45%" while that tab's page loads; it hides when the page
// is complete and for a page without a watch (the home tab).

#include <QPointer>
#include <QProgressBar>

class QTabWidget;
class TTabWatch;

class TLoadMeter : public QProgressBar {
    Q_OBJECT
public:
    TLoadMeter(QTabWidget* pages, QWidget* parent);

private:
    void Follow();
    void Update();

    QPointer<QTabWidget> FPages;
    QPointer<TTabWatch> FWatch;
    QMetaObject::Connection FConnection;
};
