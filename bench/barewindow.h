#pragma once
// The baseline's window: plain QWebEngineViews in a plain QTabWidget, as big as Quorvex's
// tab strip, with nothing of Quorvex's own. A first tab may show a page; each room is a
// further tab whose view posts the login form, the way Quorvex's room tabs do. The views
// share one profile kept on disk, as a browser keeps its cookies (and as Quorvex does);
// the engine's default profile would keep everything in memory instead. Rooms logged into
// by many users have a profile for each user, as they must to keep apart their cookies.

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QUrl>
#include <QWidget>

class QTabWidget;
class QWebEngineProfile;
class QWebEngineView;

class TBareWindow : public QWidget {
public:
    TBareWindow();
    // The views go before the profile they stand on.
    ~TBareWindow() override;
    QWebEngineView* ShowHome(const QString& html, const QUrl& baseUrl);
    void OpenRooms(const QList<QByteArray>& urls, const QByteArray& body);
    // Room i posts the login of user i, round again when there are fewer users; each user
    // has a profile of its own.
    void OpenRooms(const QList<QByteArray>& urls, const QList<QByteArray>& userBodies);
    // One view that posts the body to the url, in a tab of its own, made active.
    QWebEngineView* OpenRoom(const QByteArray& url, const QByteArray& body, int user = 0);
    QTabWidget* Tabs() const { return FTabs; }
    // The view of the tab at index.
    QWebEngineView* View(int index) const;
    // Room views whose page has not finished loading.
    qsizetype Loading() const { return FLoading.size(); }
    // Deletes the room tabs with their views.
    void CloseRooms();
    // Stops each room view and lets it load a blank page before it is deleted: the same
    // teardown as Quorvex's.
    void CloseRoomsBlankFirst();

private:
    QWebEngineView* NewView(int user = 0);

    QList<QWebEngineProfile*> FProfiles;
    QTabWidget* FTabs;
    QSet<QWebEngineView*> FLoading;
};
