// The home tab as the user and the room server see it: the page with its picture, the
// login panel and its centring, the login that reaches the room, the script messages in
// the status bar, and a login script that must not read local files.

#include "formfixture.h"
#include "pageinput.h"

#include "app/homepage.h"
#include "app/manage.h"
#include "core/conf.h"
#include "platform/browser.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStatusBar>
#include <QTabWidget>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <cmath>

namespace {

QVariant Eval(TEmbeddedWB* web, const QString& script)
{
    QVariant result;
    bool done = false;
    web->page()->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 20000))
        return QStringLiteral("<no answer>");
    return result;
}

// The home page is in place and has been read to its end.
bool WaitForHomePage(TEmbeddedWB* web)
{
    return QTest::qWaitFor(
        [&] {
            return web->url() == HomePage::BaseUrl() &&
                   Eval(web, QStringLiteral("document.readyState === 'complete'")).toBool();
        },
        20000);
}

QByteArray PictureResource()
{
    QFile file(QStringLiteral(":/resources/background.gif"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList RoomIni(const QByteArray& roomUrl)
{
    return {"[system]",
            "tray=0",
            "[username]",
            "[room]",
            QStringLiteral("测试聊天室=") + QString::fromLatin1(roomUrl),
            "[website]"};
}

} // namespace

class TestHome : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { QFile::remove(HomePage::PicturePath()); }

    void Centring_data()
    {
        QTest::addColumn<QSize>("tab");
        QTest::addColumn<QPoint>("panel");
        QTest::newRow("start size") << QSize(884, 554) << QPoint(310, 167);
        QTest::newRow("442.5 goes to 442") << QSize(885, 554) << QPoint(310, 167);
        QTest::newRow("443.5 goes to 444") << QSize(887, 554) << QPoint(312, 167);
        QTest::newRow("277.5 goes to 278") << QSize(884, 555) << QPoint(310, 168);
        QTest::newRow("278.5 goes to 278") << QSize(884, 557) << QPoint(310, 168);
        QTest::newRow("smaller than the panel") << QSize(101, 51) << QPoint(-82, -84);
    }
    void Centring()
    {
        QFETCH(QSize, tab);
        QFETCH(QPoint, panel);
        TFormFixture f;
        TForm1* form = f.StartShown();
        QVERIFY(form);
        form->TabSheet1->resize(tab);
        QCOMPARE(form->TabSheet1->size(), tab);
        QCOMPARE(form->LoginFormPanel->pos(), panel);
        QCOMPARE(form->LoginFormPanel->size(), QSize(265, 121));
    }

    // The panel follows every resize of the window, also while another tab is shown.
    void CentredWhileHidden()
    {
        TFormFixture f;
        TForm1* form = f.StartShown();
        QVERIFY(form);
        form->MainPageCtrl->addTab(new QWidget, QStringLiteral("other"));
        form->MainPageCtrl->setCurrentIndex(1);
        QTRY_VERIFY(!form->TabSheet1->isVisible());
        const QSize before = form->TabSheet1->size();
        form->resize(form->width() + 101, form->height() + 51);
        QTRY_COMPARE(form->TabSheet1->size(), before + QSize(101, 51));
        const QSize tab = form->TabSheet1->size();
        const auto r = [](int n) {
            return int(std::nearbyint(n / 2.0));
        };
        const QPoint centred(r(tab.width()) - 132, r(tab.height()) - 110);
        QCOMPARE(form->LoginFormPanel->pos(), centred);
        form->MainPageCtrl->setCurrentIndex(0);
        QTRY_VERIFY(form->LoginFormPanel->isVisible());
        QCOMPARE(form->TabSheet1->size(), tab);
        QCOMPARE(form->LoginFormPanel->pos(), centred);
    }

    void PanelMakeUp_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("text");
        QTest::newRow("Label1") << "Label1" << QRect(18, 13, 48, 12) << "聊天室：";
        QTest::newRow("Label2") << "Label2" << QRect(18, 40, 48, 12) << "用户名：";
        QTest::newRow("Label3") << "Label3" << QRect(18, 66, 48, 12) << "密  码：";
        QTest::newRow("RoomList") << "RoomList" << QRect(67, 8, 180, 20) << "";
        QTest::newRow("NameList") << "NameList" << QRect(67, 35, 180, 20) << "";
        QTest::newRow("Pass") << "Pass" << QRect(67, 62, 180, 20) << "";
        QTest::newRow("LoginBtn") << "LoginBtn" << QRect(67, 88, 62, 27) << "登 录";
        QTest::newRow("settingBtn") << "settingBtn" << QRect(135, 88, 62, 27) << "设 置";
    }
    void PanelMakeUp()
    {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        TFormFixture f;
        TForm1* form = f.Start();
        const QMap<QString, QWidget*> controls = {
            {"Label1", form->Label1},     {"Label2", form->Label2},        {"Label3", form->Label3},
            {"RoomList", form->RoomList}, {"NameList", form->NameList},    {"Pass", form->Pass},
            {"LoginBtn", form->LoginBtn}, {"settingBtn", form->settingBtn}};
        QWidget* control = controls.value(name);
        QVERIFY(control);
        QCOMPARE(control->parentWidget(), form->LoginFormPanel);
        QCOMPARE(control->geometry(), place);
        if (auto* label = qobject_cast<QLabel*>(control))
            QCOMPARE(label->text(), text);
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            QCOMPARE(button->text(), text);
            QVERIFY(!button->isDefault());
            QVERIFY(!button->autoDefault());
        }
        if (auto* list = qobject_cast<QComboBox*>(control)) {
            QCOMPARE(list->isEditable(), name == u"NameList");
            list->addItem(QStringLiteral("项"));
            QCOMPARE(list->view()->sizeHintForRow(0), 12);
        }
        if (control == form->Pass) {
            QCOMPARE(form->Pass->echoMode(), QLineEdit::Password);
            QCOMPARE(form->Pass->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                    form->Pass),
                     int('*'));
        }
        QCOMPARE(form->LoginFormPanel->palette().color(QPalette::Window), QColor(Qt::white));
        QVERIFY(form->LoginFormPanel->autoFillBackground());
    }

    // Tab walks Pass, NameList, RoomList, LoginBtn, settingBtn.
    void TabOrder()
    {
        TFormFixture f;
        TForm1* form = f.StartShown();
        QVERIFY(form);
        QApplication::setActiveWindow(form);
        QVERIFY(QTest::qWaitForWindowActive(form));
        form->Pass->setFocus();
        QTRY_VERIFY(form->Pass->hasFocus());
        const QList<QWidget*> order = {form->NameList, form->RoomList, form->LoginBtn,
                                       form->settingBtn};
        for (QWidget* next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            QVERIFY2(focus == next || focus->parentWidget() == next,
                     qPrintable(focus->metaObject()->className()));
        }
    }

    // Neither button is a default: Enter in the password box presses nothing.
    void EnterPressesNoButton()
    {
        TFormFixture f;
        f.WriteIni({"[room]", "[username]"});
        TForm1* form = f.StartShown();
        QVERIFY(form);
        QApplication::setActiveWindow(form);
        form->Pass->setFocus();
        QTest::keyClick(form->Pass, Qt::Key_Return);
        QTest::keyClick(form->Pass, Qt::Key_Enter);
        QTest::keyClick(form->Pass, Qt::Key_Escape);
        QVERIFY(f.Boxes.Boxes.isEmpty());
        QTest::mouseClick(form->LoginBtn, Qt::LeftButton);
        QCOMPARE(f.Boxes.Boxes.size(), 1);
    }

    void LoginRefused_data()
    {
        QTest::addColumn<QStringList>("rooms");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("no room, no name") << QStringList{} << ""
                                          << "请选择聊天室    ";
        QTest::newRow("no room, a name") << QStringList{} << "游客"
                                         << "请选择聊天室    ";
        QTest::newRow("a room, no name") << QStringList{"房=http://127.0.0.1:9/"} << ""
                                         << "请选择/填写用户名    ";
    }
    void LoginRefused()
    {
        QFETCH(QStringList, rooms);
        QFETCH(QString, name);
        QFETCH(QString, message);
        TFormFixture f;
        f.WriteIni(QStringList{"[room]"} + rooms + QStringList{"[username]"});
        TForm1* form = f.StartShown();
        QVERIFY(form);
        form->NameList->setEditText(name);
        QTest::mouseClick(form->LoginBtn, Qt::LeftButton);
        QCOMPARE(f.Boxes.Boxes.size(), 1);
        QCOMPARE(f.Boxes.Boxes.at(0).Kind, Dialogs::TBoxKind::Plain);
        QCOMPARE(f.Boxes.Boxes.at(0).Title, QStringLiteral("tst_home"));
        QCOMPARE(f.Boxes.Boxes.at(0).Text, message);
        QCOMPARE(form->MainPageCtrl->count(), 1);
    }

    // What the room receives: the stored password, decrypted, unless one was typed.
    void LoginReachesRoom_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("stored user") << "张三"
                                     << "" << QByteArray("USER=%D5%C5%C8%FD&PASS=p@ss+%31");
        QTest::newRow("typed password wins")
            << "张三"
            << "另一个 2" << QByteArray("USER=%D5%C5%C8%FD&PASS=%C1%ED%D2%BB%B8%F6+%32");
        QTest::newRow("user not stored") << "李四"
                                         << "" << QByteArray("USER=%C0%EE%CB%C4&PASS=");
        QTest::newRow("blanks only") << "  "
                                     << "" << QByteArray("USER=++&PASS=");
    }
    void LoginReachesRoom()
    {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QByteArray, body);
        TFormFixture f;
        f.Server.SetPage("/room", "<html><head><title>Room</title></head><body>in</body></html>");
        f.WriteIni(RoomIni(f.Server.Url("/room?id=7")));
        {
            TConf conf(f.IniPath());
            conf.WriteUser(Cp936::Encode(QStringLiteral("张三")), "p@ss 1");
        }
        const QByteArray stored = f.IniBytes();
        QVERIFY(!stored.contains("p@ss"));
        TForm1* form = f.StartShown();
        QVERIFY(form);
        QCOMPARE(form->RoomList->currentText(), QStringLiteral("测试聊天室"));
        form->NameList->setEditText(name);
        form->Pass->setText(typed);
        QTest::mouseClick(form->LoginBtn, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.Server.Count("/room"), 1, 20000);
        const TRoomServer::TRequest post = f.Server.RequestsTo("/room").first();
        QCOMPARE(post.Method, QByteArray("POST"));
        QCOMPARE(post.Query, QByteArray("id=7"));
        QCOMPARE(post.Body, body);
        QVERIFY(f.Boxes.Boxes.isEmpty());
        QCOMPARE(form->MainPageCtrl->count(), 2);
        QCOMPARE(form->MainPageCtrl->currentIndex(), 1);
        QCOMPARE(form->MainPageCtrl->tabText(1), QStringLiteral("测试聊天室     "));
        // The panel keeps what it holds, and the login stores nothing.
        QCOMPARE(form->NameList->currentText(), name);
        QCOMPARE(form->Pass->text(), typed);
        QCOMPARE(f.IniBytes(), stored);
    }

    // Script messages of the home page go to the status bar as plain text; no box.
    void ScriptMessage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("abc") << "abc";
        QTest::newRow("Chinese") << "欢迎光临";
        QTest::newRow("markup stays text") << "<b>bold</b>";
    }
    void ScriptMessage()
    {
        QFETCH(QString, text);
        TFormFixture f;
        TForm1* form = f.StartShown();
        QVERIFY(form);
        QVERIFY(WaitForHomePage(form->web));
        form->web->page()->runJavaScript(
            QStringLiteral("alert(%1)")
                .arg(QString::fromUtf8(
                         QJsonDocument(QJsonObject{{"t", text}}).toJson(QJsonDocument::Compact))
                         .mid(5)
                         .chopped(1)));
        QTRY_COMPARE_WITH_TIMEOUT(form->StatusPanel->text(), text, 20000);
        QCOMPARE(form->StatusPanel->textFormat(), Qt::PlainText);
        QVERIFY(f.Boxes.Boxes.isEmpty());
        QCOMPARE(form->MainPageCtrl->count(), 1);
    }

    // The page as the program carries it, line for line.
    void PageText()
    {
        TFormFixture f;
        const QString picture =
            QUrl::fromLocalFile(HomePage::PicturePath()).toString(QUrl::FullyEncoded);
        const QString script = QString::fromLatin1(f.Server.Url("/lab/quorvex2009/login.js"));
        const QStringList expected = {
            "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
            "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">",
            "<html xmlns=\"http://www.w3.org/1999/xhtml\">",
            "<head>",
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\" />",
            "<title></title>",
            "<style type=\"text/css\">",
            "*{",
            "\tmargin:0px;",
            "\tpadding:0px;",
            "\tborder:none;",
            "}",
            "html,body{",
            "\toverflow:hidden;",
            "}",
            "",
            "body{",
            "\tbackground:url(" + picture + ") no-repeat center center;",
            "\tbackground-color:#02627e;",
            "}",
            "</style>",
            "<script type=\"text/javascript\">",
            "document.oncontextmenu = new Function( 'return  false ');",
            "</script>",
            "</head>",
            "<body>",
            "</body>",
            "<script type=\"text/javascript\" src=\"" + script + "\"></script>",
            "</html>",
        };
        QCOMPARE(HomePage::Text(), expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }

    // The page on screen: its document, its picture centred, the panel in the picture's
    // white box, no context menu, and a caption that never follows the title.
    void PageOnScreen()
    {
        TFormFixture f;
        TForm1* form = f.StartShown();
        QVERIFY(form);
        QVERIFY(WaitForHomePage(form->web));
        QCOMPARE(Eval(form->web, "document.doctype.publicId").toString(),
                 QStringLiteral("-//W3C//DTD XHTML 1.0 Transitional//EN"));
        QCOMPARE(Eval(form->web, "document.documentElement.namespaceURI").toString(),
                 QStringLiteral("http://www.w3.org/1999/xhtml"));
        // The body holds nothing but the login script, which the parser puts at its end.
        QCOMPARE(Eval(form->web, "document.body.innerText").toString(), QString());
        QCOMPARE(Eval(form->web, "Array.from(document.body.children).map(function (e) {"
                                 "  return e.tagName + ' ' + e.src; }).join()")
                     .toString(),
                 QStringLiteral("SCRIPT ") +
                     QString::fromLatin1(f.Server.Url("/lab/quorvex2009/login.js")));
        QCOMPARE(Eval(form->web, "getComputedStyle(document.body).backgroundColor").toString(),
                 QStringLiteral("rgb(2, 98, 126)"));
        QCOMPARE(Eval(form->web, "document.dispatchEvent(new MouseEvent('contextmenu', "
                                 "{cancelable: true}))")
                     .toBool(),
                 false);
        QCOMPARE(form->web->contextMenuPolicy(), Qt::NoContextMenu);

        // The picture's white box lies under the view's centre and round the panel.
        QImage shot;
        const QRect panel(form->LoginFormPanel->geometry().adjusted(-3, -3, 3, 3));
        const auto white = [&](QPoint p) {
            return shot.pixelColor(p) == QColor(Qt::white);
        };
        QVERIFY(QTest::qWaitFor(
            [&] {
                shot = form->web->grab().toImage();
                return !shot.isNull() && white(form->web->rect().center());
            },
            20000));
        QCOMPARE(shot.pixelColor(3, 3), QColor(0x02, 0x62, 0x7e));
        for (const QPoint corner :
             {panel.topLeft(), panel.topRight(), panel.bottomLeft(), panel.bottomRight()})
            QVERIFY2(white(corner), qPrintable(shot.pixelColor(corner).name()));

        form->web->page()->runJavaScript(QStringLiteral("document.title = 'Changed'"));
        QTRY_COMPARE(form->web->title(), QStringLiteral("Changed"));
        QCOMPARE(form->MainPageCtrl->tabText(0), QStringLiteral("首页    "));
        QCOMPARE(form->windowTitle(), QStringLiteral("Quorvex"));
    }

    // The picture is written anew at every start, over whatever stood there.
    void PictureWrittenAtStart()
    {
        {
            QSaveFile old(HomePage::PicturePath());
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an older picture");
            QVERIFY(old.commit());
        }
        TFormFixture f;
        TForm1* form = f.Start();
        QVERIFY(f.Boxes.Boxes.isEmpty());
        const QByteArray bytes = FileBytes(HomePage::PicturePath());
        QCOMPARE(bytes, PictureResource());
        QVERIFY(bytes.startsWith("GIF89a"));
        QCOMPARE(QImage::fromData(bytes).size(), QSize(900, 583));
        QVERIFY(HomePage::PicturePath().startsWith(Paths::UserDataDir()));
        QVERIFY(bool(form->web->OnNewWindow2));
    }

    // The picture cannot be written: the error box names it, new windows of the home page
    // are not routed to tabs, and the window opens all the same.
    void PictureCannotBeWritten()
    {
        QVERIFY(QDir().mkpath(HomePage::PicturePath()));
        TFormFixture f;
        TForm1* form = f.Start();
        QVERIFY(QDir().rmdir(HomePage::PicturePath()));
        QCOMPARE(f.Boxes.Boxes.size(), 1);
        QCOMPARE(f.Boxes.Boxes.at(0).Kind, Dialogs::TBoxKind::Error);
        const QString head =
            QStringLiteral("Cannot create file \"%1\". ").arg(HomePage::PicturePath());
        QVERIFY2(f.Boxes.Boxes.at(0).Text.startsWith(head), qPrintable(f.Boxes.Boxes.at(0).Text));
        QVERIFY(f.Boxes.Boxes.at(0).Text.size() > head.size());
        QVERIFY(!form->web->OnNewWindow2);
        QVERIFY(form->Manage());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QVERIFY(WaitForHomePage(form->web));
        QCOMPARE(form->RoomList->count(), 3);
    }

    // A window that the home page opens becomes a web tab.
    void NewWindowBecomesTab()
    {
        TFormFixture f;
        f.Server.SetPage("/popup", "<html><head><title>Popup</title></head><body>p</body></html>");
        TForm1* form = f.StartShown();
        QVERIFY(form);
        QVERIFY(WaitForHomePage(form->web));
        // A page opens a window only on the user's click.
        QVERIFY(PageInput::Click(
            form->web,
            QStringLiteral("window.open('%1');").arg(QString::fromLatin1(f.Server.Url("/popup")))));
        QTRY_COMPARE_WITH_TIMEOUT(form->MainPageCtrl->count(), 2, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(f.Server.Count("/popup"), 1, 20000);
        QCOMPARE(form->MainPageCtrl->currentIndex(), 1);
    }

    // The login script comes from the web. Whatever it tries, it reads no local file, not
    // through a window of its own either; the page's own picture still shows.
    void LoginScriptReadsNoLocalFile()
    {
        TFormFixture f;
        QTemporaryDir secretDir;
        QFile secret(secretDir.filePath(QStringLiteral("secret.txt")));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("TOPSECRET");
        secret.close();
        const QString secretUrl = QUrl::fromLocalFile(secret.fileName()).toString();
        const QString pictureUrl =
            QUrl::fromLocalFile(HomePage::PicturePath()).toString(QUrl::FullyEncoded);
        const QString script = QStringLiteral(R"JS(
(function () {
  var secret = '%1', picture = '%2', results = {}, pending = 1;
  function finish() { if (--pending === 0) document.title = 'probes:' + JSON.stringify(results); }
  function probe(name, run) {
    pending++;
    var reported = false;
    function report(outcome) {
      if (reported) return;
      reported = true;
      results[name] = outcome;
      finish();
    }
    try { run(report); } catch (e) { report('blocked'); }
  }
  function verdict(text) { return String(text).indexOf('TOPSECRET') >= 0 ? 'READ' : 'blocked'; }
  probe('xhr', function (report) {
    var x = new XMLHttpRequest(); x.open('GET', secret, false); x.send();
    report(verdict(x.responseText));
  });
  probe('fetch', function (report) {
    fetch(secret).then(function (r) { return r.text(); })
      .then(function (t) { report(verdict(t)); }, function () { report('blocked'); });
  });
  probe('fetch the picture', function (report) {
    fetch(picture).then(function (r) { return r.arrayBuffer(); })
      .then(function (b) { report(b.byteLength > 0 ? 'READ' : 'blocked'); },
            function () { report('blocked'); });
  });
  probe('frame', function (report) {
    var frame = document.createElement('iframe');
    frame.onload = function () {
      try { report(verdict(frame.contentDocument.body.innerText)); }
      catch (e) { report('blocked'); }
    };
    frame.src = secret;
    document.body.appendChild(frame);
  });
  probe('script', function (report) {
    var s = document.createElement('script');
    s.onload = function () { report('READ'); };
    s.onerror = function () { report('blocked'); };
    s.src = secret;
    document.head.appendChild(s);
  });
  probe('canvas over the picture', function (report) {
    var img = new Image();
    img.onload = function () {
      var c = document.createElement('canvas'), g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      try { g.getImageData(0, 0, 1, 1); report('READ'); } catch (e) { report('blocked'); }
    };
    img.onerror = function () { report('blocked'); };
    img.src = picture;
  });
  probe('other local image', function (report) {
    var img = new Image();
    img.onload = function () { report('READ'); };
    img.onerror = function () { report('blocked'); };
    img.src = secret;
  });
  probe('own window', function (report) {
    window.probeReport = function (t) { report(verdict(t)); };
    var w = window.open('about:blank');
    if (!w) { report('blocked'); return; }
    w.document.write('<script>fetch("' + secret + '").then(function (r) { return r.text(); })' +
      '.then(function (t) { opener.probeReport(t); }, function () { opener.probeReport(""); });' +
      '<\/script>');
    w.document.close();
  });
  probe('picture shows', function (report) {
    var img = new Image();
    img.onload = function () { report('shown'); };
    img.onerror = function () { report('missing'); };
    img.src = picture;
  });
  finish();
})();
)JS")
                                   .arg(secretUrl, pictureUrl);
        TRoomServer::TPage page;
        page.Body = script.toUtf8();
        page.ContentType = "text/javascript";
        f.Server.SetPage("/lab/quorvex2009/login.js", page);

        TForm1* form = f.StartShown();
        QVERIFY(form);
        QVERIFY(!form->web->settings()->testAttribute(
            QWebEngineSettings::LocalContentCanAccessFileUrls));
        QTRY_VERIFY_WITH_TIMEOUT(form->web->title().startsWith(QStringLiteral("probes:")), 30000);
        const QJsonObject results =
            QJsonDocument::fromJson(form->web->title().mid(7).toUtf8()).object();
        const QStringList probes = {"xhr",
                                    "fetch",
                                    "fetch the picture",
                                    "frame",
                                    "script",
                                    "canvas over the picture",
                                    "other local image",
                                    "own window"};
        for (const QString& probe : probes)
            QVERIFY2(results.value(probe).toString() == u"blocked",
                     qPrintable(probe + QStringLiteral(": ") + results.value(probe).toString()));
        QCOMPARE(results.value("picture shows").toString(), QStringLiteral("shown"));
        QCOMPARE(f.Server.Count("/lab/quorvex2009/login.js"), 1);
        QCOMPARE(form->MainPageCtrl->tabText(0), QStringLiteral("首页    "));
    }
};

QUORVEX_GUI_TEST_MAIN(TestHome)
#include "tst_home.moc"
