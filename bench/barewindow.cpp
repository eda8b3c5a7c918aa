/*
 * Keeps a page in the first tab and opens rooms as further tabs, each posting its form through the
 * profile of its user. A view counts as loading from just before its request until loadFinished,
 * and callers poll that set from the event loop. Closing keeps whatever stands at index 0, so
 * ShowHome has to come before the first room.
 */
#include "barewindow.h"

#include <QEventLoop>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

TBareWindow::TBareWindow()
    : FProfiles{new QWebEngineProfile(QStringLiteral("bare"), this)}
    , FTabs(new QTabWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FTabs);
    resize(892, 616);
}

TBareWindow::~TBareWindow()
{
    // Child objects are deleted in the order they were made, which would take the profiles before
    // the tabs, while a page must be gone before its profile.
    delete FTabs;
}

QWebEngineView* TBareWindow::NewView(int user)
{
    // Profiles are made on demand and kept for later rounds: user 2 with one profile present adds
    // bare-2 and bare-3.
    while (FProfiles.size() <= user)
        FProfiles.append(new QWebEngineProfile(
            QStringLiteral("bare-%1").arg(FProfiles.size() + 1), this));
    auto* view = new QWebEngineView;
    view->setPage(new QWebEnginePage(FProfiles.at(user), view));
    return view;
}

QWebEngineView* TBareWindow::View(int index) const
{
    QWidget* sheet = FTabs->widget(index);
    // The home view is itself the tab's widget, while a room's view sits inside a sheet.
    if (auto* view = qobject_cast<QWebEngineView*>(sheet))
        return view;
    return sheet ? sheet->findChild<QWebEngineView*>() : nullptr;
}

QWebEngineView* TBareWindow::ShowHome(const QString& html, const QUrl& baseUrl)
{
    QWebEngineView* view = NewView();
    FTabs->addTab(view, QStringLiteral("home"));
    view->setHtml(html, baseUrl);
    return view;
}

QWebEngineView* TBareWindow::OpenRoom(const QByteArray& url, const QByteArray& body, int user)
{
    QWebEngineView* view = NewView(user);
    // A view set straight into a tab widget keeps far more of the engine's memory once its
    // tab is hidden (some 5 MB a view here) than one on a page of its own; the baseline
    // takes the cheaper way, as Quorvex's tabs do.
    auto* sheet = new QWidget;
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    FTabs->addTab(sheet, QStringLiteral("room"));
    FTabs->setCurrentWidget(sheet);
    layout->addWidget(view);
    FLoading.insert(view);
    // loadFinished also comes for a failed load, so a failed room does not hold up the count.
    QObject::connect(view, &QWebEngineView::loadFinished, view,
                     [this, view] { FLoading.remove(view); });
    QWebEngineHttpRequest request(QUrl(QString::fromLatin1(url)), QWebEngineHttpRequest::Post);
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    request.setPostData(body);
    view->load(request);
    return view;
}

void TBareWindow::OpenRooms(const QList<QByteArray>& urls, const QByteArray& body)
{
    for (const QByteArray& url : urls)
        OpenRoom(url, body);
}

void TBareWindow::OpenRooms(const QList<QByteArray>& urls, const QList<QByteArray>& userBodies)
{
    for (qsizetype i = 0; i < urls.size(); ++i) {
        // With 3 bodies, URLs 0 to 4 go to users 0, 1, 2, 0, 1; userBodies must not be empty.
        const int user = int(i % userBodies.size());
        OpenRoom(urls.at(i), userBodies.at(user), user);
    }
}

void TBareWindow::CloseRooms()
{
    while (FTabs->count() > 1) {
        QWidget* sheet = FTabs->widget(1);
        FLoading.remove(sheet->findChild<QWebEngineView*>());
        // removeTab only detaches the sheet, so it is deleted separately, taking its view along.
        FTabs->removeTab(1);
        delete sheet;
    }
}

void TBareWindow::CloseRoomsBlankFirst()
{
    while (FTabs->count() > 1) {
        QWidget* sheet = FTabs->widget(1);
        auto* view = sheet->findChild<QWebEngineView*>();
        FLoading.remove(view);
        view->stop();
        QEventLoop wait;
        QObject::connect(view, &QWebEngineView::loadFinished, &wait, &QEventLoop::quit);
        view->load(QUrl(QStringLiteral("about:blank")));
        // Events run on during this wait, and the next room starts only after this one's blank
        // page has finished.
        wait.exec();
        FTabs->removeTab(1);
        delete sheet;
    }
}
