// The page's right-click menu on each kind of tab offers only what works there: no source
// of a room's login answer, no step back onto it or into nothing, and a room's "reload"
// that posts the login again.

#include "app/tabs/manage.h"
#include "formtest.h"
#include "platform/browser.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QWebEnginePage>
#include <functional>
#include <memory>

namespace {

const QByteArray RoomPath = "/room";

// A page with a link to the next one over its middle band.
QByteArray Page(const QByteArray& title, const QByteArray& next = QByteArray())
{
    QByteArray html = "<html><head><title>" + title + "</title></head><body>" + title;
    if (!next.isEmpty())
        html += "<a href='" + next +
                "' style='position:absolute;left:0;top:100px;width:400px;height:100px;"
                "display:block'>next</a>";
    return html + "</body></html>";
}

const QPoint OnTheLink(100, 150);

// Opens what the row needs in the window; the browser whose menu is looked at.
using TSetUp = std::function<TEmbeddedWB*(TMainWindow* form, TRoomServer& server)>;

// Waits until the browser shows the page of that title.
bool Shows(TEmbeddedWB* browser, const QString& title)
{
    return QTest::qWaitFor([&] { return browser->title() == title; }, 20000);
}

TEmbeddedWB* OpenRoom(TMainWindow* form, TRoomServer& server)
{
    form->Manage()->OpenRoom("room", server.Url(RoomPath), "user", "pw");
    TEmbeddedWB* browser = form->Manage()->Tab(form->MainPageCtrl()->currentWidget())->Browser();
    return Shows(browser, QStringLiteral("Room")) ? browser : nullptr;
}

TEmbeddedWB* OpenWeb(TMainWindow* form, TRoomServer& server)
{
    TEmbeddedWB* browser = form->Manage()->OpenUrl(server.Url("/page1"));
    return browser && Shows(browser, QStringLiteral("Page1")) ? browser : nullptr;
}

// Goes on to the next page by a click on its link, as the user would (a page that goes on
// by itself leaves no step back in the history). A page just shown may not take input yet:
// clicked until its link is followed.
TEmbeddedWB* Onwards(TEmbeddedWB* browser, TRoomServer& server, const QByteArray& path,
                     const QString& title)
{
    if (!browser)
        return nullptr;
    for (int i = 0; i < 40; ++i) {
        QTest::mouseClick(browser->focusProxy(), Qt::LeftButton, Qt::NoModifier, OnTheLink);
        if (QTest::qWaitFor([&] { return server.Count(path) > 0; }, 500))
            break;
    }
    return Shows(browser, title) ? browser : nullptr;
}

} // namespace

Q_DECLARE_METATYPE(TSetUp)

class TestPageMenu : public TFormTest {
    Q_OBJECT

private:
    // The menu's entries by name: the engine's own by their action, the program's by their
    // object name.
    static QStringList Entries(QMenu* menu, TEmbeddedWB* browser)
    {
        const QList<QPair<QString, QWebEnginePage::WebAction>> named{
            {"Back", QWebEnginePage::Back},
            {"Forward", QWebEnginePage::Forward},
            {"Reload", QWebEnginePage::Reload},
            {"ViewSource", QWebEnginePage::ViewSource},
            {"EngineSavePage", QWebEnginePage::SavePage}};
        QStringList entries;
        for (QAction* action : menu->actions()) {
            for (const auto& [name, webAction] : named)
                if (action == browser->pageAction(webAction))
                    entries.append(name);
            if (!action->objectName().isEmpty())
                entries.append(action->objectName());
        }
        return entries;
    }

private slots:
    void init()
    {
        BeginFixture();
        FFixture->Server.SetPage(RoomPath, Page("Room", "/room2"));
        FFixture->Server.SetPage("/room2", Page("Room2"));
        FFixture->Server.SetPage("/page1", Page("Page1", "/page2"));
        FFixture->Server.SetPage("/page2", Page("Page2"));
        FForm = FFixture->StartWithRoom(RoomPath);
        QVERIFY(FForm);
    }

    void cleanup()
    {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        EndFixture();
    }

    void Entries_data()
    {
        QTest::addColumn<TSetUp>("setUp");
        QTest::addColumn<QStringList>("entries"); // in the menu's order

        QTest::newRow("room tab, its login's answer")
            << TSetUp(OpenRoom) << QStringList{"RefreshPage", "SavePage"};
        QTest::newRow("room tab, a page after the answer") << TSetUp([](TMainWindow* form,
                                                                        TRoomServer& server) {
            return Onwards(OpenRoom(form, server), server, "/room2", QStringLiteral("Room2"));
        }) << QStringList{"RefreshPage", "SavePage", "ViewSource"};
        QTest::newRow("web tab, its first page")
            << TSetUp(OpenWeb) << QStringList{"Reload", "SavePage", "ViewSource"};
        QTest::newRow("web tab, a second page")
            << TSetUp([](TMainWindow* form, TRoomServer& server) {
                   return Onwards(OpenWeb(form, server), server, "/page2", QStringLiteral("Page2"));
               })
            << QStringList{"Back", "Reload", "SavePage", "ViewSource"};
    }
    void Entries()
    {
        QFETCH(TSetUp, setUp);
        QFETCH(QStringList, entries);
        TEmbeddedWB* browser = setUp(FForm, FFixture->Server);
        QVERIFY(browser);
        QMenu* menu = OpenPageMenu(browser, QPoint(10, 10));
        QVERIFY(menu);
        QCOMPARE(Entries(menu, browser), entries);
        // Separators only ever stand between entries.
        const QList<QAction*> actions = menu->actions();
        QVERIFY(!actions.first()->isSeparator() && !actions.last()->isSeparator());
        for (qsizetype i = 1; i < actions.size(); ++i)
            QVERIFY(!(actions.at(i)->isSeparator() && actions.at(i - 1)->isSeparator()));
    }

    // A room's "reload" posts the login again, as F5 does.
    void RoomReloadPostsTheLogin()
    {
        TEmbeddedWB* browser = OpenRoom(FForm, FFixture->Server);
        QVERIFY(browser);
        QCOMPARE(FFixture->Server.Count(RoomPath), 1);
        QMenu* menu = OpenPageMenu(browser, QPoint(10, 10));
        QVERIFY(menu);
        auto* refresh = menu->findChild<QAction*>(QStringLiteral("RefreshPage"));
        QVERIFY(refresh);
        QCOMPARE(refresh->text(), browser->pageAction(QWebEnginePage::Reload)->text());
        menu->close();
        refresh->trigger();
        QTRY_COMPARE(FFixture->Server.Count(RoomPath), 2);
        const TRoomServer::TRequest again = FFixture->Server.RequestsTo(RoomPath).last();
        QCOMPARE(again.Method, QByteArray("POST"));
        QCOMPARE(again.Body, QByteArray("USER=user&PASS=pw"));
    }
};

QUORVEX_GUI_TEST_MAIN(TestPageMenu)
#include "tst_pagemenu.moc"
