// Chinese throughout, under the C locale (set for this test by CMake): Qt's own texts in
// the program's message boxes, and the browser engine's context menu and error pages.

#include "browsertest.h"
#include "guitest.h"
#include "platform/browser.h"
#include "platform/dialogs.h"
#include "platform/profiles.h"
#include "platform/translations.h"
#include "roomserver.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QWebEnginePage>
#include <memory>

Q_DECLARE_METATYPE(Dialogs::TBoxKind)

namespace {

// A text a Chinese reader reads: it holds Han characters and no Latin letter.
bool IsChinese(const QString& text)
{
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    return text.contains(han) && !text.contains(latin);
}

QString PlainText(QWebEnginePage* page)
{
    QString text;
    bool done = false;
    page->toPlainText([&](const QString& value) {
        text = value;
        done = true;
    });
    return QTest::qWaitFor([&] { return done; }, 20000) ? text : QStringLiteral("<no answer>");
}

} // namespace

class TestTranslations : public TBrowserTest {
    Q_OBJECT

public:
    TestTranslations()
        : TBrowserTest({640, 480}, {640, 480})
    {
    }

private:
    // Shows a page with a title and a link, read to its end.
    bool ShowPage(TEmbeddedWB* browser)
    {
        FServer->SetPage("/page", "<html><head><title>Page</title></head>"
                                  "<body><p>text</p><a href='/next'>next</a></body></html>");
        browser->Navigate(QString::fromLatin1(FServer->Url("/page")));
        return QTest::qWaitFor([&] { return browser->title() == u"Page"; }, 20000);
    }

private slots:
    void initTestCase()
    {
        // The premise: the system asks for no Chinese at all.
        QCOMPARE(QLocale::system().name(), QStringLiteral("C"));
        // Before any browser exists, as the program's entry does it.
        QVERIFY(Translations::Install());
        QCOMPARE(QLocale().language(), QLocale::Chinese);
        QCOMPARE(QLocale().territory(), QLocale::China);
        QVERIFY(Translations::Install());
    }

    void init() { QVERIFY(BeginWindow()); }

    void cleanup()
    {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        EndWindow();
    }

    void messageBoxButtonSaysOk_data()
    {
        QTest::addColumn<Dialogs::TBoxKind>("kind");
        QTest::addColumn<QMessageBox::Icon>("icon");
        QTest::newRow("plain") << Dialogs::TBoxKind::Plain << QMessageBox::NoIcon;
        QTest::newRow("error") << Dialogs::TBoxKind::Error << QMessageBox::Critical;
    }
    void messageBoxButtonSaysOk()
    {
        QFETCH(Dialogs::TBoxKind, kind);
        QFETCH(QMessageBox::Icon, icon);
        const std::unique_ptr<QMessageBox> box =
            Dialogs::MakeBox(kind, QStringLiteral("请选择聊天室    "), FWindow.get());
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QCOMPARE(box->buttons().size(), 1);
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        QVERIFY(ok);
        QVERIFY(ok->isVisible());
        QCOMPARE(ok->text(), QStringLiteral("确定"));
        QCOMPARE(box->icon(), icon);
        QCOMPARE(box->text(), QStringLiteral("请选择聊天室    "));
        QCOMPARE(box->windowTitle(), Dialogs::ApplicationTitle());
        // The button closes the box as OK.
        QTest::mouseClick(ok, Qt::LeftButton);
        QTRY_VERIFY(!box->isVisible());
        QCOMPARE(box->result(), int(QMessageBox::Ok));
    }

    void pageActionsReadChinese_data()
    {
        QTest::addColumn<QWebEnginePage::WebAction>("action");
        QTest::addColumn<QString>("text");
        QTest::newRow("back") << QWebEnginePage::Back << QStringLiteral("后退");
        QTest::newRow("forward") << QWebEnginePage::Forward << QStringLiteral("前进");
        QTest::newRow("reload") << QWebEnginePage::Reload << QStringLiteral("重新加载");
        QTest::newRow("save page") << QWebEnginePage::SavePage << QStringLiteral("保存页面");
        QTest::newRow("copy") << QWebEnginePage::Copy << QStringLiteral("复制");
        QTest::newRow("save link")
            << QWebEnginePage::DownloadLinkToDisk << QStringLiteral("保存链接");
    }
    void pageActionsReadChinese()
    {
        QFETCH(QWebEnginePage::WebAction, action);
        QFETCH(QString, text);
        TEmbeddedWB* browser = NewBrowser();
        QCOMPARE(browser->page()->action(action)->text(), text);
    }

    // A right click on a page opens the engine's menu, every entry in Chinese.
    void contextMenuReadsChinese()
    {
        TEmbeddedWB* browser = NewBrowser();
        QVERIFY(ShowPage(browser));
        QWidget* surface = browser->focusProxy();
        QVERIFY(surface);
        QTest::mouseClick(surface, Qt::RightButton, {}, QPoint(300, 300));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu*>(QApplication::activePopupWidget()), 20000);
        const QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QStringList texts;
        for (const QAction* action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            texts.append(action->text());
            QVERIFY2(IsChinese(action->text()), qPrintable(action->text()));
        }
        // A first page has nowhere to go back to, so the menu leaves "后退" out.
        QVERIFY2(!texts.contains(QStringLiteral("后退")), qPrintable(texts.join(u'|')));
        QVERIFY2(texts.contains(QStringLiteral("重新加载")), qPrintable(texts.join(u'|')));
        QVERIFY2(texts.contains(QStringLiteral("保存页面")), qPrintable(texts.join(u'|')));
    }

    // The engine's own page for an address that does not answer.
    void errorPageReadsChinese()
    {
        const quint16 port = RefusingPort();
        QVERIFY(port != 0);
        TEmbeddedWB* browser = NewBrowser();
        browser->Navigate(QStringLiteral("http://127.0.0.1:%1/room").arg(port));
        QString text;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         text = PlainText(browser->page());
                         return text.contains(QStringLiteral("ERR_CONNECTION_REFUSED"));
                     },
                     20000),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("无法访问此网站")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("This site can")), qPrintable(text));
    }
};

QUORVEX_GUI_TEST_MAIN(TestTranslations)
#include "tst_translations.moc"
