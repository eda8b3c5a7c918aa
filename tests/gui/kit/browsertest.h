#pragma once
// TBrowserTest: the base of the tests of the browser on its own, outside a main window.
// Each test function has a room server of its own and a shown window that holds the
// browsers it makes: init() calls BeginWindow, cleanup() EndWindow.

#include "roomserver.h"

#include <QObject>
#include <QSize>
#include <QWidget>
#include <memory>

class TEmbeddedWB;

class TBrowserTest : public QObject {
    Q_OBJECT

protected:
    // The window's size, and that of each browser in it.
    TBrowserTest(QSize window, QSize browser);

    // A fresh server, and the window shown; false when it did not show.
    [[nodiscard]] bool BeginWindow();
    void EndWindow();

    // A browser shown in the window.
    TEmbeddedWB* NewBrowser();

    std::unique_ptr<TRoomServer> FServer;
    std::unique_ptr<QWidget> FWindow;

private:
    QSize FWindowSize;
    QSize FBrowserSize;
};
