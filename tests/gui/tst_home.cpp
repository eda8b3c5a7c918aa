// The home tab as the user and the room server see it: the page with its picture, the
// login panel and its centring, the login that reaches the room, the script messages in
// the status bar, and a login script that must not read local files.

#include "formfixture.h"
#include "pageinput.h"

#include "app/tabs/manage.h"
#include "app/window/homepage.h"
#include "app/window/statusarea.h"
#include "core/conf.h"
#include "core/protect.h"
#include "platform/browser.h"
#include "platform/builtinpage.h"
#include "platform/elidedlabel.h"
#include "platform/rowheight.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <cmath>
#include <functional>

namespace {

// Turns the asynchronous runJavaScript into a call that returns its value. The callback fills
// result and sets done, while qWaitFor keeps the event loop running, without which the answer
// could not arrive. After 20 seconds with no answer the text "<no answer>" comes back, so a
// comparison that fails shows the reason in its message.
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
    // The address is compared first, so no script is run while the view still holds another page.
    // Eval waits for its own answer, which makes this a wait inside a wait; both run the same
    // event loop.
    return QTest::qWaitFor(
        [&] {
            return web->url() == BuiltinPage::BaseUrl() &&
                   Eval(web, QStringLiteral("document.readyState === 'complete'")).toBool();
        },
        20000);
}

// The picture as the program carries it in its resources, against which PictureWrittenAtStart
// compares the file on disk.
QByteArray PictureResource()
{
    return FileBytes(QStringLiteral(":/resources/background.gif"));
}

} // namespace

// Each test builds its own TFormFixture, so the server, the ini file, the recorded boxes and the
// window last for one data row. What outlives a row lies on disk outside the fixture: the picture
// and the password key file. Tests that change these have to put them back.
class TestHome : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each data row. A picture left in place would make the mkpath of the
    // PictureCannotBeWritten tests fail, since a directory cannot be made where a file stands. It
    // removes files only; a directory put there has to be taken away by its own test.
    void cleanup() { QFile::remove(HomePage::PicturePath()); }

    // The panel's place is half the tab's size, rounded, less 132 across and 110 down. For 884 by
    // 554 that is 442 - 132 = 310 and 277 - 110 = 167. Halves go to the even neighbour: 885 gives
    // 442.5, then 442 and 310, while 887 gives 443.5, then 444 and 312. The smallest tab gives 170
    // - 132 = 38 and 159 - 110 = 49.
    void Centring_data()
    {
        QTest::addColumn<QSize>("tab");
        QTest::addColumn<QPoint>("panel");
        QTest::newRow("start size") << QSize(884, 554) << QPoint(310, 167);
        QTest::newRow("442.5 goes to 442") << QSize(885, 554) << QPoint(310, 167);
        QTest::newRow("443.5 goes to 444") << QSize(887, 554) << QPoint(312, 167);
        QTest::newRow("277.5 goes to 278") << QSize(884, 555) << QPoint(310, 168);
        QTest::newRow("278.5 goes to 278") << QSize(884, 557) << QPoint(310, 168);
        // The window keeps the tab from getting smaller than the panel needs.
        QTest::newRow("smallest tab") << QSize(340, 318) << QPoint(38, 49);
    }
    void Centring()
    {
        QFETCH(QSize, tab);
        QFETCH(QPoint, panel);
        TFormFixture f;
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        // The tab itself is resized, not the window, so the row's exact size applies. The size is
        // compared before the panel, so that a layout that overrules the resize is not mistaken
        // for wrong centring.
        form->HomeTab()->resize(tab);
        QCOMPARE(form->HomeTab()->size(), tab);
        QCOMPARE(form->LoginPanel()->pos(), panel);
        QCOMPARE(form->LoginPanel()->size(), QSize(265, 121));
    }

    // The panel follows every resize of the window, also while another tab is shown.
    void CentredWhileHidden()
    {
        // The tab must be hidden before the window grows; otherwise the test would only repeat the
        // visible case. QTRY_VERIFY waits for the page change to take effect.
        TFormFixture f;
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        form->MainPageCtrl()->addTab(new QWidget, QStringLiteral("other"));
        form->MainPageCtrl()->setCurrentIndex(1);
        QTRY_VERIFY(!form->HomeTab()->isVisible());
        const QSize before = form->HomeTab()->size();
        // Both amounts are odd, so width and height each change between even and odd. Each of them
        // therefore meets the rounding of a half either before or after the resize.
        form->resize(form->width() + 101, form->height() + 51);
        QTRY_COMPARE(form->HomeTab()->size(), before + QSize(101, 51));
        const QSize tab = form->HomeTab()->size();
        // nearbyint follows the current rounding mode, by default halves to even, which is the
        // rule the rows of Centring_data expect. Adding 0.5 and cutting off would turn 442.5 into
        // 443 and put the panel one pixel off.
        const auto r = [](int n) {
            return int(std::nearbyint(n / 2.0));
        };
        // 132 is half the panel's width of 265, cut to a whole number. 110 is not half its height
        // of 121: the panel reaches from 110 above the tab's centre to 11 below it.
        const QPoint centred(r(tab.width()) - 132, r(tab.height()) - 110);
        QCOMPARE(form->LoginPanel()->pos(), centred);
        // Back on the home tab, size and place must be what they were while it was hidden. This
        // shows that the panel was placed during the resize and not only when the tab was shown
        // again.
        form->MainPageCtrl()->setCurrentIndex(0);
        QTRY_VERIFY(form->LoginPanel()->isVisible());
        QCOMPARE(form->HomeTab()->size(), tab);
        QCOMPARE(form->LoginPanel()->pos(), centred);
    }

    // Places are relative to the panel. The text column counts for labels and buttons only; the
    // two lists and the password box leave it empty, and the test does not compare it for them.
    void PanelMakeUp_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("text");
        QTest::newRow("RoomLabel") << "RoomLabel" << QRect(18, 13, 48, 12) << "聊天室：";
        QTest::newRow("NameLabel") << "NameLabel" << QRect(18, 40, 48, 12) << "用户名：";
        QTest::newRow("PassLabel") << "PassLabel" << QRect(18, 66, 48, 12) << "密  码：";
        QTest::newRow("RoomList") << "RoomList" << QRect(67, 8, 180, 20) << "";
        QTest::newRow("NameList") << "NameList" << QRect(67, 35, 180, 20) << "";
        QTest::newRow("Pass") << "Pass" << QRect(67, 62, 180, 20) << "";
        QTest::newRow("LoginBtn") << "LoginBtn" << QRect(67, 88, 62, 27) << "登 录";
        QTest::newRow("SettingBtn") << "SettingBtn" << QRect(135, 88, 62, 27) << "设 置";
    }
    void PanelMakeUp()
    {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        TFormFixture f;
        TMainWindow* form = f.Start();
        // The rows can hold only names, because the controls come into being with the window that
        // each row starts for itself. A name missing from this map yields a null pointer, which
        // the QVERIFY below reports instead of letting the test crash.
        const QMap<QString, QWidget*> controls = {{"RoomLabel", form->LoginPanel()->RoomLabel()},
                                                  {"NameLabel", form->LoginPanel()->NameLabel()},
                                                  {"PassLabel", form->LoginPanel()->PassLabel()},
                                                  {"RoomList", form->LoginPanel()->RoomList()},
                                                  {"NameList", form->LoginPanel()->NameList()},
                                                  {"Pass", form->LoginPanel()->Pass()},
                                                  {"LoginBtn", form->LoginPanel()->LoginBtn()},
                                                  {"SettingBtn", form->LoginPanel()->SettingBtn()}};
        QWidget* control = controls.value(name);
        QVERIFY(control);
        QCOMPARE(control->parentWidget(), form->LoginPanel());
        QCOMPARE(control->geometry(), place);
        // The casts sort the controls by type: a cast to a class the control does not belong to
        // gives null, and its checks are skipped. One test body thus serves all eight rows.
        if (auto* label = qobject_cast<QLabel*>(control))
            QCOMPARE(label->text(), text);
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            QCOMPARE(button->text(), text);
            QVERIFY(!button->isDefault());
            QVERIFY(!button->autoDefault());
        }
        if (auto* list = qobject_cast<QComboBox*>(control)) {
            // The name list is the one combo box that takes free text, as a user may log in under
            // a name that is not stored. The room has to be picked from the list.
            QCOMPARE(list->isEditable(), name == u"NameList");
            // The row height can be asked only of a row that exists; for a missing row the view
            // answers -1. The added item makes sure there is a row 0 whatever the ini file holds.
            list->addItem(QStringLiteral("项"));
            // 12 pixels at the least, more where the font needs it.
            QVERIFY(list->view()->sizeHintForRow(0) >= 12);
            QVERIFY(list->view()->sizeHintForRow(0) >=
                    TRowHeightDelegate::LineHeight(list->view()->font()));
        }
        if (control == form->LoginPanel()->Pass()) {
            QCOMPARE(form->LoginPanel()->Pass()->echoMode(), QLineEdit::Password);
            // The character that hides the password comes from the style, not from the line edit,
            // so the style is asked with the box itself as the widget. This way a style set on
            // this one box is seen too.
            QCOMPARE(
                form->LoginPanel()->Pass()->style()->styleHint(
                    QStyle::SH_LineEdit_PasswordCharacter, nullptr, form->LoginPanel()->Pass()),
                int('*'));
        }
        // The colour alone would not show: a child widget paints its palette's window colour only
        // with autoFillBackground set. Without it the page's picture or the tab would be seen
        // behind the controls.
        QCOMPARE(form->LoginPanel()->palette().color(QPalette::Window), QColor(Qt::white));
        QVERIFY(form->LoginPanel()->autoFillBackground());
    }

    // Tab walks the panel top to bottom: RoomList, NameList, Pass, LoginBtn, settingBtn;
    // Shift+Tab walks it back.
    void TabOrder()
    {
        TFormFixture f;
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        // Keyboard focus exists only in the active window. Without activation hasFocus would stay
        // false and the waits below would run out.
        QApplication::setActiveWindow(form);
        QVERIFY(QTest::qWaitForWindowActive(form));
        form->LoginPanel()->RoomList()->setFocus();
        QTRY_VERIFY(form->LoginPanel()->RoomList()->hasFocus());
        const QList<QWidget*> order = {form->LoginPanel()->RoomList(),
                                       form->LoginPanel()->NameList(), form->LoginPanel()->Pass(),
                                       form->LoginPanel()->LoginBtn(),
                                       form->LoginPanel()->SettingBtn()};
        // Focus in a direct child counts as well, because an editable combo box such as NameList
        // contains a line edit that may be the widget holding it. The null check covers the case
        // that nothing has the focus.
        const auto focused = [](QWidget* expected) {
            QWidget* focus = QApplication::focusWidget();
            return focus && (focus == expected || focus->parentWidget() == expected);
        };
        for (qsizetype i = 1; i < order.size(); ++i) {
            // The key goes to whatever has the focus now, so each step starts where the one before
            // it ended. A wrong step is reported with its index in order.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY2(focused(order.at(i)), qPrintable(QString::number(i)));
        }
        // The forward walk ended on the last entry, index 4, so the way back expects index 3 first
        // and ends at 0. The index type is signed, which lets the loop end when i falls to -1.
        for (qsizetype i = order.size() - 2; i >= 0; --i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QVERIFY2(focused(order.at(i)), qPrintable(QString::number(i)));
        }
    }

    // A button with the focus looks it, however the focus came.
    void FocusShowsOnButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("登 录") << "LoginBtn";
        QTest::newRow("设 置") << "SettingBtn";
    }
    void FocusShowsOnButtons()
    {
        QFETCH(QString, button);
        TFormFixture f;
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        QApplication::setActiveWindow(form);
        QVERIFY(QTest::qWaitForWindowActive(form));
        QPushButton* b = button == u"LoginBtn" ? form->LoginPanel()->LoginBtn()
                                               : form->LoginPanel()->SettingBtn();
        // The focus is first moved to a control that is not tested. The reference image is then
        // certain to show the button without focus, even if the window gave it the focus at start.
        form->LoginPanel()->RoomList()->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(form->LoginPanel()->RoomList()->hasFocus());
        const QImage without = b->grab().toImage();
        // Many styles draw the focus frame only after keyboard use. The mouse reason is therefore
        // the harder case, and comparing the two images needs no knowledge of how the focus is
        // drawn.
        b->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(b->hasFocus());
        const QImage with = b->grab().toImage();
        QVERIFY(with != without);
    }

    // Enter in the name box, the password box or on "登 录" logs in, once however long it
    // is held; on the room list or "设 置" it does not, and neither does Enter with Ctrl.
    void EnterLogsIn_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("logins");
        QTest::newRow("name, Return") << "NameList" << int(Qt::Key_Return) << 0 << 1;
        QTest::newRow("name, keypad Enter")
            << "NameList" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
        QTest::newRow("password, Return") << "Pass" << int(Qt::Key_Return) << 0 << 1;
        QTest::newRow("password, Enter") << "Pass" << int(Qt::Key_Enter) << 0 << 1;
        QTest::newRow("登 录, Return") << "LoginBtn" << int(Qt::Key_Return) << 0 << 1;
        QTest::newRow("password, Ctrl+Return")
            << "Pass" << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0;
        QTest::newRow("password, Escape") << "Pass" << int(Qt::Key_Escape) << 0 << 0;
        QTest::newRow("room list, Return") << "RoomList" << int(Qt::Key_Return) << 0 << 0;
    }
    void EnterLogsIn()
    {
        QFETCH(QString, where);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, logins);
        TFormFixture f;
        f.Server.SetPage("/room", "<html><head><title>Room</title></head><body>in</body></html>");
        QVERIFY(f.WriteIni(RoomIni(f.Server.Url("/room"))));
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        QApplication::setActiveWindow(form);
        QVERIFY(QTest::qWaitForWindowActive(form));
        const QMap<QString, QWidget*> controls = {{"NameList", form->LoginPanel()->NameList()},
                                                  {"Pass", form->LoginPanel()->Pass()},
                                                  {"LoginBtn", form->LoginPanel()->LoginBtn()},
                                                  {"RoomList", form->LoginPanel()->RoomList()}};
        QWidget* control = controls.value(where);
        QVERIFY(control);
        // A name is filled in for all rows. Where no login follows, the key is then the reason and
        // not a missing name, which would have brought up a box.
        form->LoginPanel()->NameList()->setEditText(QStringLiteral("游客"));
        control->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(control->hasFocus());
        // The event goes to the widget that really holds the focus, which for an editable combo
        // box need not be the box itself. This is the way a key from the user would take.
        QWidget* target = QApplication::focusWidget();
        const auto mods = Qt::KeyboardModifiers(modifiers);
        QTest::keyPress(target, Qt::Key(key), mods);
        // The key held down: the repeats log in no more.
        for (int i = 0; i < 2; ++i) {
            // QTest::keyPress sends no repeats, so they are made by hand: the last argument marks
            // the event as an auto-repeat. Two of them follow the first press before the release,
            // and the tab count below would be 4 instead of 2 if each one logged in.
            QKeyEvent repeat(QEvent::KeyPress, key, mods, QString(), true);
            QApplication::sendEvent(target, &repeat);
        }
        QTest::keyRelease(target, Qt::Key(key), mods);
        QVERIFY(f.Boxes.Boxes.isEmpty());
        // The count is compared at once, without waiting: the tab is opened while the key press is
        // handled, and only the request to the room comes later.
        QCOMPARE(form->MainPageCtrl()->count(), 1 + logins);
        if (logins == 0)
            return;
        QTRY_COMPARE_WITH_TIMEOUT(f.Server.Count("/room"), 1, 20000);
        // The body is in code page 936, percent-encoded: 游 is D3 CE and 客 is BF CD. The name is
        // not stored and nothing was typed as a password, yet the PASS field is sent, with an
        // empty value.
        QCOMPARE(f.Server.RequestsTo("/room").first().Body, QByteArray("USER=%D3%CE%BF%CD&PASS="));
        QCOMPARE(form->MainPageCtrl()->tabText(1), QStringLiteral("测试聊天室     "));
    }

    // Enter with nothing to log in with says what is missing, as the button does.
    void EnterRefusedLikeTheButton()
    {
        TFormFixture f;
        // Both sections are there but empty, so neither a room nor a name can be shown. The room
        // is the one complained about, the same as in the first row of LoginRefused_data.
        QVERIFY(f.WriteIni({"[room]", "[username]"}));
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        QApplication::setActiveWindow(form);
        form->LoginPanel()->Pass()->setFocus();
        QTRY_VERIFY(form->LoginPanel()->Pass()->hasFocus());
        QTest::keyClick(form->LoginPanel()->Pass(), Qt::Key_Return);
        QCOMPARE(f.Boxes.Boxes.size(), 1);
        QCOMPARE(f.Boxes.Boxes.at(0).Text, QStringLiteral("请选择聊天室    "));
        QCOMPARE(form->MainPageCtrl()->count(), 1);
    }

    // The first row shows the order of the checks: with both room and name missing, only the room
    // is named. The last rows have a room and a name, so the refusal comes from the characters
    // alone. The room's address merely makes the list non-empty; a refused login sends nothing to
    // it.
    void LoginRefused_data()
    {
        QTest::addColumn<QStringList>("rooms");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed"); // into Pass
        QTest::addColumn<QString>("message");
        QTest::newRow("no room, no name") << QStringList{} << ""
                                          << ""
                                          << "请选择聊天室    ";
        QTest::newRow("no room, a name") << QStringList{} << "游客"
                                         << ""
                                         << "请选择聊天室    ";
        QTest::newRow("a room, no name") << QStringList{"房=http://127.0.0.1:9/"} << ""
                                         << ""
                                         << "请选择/填写用户名    ";
        // What code page 936 cannot hold would reach the room as "?".
        const QString tail = QStringLiteral("中含有无法保存的字符（如表情符号），请修改后再试    ");
        QTest::newRow("typed name with an emoji")
            << QStringList{"房=http://127.0.0.1:9/"} << QStringLiteral("\U0001F600") << ""
            << QStringLiteral("用户名") + tail;
        QTest::newRow("typed password with an emoji")
            << QStringList{"房=http://127.0.0.1:9/"} << "游客" << QStringLiteral("pw\U0001F601")
            << QStringLiteral("密码") + tail;
    }
    void LoginRefused()
    {
        QFETCH(QStringList, rooms);
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        TFormFixture f;
        // The rooms go between the two section lines, so with an empty list the room section stays
        // empty. No users are written, which leaves the name box to the row's own text.
        QVERIFY(f.WriteIni(QStringList{"[room]"} + rooms + QStringList{"[username]"}));
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        form->LoginPanel()->NameList()->setEditText(name);
        form->LoginPanel()->Pass()->setText(typed);
        // The spy shows where the login stops: the panel refuses by itself and LoginAsked is never
        // sent. The empty tab list alone would not tell this from a refusal by the window.
        QSignalSpy asked(form->LoginPanel(), &TLoginPanel::LoginAsked);
        QTest::mouseClick(form->LoginPanel()->LoginBtn(), Qt::LeftButton);
        QCOMPARE(asked.count(), 0);
        QCOMPARE(f.Boxes.Boxes.size(), 1);
        QCOMPARE(f.Boxes.Boxes.at(0).Kind, Dialogs::TBoxKind::Plain);
        QCOMPARE(f.Boxes.Boxes.at(0).Title, QStringLiteral("Quorvex"));
        QCOMPARE(f.Boxes.Boxes.at(0).Text, message);
        QCOMPARE(form->MainPageCtrl()->count(), 1);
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
        // The room's address brings its own query. It has to arrive as the query of the POST,
        // apart from the body that carries the login.
        QVERIFY(f.WriteIni(RoomIni(f.Server.Url("/room?id=7"))));
        {
            // The block ends the TConf before the file is read back and before the window opens
            // it, so all of them work on the finished file. WriteUser takes the name as bytes in
            // code page 936.
            TConf conf(f.IniPath());
            conf.WriteUser(Cp936::Encode(QStringLiteral("张三")), "p@ss 1");
        }
        // The bytes serve twice: the password must not stand in them in plain form, and after the
        // login the file must still be exactly the same.
        const QByteArray stored = f.IniBytes();
        QVERIFY(!stored.contains("p@ss"));
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        QCOMPARE(form->LoginPanel()->RoomList()->currentText(), QStringLiteral("测试聊天室"));
        form->LoginPanel()->NameList()->setEditText(name);
        form->LoginPanel()->Pass()->setText(typed);
        QSignalSpy asked(form->LoginPanel(), &TLoginPanel::LoginAsked);
        QTest::mouseClick(form->LoginPanel()->LoginBtn(), Qt::LeftButton);
        // The panel asks for what it shows, the password as typed; the window does the rest.
        QCOMPARE(asked.count(), 1);
        // The typed column is compared even where it is empty. With "stored user" the signal
        // carries an empty password although one is stored; looking it up and decrypting it
        // happens after the signal.
        QCOMPARE(asked.at(0), (QVariantList{QStringLiteral("测试聊天室"), name, typed}));
        QTRY_COMPARE_WITH_TIMEOUT(f.Server.Count("/room"), 1, 20000);
        const TRoomServer::TRequest post = f.Server.RequestsTo("/room").first();
        QCOMPARE(post.Method, QByteArray("POST"));
        QCOMPARE(post.Query, QByteArray("id=7"));
        QCOMPARE(post.Body, body);
        QVERIFY(f.Boxes.Boxes.isEmpty());
        QCOMPARE(form->MainPageCtrl()->count(), 2);
        QCOMPARE(form->MainPageCtrl()->currentIndex(), 1);
        QCOMPARE(form->MainPageCtrl()->tabText(1), QStringLiteral("测试聊天室     "));
        // The panel keeps what it holds, and the login stores nothing.
        QCOMPARE(form->LoginPanel()->NameList()->currentText(), name);
        QCOMPARE(form->LoginPanel()->Pass()->text(), typed);
        QCOMPARE(f.IniBytes(), stored);
    }

    // A stored password in protected form that the user's key cannot open is never posted:
    // the plain box says why and to enter it again in the settings, and no room opens. A
    // password typed for the login still goes, and one written by hand is posted as it stands.
    void UnopenablePasswordNotPosted_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("why"); // empty: the login goes through
        const QString key = Protection::KeyFilePath();
        // One text serves two rows, because a new key and a damaged text look the same from
        // outside: the key is readable but does not open what is stored.
        const QString other = QStringLiteral("无法用密码密钥文件“%1”中的密钥解开：密钥已经换过，"
                                             "或者密码已损坏")
                                  .arg(key);
        QTest::newRow("key file gone")
            << "remove" << QStringLiteral("密码密钥文件“%1”不存在").arg(key);
        QTest::newRow("key made anew") << "regenerate" << other;
        QTest::newRow("stored text damaged") << "damage" << other;
        QTest::newRow("key open to others")
            << "mode"
            << QStringLiteral("密码密钥文件“%1”的权限是 0644，其他用户也能访问，不能使用；"
                              "请把权限改为 0600")
                   .arg(key);
        // An empty reason makes the test take the branch in which the login succeeds, so this row
        // proves that the refusals do not hit passwords stored without protection.
        QTest::newRow("hand-written plain password") << "plain" << QString();
    }
    void UnopenablePasswordNotPosted()
    {
        QFETCH(QString, change);
        QFETCH(QString, why);
        const QString keyPath = Protection::KeyFilePath();
        // Whatever this row does to the key, the next one finds a usable key or makes one.
        const auto restore = qScopeGuard([&] {
            if (change == "mode")
                QFile::remove(keyPath);
        });
        TFormFixture f;
        f.Server.SetPage("/room", "<html><head><title>Room</title></head><body>in</body></html>");
        QVERIFY(f.WriteIni(RoomIni(f.Server.Url("/room"))));
        const QByteArray user = Cp936::Encode(QStringLiteral("张三"));
        {
            // The password is first stored in the regular way, so that a key exists and the text
            // is protected with it. Only then is one part spoilt. The stored text is read out
            // beforehand and written back at the end of the block.
            TConf conf(f.IniPath());
            conf.WriteUser(user, "p@ss 1");
            QByteArray stored = conf.ReadValue(TConf::UserSection, user);
            if (change == "remove") {
                QVERIFY(QFile::remove(keyPath));
            } else if (change == "regenerate") {
                QVERIFY(QFile::remove(keyPath));
                // With the key file gone, storing any other user makes a new key. The text stored
                // for the first user still belongs to the old one.
                conf.WriteUser("other", "x");
            } else if (change == "damage") {
                // One character is exchanged, and the condition makes sure it really changes: an A
                // becomes B, anything else becomes A. The length stays the same, so the damage
                // lies in the content only.
                stored[10] = stored[10] == 'A' ? 'B' : 'A';
            } else if (change == "mode") {
                // Read and write for the owner, read for group and others: this is the 0644 that
                // the expected message names.
                QVERIFY(QFile::setPermissions(keyPath, QFile::ReadOwner | QFile::WriteOwner |
                                                           QFile::ReadGroup | QFile::ReadOther));
            } else {
                stored = "p@ss 1";
            }
            // WriteValue puts the text into the file as given, whereas WriteUser would protect it
            // again and undo the damage or hide the plain password. In the rows that touch only
            // the key file it writes the same text back.
            conf.WriteValue(TConf::UserSection, user, stored);
        }
        // Taken after the spoiling, this is the state the file must still have at the end. Neither
        // the refused login nor the one with a typed password may repair or replace the stored
        // text.
        const QByteArray stored = f.IniBytes();
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        form->LoginPanel()->NameList()->setEditText(QStringLiteral("张三"));
        QTest::mouseClick(form->LoginPanel()->LoginBtn(), Qt::LeftButton);
        if (why.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(f.Server.Count("/room"), 1, 20000);
            // The hand-written password goes out with the same body as the protected one in
            // LoginReachesRoom. The room cannot tell how it was stored.
            QCOMPARE(f.Server.RequestsTo("/room").first().Body,
                     QByteArray("USER=%D5%C5%C8%FD&PASS=p@ss+%31"));
            QVERIFY(f.Boxes.Boxes.isEmpty());
            return;
        }
        QCOMPARE(f.Boxes.Boxes.size(), 1);
        QCOMPARE(f.Boxes.Boxes.at(0).Kind, Dialogs::TBoxKind::Plain);
        QCOMPARE(f.Boxes.Boxes.at(0).Text,
                 QStringLiteral("用户“张三”保存的密码无法解开（%1）。请在“设置”的“用户名管理”中"
                                "重新输入这个用户的密码    ")
                     .arg(why));
        QCOMPARE(form->MainPageCtrl()->count(), 1);
        // A password typed for the login goes; it is the only login the room ever sees.
        form->LoginPanel()->Pass()->setText(QStringLiteral("typed"));
        QTest::mouseClick(form->LoginPanel()->LoginBtn(), Qt::LeftButton);
        // A count of exactly 1 also covers the click before: had the refused login been posted,
        // the room would now have seen two requests. The box count below stays at 1 for the same
        // reason, as the second login brings up none.
        QTRY_COMPARE_WITH_TIMEOUT(f.Server.Count("/room"), 1, 20000);
        QCOMPARE(form->MainPageCtrl()->count(), 2);
        QCOMPARE(f.Server.RequestsTo("/room").first().Body,
                 QByteArray("USER=%D5%C5%C8%FD&PASS=typed"));
        QCOMPARE(f.Boxes.Boxes.size(), 1);
        QCOMPARE(f.IniBytes(), stored);
    }

    // A password typed for one name never goes out with another: a change of the name,
    // picked or typed, empties the password box; an unchanged name keeps it.
    void TypedPasswordStaysWithItsName_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QByteArray>("second"); // the second login's body
        QTest::newRow("another name picked") << "pick" << QByteArray("USER=bob&PASS=pb");
        QTest::newRow("another name typed") << "type" << QByteArray("USER=carl&PASS=");
        QTest::newRow("name unchanged") << "none" << QByteArray("USER=ann&PASS=typed");
    }
    void TypedPasswordStaysWithItsName()
    {
        QFETCH(QString, change);
        QFETCH(QByteArray, second);
        TFormFixture f;
        f.Server.SetPage("/room", "<html><head><title>Room</title></head><body>in</body></html>");
        QVERIFY(f.WriteIni(RoomIni(f.Server.Url("/room"))));
        {
            TConf conf(f.IniPath());
            conf.WriteUser("ann", "pa");
            conf.WriteUser("bob", "pb");
        }
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        // The first stored user is already shown at start. The Down key later relies on this, as
        // it moves from ann to the next entry, bob.
        QCOMPARE(form->LoginPanel()->NameList()->currentText(), QStringLiteral("ann"));
        // The password is typed key by key, as a user would, and not set by setText, so the
        // signals for edited text are sent as well.
        QTest::keyClicks(form->LoginPanel()->Pass(), QStringLiteral("typed"));
        QTest::mouseClick(form->LoginPanel()->LoginBtn(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.Server.Count("/room"), 1, 20000);
        QCOMPARE(f.Server.RequestsTo("/room").at(0).Body, QByteArray("USER=ann&PASS=typed"));
        QCOMPARE(form->LoginPanel()->Pass()->text(), QStringLiteral("typed"));

        form->LoginPanel()->NameList()->setFocus();
        QTRY_VERIFY(form->LoginPanel()->NameList()->hasFocus());
        if (change == u"pick") {
            QTest::keyClick(form->LoginPanel()->NameList(), Qt::Key_Down);
            QCOMPARE(form->LoginPanel()->NameList()->currentText(), QStringLiteral("bob"));
        } else if (change == u"type") {
            // Typing replaces the selected text. Without the selection the letters would be added
            // to ann and the name would not become carl.
            form->LoginPanel()->NameList()->lineEdit()->selectAll();
            QTest::keyClicks(form->LoginPanel()->NameList()->lineEdit(), QStringLiteral("carl"));
            QCOMPARE(form->LoginPanel()->NameList()->currentText(), QStringLiteral("carl"));
        }
        // One comparison covers all rows: the box must be empty exactly when the name was changed.
        // It is read before the second login, so the emptying is shown to come from the change and
        // not from the login.
        QCOMPARE(form->LoginPanel()->Pass()->text().isEmpty(), change != u"none");
        QTest::mouseClick(form->LoginPanel()->LoginBtn(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.Server.Count("/room"), 2, 20000);
        QCOMPARE(f.Server.RequestsTo("/room").at(1).Body, second);
        QVERIFY(f.Boxes.Boxes.isEmpty());
    }

    // Script messages of the home page go to the status bar as plain text; no box.
    void ScriptMessage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("abc") << "abc";
        QTest::newRow("Chinese") << "欢迎光临";
        QTest::newRow("markup stays text") << "<b>bold</b>";
    }
    // The alert is started by the test in the loaded page, so it takes the same path as one from
    // the page's own script.
    void ScriptMessage()
    {
        QFETCH(QString, text);
        TFormFixture f;
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        QVERIFY(WaitForHomePage(form->HomeBrowser()));
        // The text becomes a JavaScript string by way of JSON, which takes care of quotes, line
        // breaks and backslashes. For abc the document is {"t":"abc"}; mid(5) drops the five
        // characters {"t": and chopped(1) the closing brace, which leaves "abc" with its quotes.
        form->HomeBrowser()->page()->runJavaScript(
            QStringLiteral("alert(%1)")
                .arg(QString::fromUtf8(
                         QJsonDocument(QJsonObject{{"t", text}}).toJson(QJsonDocument::Compact))
                         .mid(5)
                         .chopped(1)));
        QTRY_COMPARE_WITH_TIMEOUT(form->StatusArea()->Panel()->text(), text, 20000);
        // The text compares equal even if a label would draw it as markup, so the format has to be
        // checked separately. With automatic detection "<b>bold</b>" would be shown in bold
        // without its tags.
        QCOMPARE(form->StatusArea()->Panel()->textFormat(), Qt::PlainText);
        QVERIFY(f.Boxes.Boxes.isEmpty());
        QCOMPARE(form->MainPageCtrl()->count(), 1);
    }

    // A message of any length is cut to the window with "…" and never widens it; the
    // window can still be made narrower afterwards.
    void LongMessageIsCutToTheWindow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short") << QStringLiteral("欢迎光临") << false;
        QTest::newRow("500 letters") << QString(500, u'x') << true;
        QTest::newRow("300 Chinese characters") << QString(300, QChar(0x804A)) << true;
        QTest::newRow("several lines")
            << QStringLiteral("one\ntwo\nthree\n") + QString(400, u'y') << true;
    }
    void LongMessageIsCutToTheWindow()
    {
        QFETCH(QString, text);
        QFETCH(bool, cut);
        TFormFixture f;
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        QVERIFY(WaitForHomePage(form->HomeBrowser()));
        // The size is noted before the message arrives, as the window must have exactly this size
        // afterwards.
        const QSize size = form->size();
        form->HomeBrowser()->page()->runJavaScript(
            QStringLiteral("alert(%1)")
                .arg(QString::fromUtf8(
                         QJsonDocument(QJsonObject{{"t", text}}).toJson(QJsonDocument::Compact))
                         .mid(5)
                         .chopped(1)));
        // text() gives the whole message, however little of it is visible; ShownText() gives what
        // is drawn. The test needs both to tell cutting from losing text.
        QTRY_COMPARE_WITH_TIMEOUT(form->StatusArea()->Panel()->text(), text, 20000);
        // Layout changes are posted as events. They are worked off here, so that a window that
        // grows because of the text would have done so before its size is compared.
        QCoreApplication::processEvents();
        QCOMPARE(form->size(), size);
        // An unchanged size is not enough: a long text could still raise the smallest width and
        // keep the window from being narrowed later. The hint must therefore stay below the
        // present width.
        QVERIFY(form->minimumSizeHint().width() < size.width());
        const QString shown = form->StatusArea()->Panel()->ShownText();
        QVERIFY(form->StatusArea()->Panel()->fontMetrics().horizontalAdvance(shown) <=
                form->StatusArea()->Panel()->contentsRect().width());
        if (cut) {
            // 0x2026 is the single character "…", not three dots. The length is compared too,
            // since a text that merely has the character added at its end would not be cut.
            QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
            QVERIFY(shown.size() < text.size());
        } else {
            QCOMPARE(shown, text);
        }

        // Narrower still: the text follows the window, not the other way round.
        form->resize(size.width() / 2, size.height());
        QTRY_COMPARE(form->width(), size.width() / 2);
        // Equal length is allowed because the short message may fit into half the width as well. A
        // cut text can only stay as it is or lose more.
        QVERIFY(form->StatusArea()->Panel()->ShownText().size() <= shown.size());
    }

    // A surrogate that a page's text holds without its partner shows as a stand-in and
    // never takes the character after it along.
    void ScriptMessageWithLoneSurrogate_data()
    {
        QTest::addColumn<QString>("literal"); // the alert's argument, as the script writes it
        QTest::addColumn<QString>("shown");
        QTest::newRow("lone high surrogate") << "'\\uD800A'"
                                             << "?A";
        QTest::newRow("lone low surrogate") << "'a\\uDC00b'"
                                            << "a?b";
        QTest::newRow("high surrogate before Chinese") << "'\\uD83D聊天'"
                                                       << "?聊天";
        QTest::newRow("emoji") << "'\\uD83D\\uDE00x'"
                               << "?x";
    }
    void ScriptMessageWithLoneSurrogate()
    {
        QFETCH(QString, literal);
        QFETCH(QString, shown);
        TFormFixture f;
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        QVERIFY(WaitForHomePage(form->HomeBrowser()));
        form->HomeBrowser()->page()->runJavaScript(QStringLiteral("alert(%1)").arg(literal));
        QTRY_COMPARE_WITH_TIMEOUT(form->StatusArea()->Panel()->text(), shown, 20000);
    }

    // The page as the program carries it, line for line.
    void PageText()
    {
        // The fixture is needed although no window is started: the address of the login script in
        // the page comes from its server. Apart from that address and the picture's, the text is
        // fixed.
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
        // Lines end in CR LF, the last one included. join puts the line end only between entries,
        // so the final one is added by hand.
        QCOMPARE(HomePage::Text(), expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }

    // The page on screen: its document, its picture centred, the panel in the picture's
    // white box, no context menu, and a caption that never follows the title.
    void PageOnScreen()
    {
        TFormFixture f;
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        QVERIFY(WaitForHomePage(form->HomeBrowser()));
        QCOMPARE(Eval(form->HomeBrowser(), "document.doctype.publicId").toString(),
                 QStringLiteral("-//W3C//DTD XHTML 1.0 Transitional//EN"));
        QCOMPARE(Eval(form->HomeBrowser(), "document.documentElement.namespaceURI").toString(),
                 QStringLiteral("http://www.w3.org/1999/xhtml"));
        // The body holds nothing but the login script, which the parser puts at its end.
        QCOMPARE(Eval(form->HomeBrowser(), "document.body.innerText").toString(), QString());
        // The src property gives the full address, so it can be compared with the server's own.
        // Listing all children with their tags also shows that there is no second element in the
        // body.
        QCOMPARE(Eval(form->HomeBrowser(), "Array.from(document.body.children).map(function (e) {"
                                           "  return e.tagName + ' ' + e.src; }).join()")
                     .toString(),
                 QStringLiteral("SCRIPT ") +
                     QString::fromLatin1(f.Server.Url("/lab/quorvex2009/login.js")));
        // The page's text has #02627e; computed styles report decimal numbers, and 02, 62 and 7e
        // are 2, 98 and 126.
        QCOMPARE(
            Eval(form->HomeBrowser(), "getComputedStyle(document.body).backgroundColor").toString(),
            QStringLiteral("rgb(2, 98, 126)"));
        // dispatchEvent returns false when a handler cancelled the event, which the "return false"
        // of the page's oncontextmenu does. The event has to be made cancelable, or the answer
        // would be true whatever the handler does. The widget's own policy is checked after it, as
        // either could bring up a menu.
        QCOMPARE(Eval(form->HomeBrowser(), "document.dispatchEvent(new MouseEvent('contextmenu', "
                                           "{cancelable: true}))")
                     .toBool(),
                 false);
        QCOMPARE(form->HomeBrowser()->contextMenuPolicy(), Qt::NoContextMenu);

        // The picture's white box lies under the view's centre and round the panel.
        QImage shot;
        // The panel's place in the tab is used as a place in the image of the browser. This holds
        // as long as the browser starts at the tab's top left corner and one image pixel is one
        // widget pixel. The 3 pixels on each side lead just outside the panel, to what the page
        // draws there.
        const QRect panel(form->LoginPanel()->geometry().adjusted(-3, -3, 3, 3));
        const auto white = [&](QPoint p) {
            return shot.pixelColor(p) == QColor(Qt::white);
        };
        // A page can be read to its end before it is painted, so the view is grabbed again until
        // its centre is white. The last image stays in shot for the checks after it. The panel is
        // not in it, because only the browser is grabbed.
        QVERIFY(QTest::qWaitFor(
            [&] {
                shot = form->HomeBrowser()->grab().toImage();
                return !shot.isNull() && white(form->HomeBrowser()->rect().center());
            },
            20000));
        QCOMPARE(shot.pixelColor(3, 3), QColor(0x02, 0x62, 0x7e));
        for (const QPoint corner :
             {panel.topLeft(), panel.topRight(), panel.bottomLeft(), panel.bottomRight()})
            QVERIFY2(white(corner), qPrintable(shot.pixelColor(corner).name()));

        form->HomeBrowser()->page()->runJavaScript(QStringLiteral("document.title = 'Changed'"));
        // The new title must have reached the view before the tab and the window are compared.
        // Otherwise they would look unchanged merely because the news had not arrived.
        QTRY_COMPARE(form->HomeBrowser()->title(), QStringLiteral("Changed"));
        QCOMPARE(form->MainPageCtrl()->tabText(0), QStringLiteral("首页    "));
        QCOMPARE(form->windowTitle(), QStringLiteral("Quorvex"));
    }

    // The picture is written anew at every start, over whatever stood there.
    void PictureWrittenAtStart()
    {
        {
            // The old file is put in place before the start, and the block closes it. QSaveFile
            // brings it to its final name only with commit.
            QSaveFile old(HomePage::PicturePath());
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an older picture");
            QVERIFY(old.commit());
        }
        TFormFixture f;
        TMainWindow* form = f.Start();
        QVERIFY(f.Boxes.Boxes.isEmpty());
        const QByteArray bytes = FileBytes(HomePage::PicturePath());
        // Comparing all bytes with the resource also rules out a leftover: a shorter or longer old
        // file that was only partly overwritten would differ.
        QCOMPARE(bytes, PictureResource());
        QVERIFY(bytes.startsWith("GIF89a"));
        QCOMPARE(QImage::fromData(bytes).size(), QSize(900, 583));
        QVERIFY(HomePage::PicturePath().startsWith(Paths::UserDataDir()));
        // With the picture written, new windows of the home page go to tabs.
        // PictureCannotBeWritten expects the opposite from the same property.
        QVERIFY(form->HomeBrowser()->OpensNewWindows());
    }

    // The picture cannot be written: the error box names it, new windows of the home page
    // are not routed to tabs, and the window opens all the same.
    void PictureCannotBeWritten()
    {
        // A directory with the picture's name keeps the file from being created, whatever rights
        // the user running the test has. It has to be there before Start, which writes the
        // picture.
        QVERIFY(QDir().mkpath(HomePage::PicturePath()));
        TFormFixture f;
        TMainWindow* form = f.Start();
        // The directory is removed right after the start and before the first comparison, so a
        // failing check cannot leave it behind for the following tests. The cleanup slot would not
        // remove it.
        QVERIFY(QDir().rmdir(HomePage::PicturePath()));
        QCOMPARE(f.Boxes.Boxes.size(), 1);
        QCOMPARE(f.Boxes.Boxes.at(0).Kind, Dialogs::TBoxKind::Error);
        const QString head =
            QStringLiteral("Cannot create file \"%1\". ").arg(HomePage::PicturePath());
        // Only the beginning is compared, as the reason that follows comes from the system and may
        // differ. The length check after it makes sure that some reason is given.
        QVERIFY2(f.Boxes.Boxes.at(0).Text.startsWith(head), qPrintable(f.Boxes.Boxes.at(0).Text));
        QVERIFY(f.Boxes.Boxes.at(0).Text.size() > head.size());
        QVERIFY(!form->HomeBrowser()->OpensNewWindows());
        QVERIFY(form->Manage());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QVERIFY(WaitForHomePage(form->HomeBrowser()));
        QCOMPARE(form->LoginPanel()->RoomList()->count(), 3);
    }

    // Without its picture the home page's windows open in the desktop's browser: those
    // the user asked for by a click, to web addresses only; nothing opens in a tab.
    void PictureCannotBeWrittenOpensWindowsOutside_data()
    {
        QTest::addColumn<QString>("href"); // of the link clicked first; "/..." on the server
        QTest::addColumn<bool>("launched");
        QTest::newRow("web address") << "/outside" << true;
        QTest::newRow("local file") << "file:///etc/hostname" << false;
    }
    void PictureCannotBeWrittenOpensWindowsOutside()
    {
        QFETCH(QString, href);
        QFETCH(bool, launched);
        QVERIFY(QDir().mkpath(HomePage::PicturePath()));
        TFormFixture f;
        // A path that starts with "/" becomes an address on the test's server, whose port is known
        // only now; any other text is taken as it stands.
        const QString first =
            href.startsWith(u'/') ? QString::fromLatin1(f.Server.Url(href.toLatin1())) : href;
        const QString marker = QString::fromLatin1(f.Server.Url("/marker"));
        const QString automatic = QString::fromLatin1(f.Server.Url("/automatic"));
        // Two links, one under the other; the page's own script opens a window unasked.
        TRoomServer::TPage script;
        script.ContentType = "application/javascript";
        // The first link covers 0 to 50 pixels from the top and the second 60 to 110, each 200
        // wide, so the clicks at (50, 25) and (50, 85) hit their middles. A click sets the title
        // to the link's id, which lets the test see that the page received it. The three addresses
        // are filled in by one arg call, so a percent sign in one of them is not taken for a place
        // to fill.
        script.Body =
            QStringLiteral("function link(id, href, top) {"
                           "  var a = document.createElement('a');"
                           "  a.id = id; a.href = href; a.target = '_blank'; a.textContent = id;"
                           "  a.style.cssText = 'position:absolute;left:0;top:' + top +"
                           "    'px;width:200px;height:50px;display:block;background:#fff';"
                           "  a.onclick = function() { document.title = id; };"
                           "  document.body.appendChild(a);"
                           "}"
                           "link('first', '%1', 0);"
                           "link('marker', '%2', 60);"
                           "window.open('%3');")
                .arg(first, marker, automatic)
                .toUtf8();
        f.Server.SetPage("/lab/quorvex2009/login.js", script);
        TMainWindow* form = f.Start();
        QVERIFY(QDir().rmdir(HomePage::PicturePath()));
        QCOMPARE(f.Boxes.Boxes.size(), 1);
        QVERIFY(!form->HomeBrowser()->OpensNewWindows());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        QVERIFY(WaitForHomePage(form->HomeBrowser()));
        // The links are made by the script from the server. The test waits for the second one,
        // since the first is then in the page as well.
        QTRY_VERIFY_WITH_TIMEOUT(
            Eval(form->HomeBrowser(), QStringLiteral("document.getElementById('marker') !== null"))
                .toBool(),
            20000);
        // A web view hands its input to an inner widget, its focus proxy. Mouse events sent to the
        // view itself would not reach the page.
        QWidget* input = form->HomeBrowser()->focusProxy();
        QVERIFY(input);

        // A freshly shown page may not take input yet: click until it reports the click.
        const auto clickUntil = [&](QPoint at, const std::function<bool()>& done) {
            bool seen = done();
            for (int i = 0; i < 40 && !seen; ++i) {
                QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, at);
                seen = QTest::qWaitFor(done, 500);
            }
            return seen;
        };
        QVERIFY(
            clickUntil(QPoint(50, 25), [&] { return form->HomeBrowser()->title() == u"first"; }));
        // Once the second link has been launched, the first, clicked earlier, has had its turn.
        // Its address is then either in the list or was refused.
        QVERIFY(clickUntil(QPoint(50, 85), [&] { return f.Launched.contains(QUrl(marker)); }));
        QCOMPARE(f.Launched.contains(QUrl(first)), launched);
        // This also covers the window that the script opened without a click: its address would be
        // neither of the two.
        for (const QUrl& url : f.Launched)
            QVERIFY2(url == QUrl(first) || url == QUrl(marker), qPrintable(url.toString()));
        QCOMPARE(form->MainPageCtrl()->count(), 1);
        // Neither a tab nor a request to the server may come of it. The addresses are handed on
        // without being loaded by the program.
        QCOMPARE(f.Server.Count("/outside"), 0);
        QCOMPARE(f.Server.Count("/marker"), 0);
        QCOMPARE(f.Server.Count("/automatic"), 0);
    }

    // A window that the home page opens becomes a web tab.
    void NewWindowBecomesTab()
    {
        TFormFixture f;
        f.Server.SetPage("/popup", "<html><head><title>Popup</title></head><body>p</body></html>");
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        QVERIFY(WaitForHomePage(form->HomeBrowser()));
        // A page opens a window only on the user's click.
        QVERIFY(PageInput::Click(
            form->HomeBrowser(),
            QStringLiteral("window.open('%1');").arg(QString::fromLatin1(f.Server.Url("/popup")))));
        QTRY_COMPARE_WITH_TIMEOUT(form->MainPageCtrl()->count(), 2, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(f.Server.Count("/popup"), 1, 20000);
        QCOMPARE(form->MainPageCtrl()->currentIndex(), 1);
    }

    // The login script comes from the web. Whatever it tries, it reads no local file, not
    // through a window of its own either; the page's own picture still shows.
    void LoginScriptReadsNoLocalFile()
    {
        TFormFixture f;
        QTemporaryDir secretDir;
        QFile secret(secretDir.filePath(QStringLiteral("secret.txt")));
        // The file exists and can be read by the test's user, so a blocked result cannot come from
        // a missing file. The directory object lives to the end of the test and keeps the file
        // there while the page runs.
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("TOPSECRET");
        secret.close();
        const QString secretUrl = QUrl::fromLocalFile(secret.fileName()).toString();
        const QString pictureUrl =
            QUrl::fromLocalFile(HomePage::PicturePath()).toString(QUrl::FullyEncoded);
        // Each probe adds one to pending and reports once; later reports are ignored. The count
        // starts at 1 for the script itself, and its own finish comes last. Otherwise the first
        // probe that answers at once, the synchronous xhr, would bring the count to 0 and publish
        // a title with one result. The last report writes all results into the title, where the
        // test can read them.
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
        // The probes are served in place of the login script, so the home page loads them the
        // regular way and they run with the rights any login script has there.
        TRoomServer::TPage page;
        page.Body = script.toUtf8();
        page.ContentType = "text/javascript";
        f.Server.SetPage("/lab/quorvex2009/login.js", page);

        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        QVERIFY(!form->HomeBrowser()->settings()->testAttribute(
            QWebEngineSettings::LocalContentCanAccessFileUrls));
        // The title changes only after the last report, so a probe that never answers shows up as
        // a timeout here and not as a missing result.
        QTRY_VERIFY_WITH_TIMEOUT(form->HomeBrowser()->title().startsWith(QStringLiteral("probes:")),
                                 30000);
        // "probes:" has seven characters; what follows is the JSON text with one entry for each
        // probe.
        const QJsonObject results =
            QJsonDocument::fromJson(form->HomeBrowser()->title().mid(7).toUtf8()).object();
        const QStringList probes = {"xhr",
                                    "fetch",
                                    "fetch the picture",
                                    "frame",
                                    "script",
                                    "canvas over the picture",
                                    "other local image",
                                    "own window"};
        // The names are listed here and not taken from the results. A probe that did not report
        // gives an empty string, which is not "blocked" and fails with its name.
        for (const QString& probe : probes)
            QVERIFY2(results.value(probe).toString() == u"blocked",
                     qPrintable(probe + QStringLiteral(": ") + results.value(probe).toString()));
        // This is the counter-check: blocking every local file would pass the list above but would
        // also take the page's picture away.
        QCOMPARE(results.value("picture shows").toString(), QStringLiteral("shown"));
        QCOMPARE(f.Server.Count("/lab/quorvex2009/login.js"), 1);
        // The script has changed the page's title by now, and the tab's caption must still be the
        // fixed one.
        QCOMPARE(form->MainPageCtrl()->tabText(0), QStringLiteral("首页    "));
    }
};

QUORVEX_GUI_TEST_MAIN(TestHome)
#include "tst_home.moc"
