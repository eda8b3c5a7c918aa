#pragma once
// TStatusArea: the main window's status bar. Its one panel holds the text that pages and
// the program put there, cut to the window, and is the bar's one link, to the maker's
// page; the active tab's load progress and the downloads sit at its right. A page's
// refused window is told there for a while, in the panel's place.

#include "platform/browser.h"

#include <QObject>
#include <QString>

class QMainWindow;
class QStatusBar;
class QTabWidget;
class TDownloads;
class TElidedLabel;
class TLoadMeter;

class TStatusArea : public QObject {
    Q_OBJECT
public:
    // The bar becomes the window's; the load meter follows the active tab of pages, and
    // the downloads show their progress at the bar's right.
    TStatusArea(QMainWindow* window, QTabWidget* pages, TDownloads& downloads);

    QStatusBar* Bar() const { return FBar; }
    TElidedLabel* Panel() const { return FPanel; }
    TLoadMeter* LoadMeter() const { return FLoadMeter; }

    // The panel's text, shown as given (plain text).
    void SetText(const QString& text);
    // A page's new window was refused: the bar says why for a while.
    void ShowWindowRefused(TEmbeddedWB::TRefusal why);
    // How long the bar says so.
    static constexpr int RefusalShownMs = 10000;
    // A click on the panel, the bar's one link.
    void StatusBarClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStatusBar* FBar;
    TElidedLabel* FPanel;
    TLoadMeter* FLoadMeter;
};
