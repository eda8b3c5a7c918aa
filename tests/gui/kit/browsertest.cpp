#include "browsertest.h"

#include "app/program.h"
#include "guitest.h"
#include "platform/browser.h"

#include <QTest>

TBrowserTest::TBrowserTest(QSize window, QSize browser)
    : FWindowSize(window)
    , FBrowserSize(browser)
{
}

bool TBrowserTest::BeginWindow()
{
    FServer = std::make_unique<TRoomServer>();
    FWindow = std::make_unique<QWidget>();
    FWindow->resize(FWindowSize);
    FWindow->show();
    return QTest::qWaitForWindowExposed(FWindow.get());
}

void TBrowserTest::EndWindow()
{
    FWindow.reset();
    FServer.reset();
}

TEmbeddedWB* TBrowserTest::NewBrowser()
{
    auto* browser = new TEmbeddedWB(TestProgram().Profiles(), FWindow.get());
    browser->resize(FBrowserSize);
    browser->show();
    return browser;
}
