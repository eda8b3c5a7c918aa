// The website menu as the user meets it: the sites of chat.ini in file order, the
// accelerators that the menu adds when it opens, and a chosen site opening in a web tab.

#include "formfixture.h"

#include "app/window/maker.h"
#include "core/conf.h"
#include "platform/browser.h"

#include <QMenuBar>
#include <QSignalSpy>
#include <QTabWidget>

namespace {

const QStringList ShownDefaults = {"碧聊-怡红院(&Q)", "碧聊-稻香村(&R)", "网聊(&S)",  "学聊(&T)",
                                   "AB聊(&A)",        "情感聊(&U)",      "七聊(&V)",  "好聊(&W)",
                                   "三三聊(&X)",      "一九聊(&Y)",      "520聊(&5)", "模特聊(&Z)"};

QAction* Item(QMenu* menu, const QString& caption)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == caption)
            return action;
    }
    return nullptr;
}

} // namespace

class TestWebsite : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    // The default sites show their accelerators once the menu has opened; opening it
    // again changes nothing; a reload shows the plain names until the next opening.
    void DefaultCaptions()
    {
        TFormFixture f;
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        OpenAndClose(form->WebsiteMenu());
        QCOMPARE(Captions(form->WebsiteMenu()), ShownDefaults);
        OpenAndClose(form->WebsiteMenu());
        QCOMPARE(Captions(form->WebsiteMenu()), ShownDefaults);
        form->RefreshSettings();
        QCOMPARE(Captions(form->WebsiteMenu()),
                 (QStringList{"碧聊-怡红院", "碧聊-稻香村", "网聊", "学聊", "AB聊", "情感聊",
                              "七聊", "好聊", "三三聊", "一九聊", "520聊", "模特聊"}));
        OpenAndClose(form->WebsiteMenu());
        QCOMPARE(Captions(form->WebsiteMenu()), ShownDefaults);
    }

    // Choosing a site opens the site of the item's own key, whatever its caption shows.
    void Choose_data()
    {
        QTest::addColumn<QStringList>("sites"); // key=path on the local server
        QTest::addColumn<QString>("caption");   // as shown after the menu opened
        QTest::addColumn<QString>("opened");    // path that the web tab loads
        QTest::newRow("double-byte name")
            << QStringList{"本地站=/one", "另一站=/two"} << "另一站(&Z)"
            << "/two";
        QTest::newRow("name holding a parenthesis")
            << QStringList{"站(甲)=/paren", "站=/plain"} << "站(甲)(&Y)"
            << "/paren";
        QTest::newRow("single-byte name") << QStringList{"abc=/abc", "本地站=/one"} << "&abc"
                                          << "/abc";
        QTest::newRow("own mark, no suffix") << QStringList{"&Q站=/q", "本地站=/one"} << "&Q站"
                                             << "/q";
        QTest::newRow("single-byte name holding a parenthesis")
            << QStringList{"chat(1)=/chat", "chat=/plain"} << "&chat(1)"
            << "/chat";
        QTest::newRow("name ending in dots, beside the shorter name")
            << QStringList{"聊...=/dots", "聊=/short"} << "聊(&Y)..."
            << "/dots";
        // More sites than accelerator characters: the topmost show no accelerator.
        QStringList many;
        for (int i = 0; i < 40; ++i)
            many << QStringLiteral("站") + QChar(0x4E00 + i) + QStringLiteral("=/s%1").arg(i);
        QTest::newRow("beyond the accelerators")
            << many << QStringLiteral("站") + QChar(0x4E00) << "/s0";
    }
    void Choose()
    {
        QFETCH(QStringList, sites);
        QFETCH(QString, caption);
        QFETCH(QString, opened);
        TFormFixture f;
        QStringList ini = {"[room]", "[website]"};
        for (const QString& site : sites) {
            const QString key = site.section(u'=', 0, 0);
            const QByteArray path = site.section(u'=', 1).toLatin1();
            // The page names its icon, so the engine asks no favicon.ico of the site
            // after it, at a time of its own choosing.
            f.Server.SetPage(path, "<html><head><title>Site</title><link rel=icon href='data:,'>"
                                   "</head><body>s</body></html>");
            ini.append(key + u'=' + QString::fromLatin1(f.Server.Url(path)));
        }
        QVERIFY(f.WriteIni(ini));
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        OpenAndClose(form->WebsiteMenu());
        QAction* item = Item(form->WebsiteMenu(), caption);
        QVERIFY2(item, qPrintable(Captions(form->WebsiteMenu()).join(u'|')));
        QSignalSpy chosen(form->WebsiteMenu(), &TWebsiteMenu::SiteChosen);
        item->trigger();
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toByteArray(), f.Server.Url(opened.toLatin1()));
        QTRY_COMPARE_WITH_TIMEOUT(form->MainPageCtrl()->count(), 2, 20000);
        QCOMPARE(form->MainPageCtrl()->currentIndex(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(f.Server.Count(opened.toLatin1()), 1, 20000);
        // The chosen site alone was asked for; the home page fetches its own script from
        // the maker's site whenever its page gets to it, and the engine asks a site for its
        // icon once the page is in.
        QByteArrayList asked;
        for (const TRoomServer::TRequest& request : f.Server.Requests())
            if (request.Path != Maker::LoginScriptPath && request.Path != "/favicon.ico")
                asked.append(request.Path);
        QCOMPARE(asked, QByteArrayList{opened.toLatin1()});
        QVERIFY(f.Boxes.Boxes.isEmpty());
    }

    // The address is read when the site is chosen, not when the menu was built.
    void AddressReadAtClick()
    {
        TFormFixture f;
        f.Server.SetPage("/new", "<html><head><title>New</title></head><body>n</body></html>");
        QVERIFY(f.WriteIni({"[website]", "本地站=http://127.0.0.1:9/old"}));
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        form->Conf()->WriteValue(TConf::WebsiteSection, Cp936::Encode(QStringLiteral("本地站")),
                                 f.Server.Url("/new"));
        OpenAndClose(form->WebsiteMenu());
        QAction* item = Item(form->WebsiteMenu(), QStringLiteral("本地站(&Z)"));
        QVERIFY(item);
        item->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(f.Server.Count("/new"), 1, 20000);
        QCOMPARE(form->MainPageCtrl()->count(), 2);
    }

    // A key "-" is a separator line; an empty section leaves the entry without a list.
    void SeparatorAndEmptySection_data()
    {
        QTest::addColumn<QStringList>("website");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("separator")
            << QStringList{"甲=http://127.0.0.1:9/", "-=x", "乙=http://127.0.0.1:9/"}
            << QStringList{"甲(&Y)", "-", "乙(&Z)"};
        QTest::newRow("empty section") << QStringList{} << QStringList{};
    }
    void SeparatorAndEmptySection()
    {
        QFETCH(QStringList, website);
        QFETCH(QStringList, shown);
        TFormFixture f;
        QVERIFY(f.WriteIni(QStringList{"[website]"} + website));
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        if (shown.isEmpty()) {
            QVERIFY(form->WebsiteMenu()->actions().isEmpty());
            QCOMPARE(form->MainMenu()->actions().size(), 3);
            QAction* bar = form->MainMenu()->actions().at(1);
            QCOMPARE(bar->text(), QStringLiteral("网站(&S)"));
            const QRect entry = form->MainMenu()->actionGeometry(bar);
            QVERIFY(entry.isValid());
            QTest::mouseClick(form->MainMenu(), Qt::LeftButton, {}, entry.center());
            QTest::qWait(0);
            QVERIFY(!form->WebsiteMenu()->isVisible());
            QVERIFY(!QApplication::activePopupWidget());
            // Sites added later bring the list back in its place.
            form->Conf()->WriteValue(TConf::WebsiteSection, "x", "http://127.0.0.1:9/");
            form->RefreshSettings();
            QCOMPARE(form->MainMenu()->actions().at(1), form->WebsiteMenu()->menuAction());
            QCOMPARE(form->MainMenu()->actions().size(), 3);
            return;
        }
        OpenAndClose(form->WebsiteMenu());
        QCOMPARE(Captions(form->WebsiteMenu()), shown);
        QVERIFY(form->WebsiteMenu()->actions().at(1)->isSeparator());
    }
};

QUORVEX_GUI_TEST_MAIN(TestWebsite)
#include "tst_website.moc"
