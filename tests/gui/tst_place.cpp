// What the program remembers from one run to the next: the rooms open, entered again at start
// as their own users while the option is on; the room and user picked in the login panel; the
// window's size, place and maximised state; and a window that never opens larger than its
// screen.

#include "formfixture.h"

#include "app/tabs/manage.h"
#include "app/window/statusarea.h"
#include "core/programstate.h"
#include "platform/elidedlabel.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const QByteArray AlicePassword = "alice-secret";
const QByteArray BobPassword = "bob-secret";

// Two rooms, 甲 at /a and 乙 at /b, and two users with stored passwords.
QStringList PlaceIni(const TRoomServer& server, const QString& reopen = QStringLiteral("reopen=1"),
                     bool withRoomB = true, bool withBob = true)
{
    QStringList ini = {"[system]", "tray=0"};
    if (!reopen.isEmpty())
        ini.append(reopen);
    ini.append({"[username]", QStringLiteral("Alice=") + QString::fromLatin1(AlicePassword)});
    if (withBob)
        ini.append(QStringLiteral("Bob=") + QString::fromLatin1(BobPassword));
    ini.append({"[room]", QStringLiteral("甲=") + QString::fromLatin1(server.Url("/a"))});
    if (withRoomB)
        ini.append(QStringLiteral("乙=") + QString::fromLatin1(server.Url("/b")));
    ini.append("[website]");
    return ini;
}

void ServeRooms(TRoomServer& server)
{
    server.SetPage("/a", Cp936::Encode(QStringLiteral("<title>甲</title>甲")));
    server.SetPage("/b", Cp936::Encode(QStringLiteral("<title>乙</title>乙")));
}

QByteArray Body(const QByteArray& user, const QByteArray& password)
{
    return "USER=" + user + "&PASS=" + password;
}

// Logs in from the panel as the user does: the room and the name picked, a password typed
// or none, "登 录" pressed.
void Login(TMainWindow* form, const QString& room, const QString& user,
           const QString& typed = QString())
{
    form->MainPageCtrl()->setCurrentWidget(form->HomeTab());
    form->LoginPanel()->RoomList()->setCurrentIndex(form->LoginPanel()->RoomList()->findText(room));
    form->LoginPanel()->NameList()->setEditText(user);
    form->LoginPanel()->Pass()->setText(typed);
    QTest::mouseClick(form->LoginPanel()->LoginBtn(), Qt::LeftButton);
}

// "room/user" of every room tab, in strip order.
QStringList RoomTabs(const TMainWindow* form)
{
    QStringList out;
    for (int i = 0; i < form->MainPageCtrl()->count(); ++i)
        if (const TTab* tab = form->Manage()->Tab(i); tab && tab->Login())
            out.append(tab->Login()->RoomNameText + u'/' + tab->Login()->UserNameText);
    return out;
}

// The POST bodies that reached a path, sorted: pages load side by side.
QByteArrayList Bodies(const TRoomServer& server, const QByteArray& path)
{
    QByteArrayList out;
    for (const TRoomServer::TRequest& request : server.RequestsTo(path))
        if (request.Method == "POST")
            out.append(request.Body);
    std::sort(out.begin(), out.end());
    return out;
}

// The logins that reached the two rooms (the browser asks for other paths too).
int Posts(const TRoomServer& server)
{
    int posts = 0;
    for (const TRoomServer::TRequest& request : server.Requests())
        posts += request.Method == "POST" && (request.Path == "/a" || request.Path == "/b");
    return posts;
}

QString StateFile(const TFormFixture& f)
{
    return f.StateHome() + QStringLiteral("/quorvex/state.ini");
}

} // namespace

class TestPlace : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    // Quitting leaves the rooms to come back: each as its own user with the password stored
    // for that user, in the strip's order, the active one active again. The state file holds
    // no password.
    void RoomsComeBackAsTheirUsers()
    {
        TFormFixture f;
        ServeRooms(f.Server);
        QVERIFY(f.WriteIni(PlaceIni(f.Server)));
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        Login(form, QStringLiteral("乙"), QStringLiteral("Bob"));
        Login(form, QStringLiteral("甲"), QStringLiteral("Alice"));
        Login(form, QStringLiteral("乙"), QStringLiteral("Alice"));
        QTRY_COMPARE(Posts(f.Server), 3);
        form->Manage()->OpenUrl(f.Server.Url("/a"));
        QTRY_COMPARE(f.Server.Count("/a"), 2);
        form->MainPageCtrl()->setCurrentIndex(2);
        const QStringList open = {"乙/Bob", "甲/Alice", "乙/Alice"};
        QCOMPARE(RoomTabs(form), open);
        form->close();
        f.Form.reset();
        QVERIFY(!FileBytes(StateFile(f)).contains(AlicePassword));
        QVERIFY(!FileBytes(StateFile(f)).contains(BobPassword));

        f.Server.ClearRequests();
        form = f.StartShown();
        QVERIFY(form);
        QCOMPARE(RoomTabs(form), open);
        QCOMPARE(form->MainPageCtrl()->currentIndex(), 2);
        QTRY_COMPARE(Posts(f.Server), 3);
        QCOMPARE(Bodies(f.Server, "/a"), QByteArrayList{Body("Alice", AlicePassword)});
        QCOMPARE(Bodies(f.Server, "/b"),
                 (QByteArrayList{Body("Alice", AlicePassword), Body("Bob", BobPassword)}));
        QCOMPARE(form->StatusArea()->Panel()->text(), QString());
    }

    // What is open is kept as tabs open and close: a run that ends without quitting (the
    // window simply gone, as in a kill) comes back without the room the user closed.
    void ClosedRoomStaysClosed()
    {
        TFormFixture f;
        ServeRooms(f.Server);
        QVERIFY(f.WriteIni(PlaceIni(f.Server)));
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        Login(form, QStringLiteral("甲"), QStringLiteral("Alice"));
        Login(form, QStringLiteral("乙"), QStringLiteral("Bob"));
        QTRY_COMPARE(Posts(f.Server), 2);
        form->Manage()->ClosePage(form->MainPageCtrl()->widget(1));
        QTRY_COMPARE(RoomTabs(form), QStringList{"乙/Bob"});
        f.Form.reset();

        f.Server.ClearRequests();
        form = f.StartShown();
        QVERIFY(form);
        QCOMPARE(RoomTabs(form), QStringList{"乙/Bob"});
        QCOMPARE(form->MainPageCtrl()->currentIndex(), 1);
        QTRY_COMPARE(Posts(f.Server), 1);
        QCOMPARE(Bodies(f.Server, "/b"), QByteArrayList{Body("Bob", BobPassword)});
    }

    // With the option off nothing is entered at start, and what an earlier run kept is
    // forgotten: switched on again later, it brings back nothing from before.
    void OptionOffEntersNothing_data()
    {
        QTest::addColumn<QString>("off");
        QTest::newRow("0") << QStringLiteral("reopen=0");
        QTest::newRow("missing") << QString();
        QTest::newRow("yes") << QStringLiteral("reopen=yes");
        QTest::newRow("empty") << QStringLiteral("reopen=");
    }
    void OptionOffEntersNothing()
    {
        QFETCH(QString, off);
        TFormFixture f;
        ServeRooms(f.Server);
        QVERIFY(f.WriteIni(PlaceIni(f.Server)));
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        Login(form, QStringLiteral("甲"), QStringLiteral("Alice"));
        QTRY_COMPARE(Posts(f.Server), 1);
        f.Form.reset();

        QVERIFY(f.WriteIni(PlaceIni(f.Server, off)));
        f.Server.ClearRequests();
        form = f.StartShown();
        QVERIFY(form);
        QCOMPARE(RoomTabs(form), QStringList());
        Login(form, QStringLiteral("乙"), QStringLiteral("Bob"));
        QTRY_COMPARE(Posts(f.Server), 1);
        f.Form.reset();

        QVERIFY(f.WriteIni(PlaceIni(f.Server)));
        form = f.StartShown();
        QVERIFY(form);
        QCOMPARE(RoomTabs(form), QStringList());
    }

    // Switched on in the settings while rooms are open, the option keeps them at once (the
    // window reloads its settings when the dialog closes); switched off, it forgets them.
    void SwitchedOnKeepsWhatIsOpen()
    {
        TFormFixture f;
        ServeRooms(f.Server);
        QVERIFY(f.WriteIni(PlaceIni(f.Server, QStringLiteral("reopen=0"))));
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        Login(form, QStringLiteral("乙"), QStringLiteral("Bob"));
        QTRY_COMPARE(Posts(f.Server), 1);
        QVERIFY(f.WriteIni(PlaceIni(f.Server)));
        form->RefreshSettings();
        f.Form.reset();
        form = f.StartShown();
        QVERIFY(form);
        QCOMPARE(RoomTabs(form), QStringList{"乙/Bob"});

        QVERIFY(f.WriteIni(PlaceIni(f.Server, QStringLiteral("reopen=0"))));
        form->RefreshSettings();
        QVERIFY(f.WriteIni(PlaceIni(f.Server)));
        f.Form.reset();
        form = f.StartShown();
        QVERIFY(form);
        QCOMPARE(RoomTabs(form), QStringList());
    }

    // A room that cannot be entered as it was is left out, and the status bar says which
    // and why, once; the others come back.
    void RoomLeftOutIsSaid_data()
    {
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("roomB");
        QTest::addColumn<bool>("bob");
        QTest::addColumn<QString>("why");
        QTest::newRow("password typed in the panel only")
            << QStringLiteral("乙") << QStringLiteral("Bob") << QStringLiteral("typed-only") << true
            << true << QStringLiteral("密码是在登录框中临时输入的，没有保存");
        QTest::newRow("name typed, never stored")
            << QStringLiteral("乙") << QStringLiteral("Carol") << QString() << true << true
            << QStringLiteral("设置中已没有这个用户名");
        QTest::newRow("room gone") << QStringLiteral("乙") << QStringLiteral("Bob") << QString()
                                   << false << true << QStringLiteral("设置中已没有这个聊天室");
        QTest::newRow("user gone") << QStringLiteral("乙") << QStringLiteral("Bob") << QString()
                                   << true << false << QStringLiteral("设置中已没有这个用户名");
    }
    void RoomLeftOutIsSaid()
    {
        QFETCH(QString, room);
        QFETCH(QString, user);
        QFETCH(QString, typed);
        QFETCH(bool, roomB);
        QFETCH(bool, bob);
        QFETCH(QString, why);
        TFormFixture f;
        ServeRooms(f.Server);
        QVERIFY(f.WriteIni(PlaceIni(f.Server)));
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        Login(form, QStringLiteral("甲"), QStringLiteral("Alice"));
        Login(form, room, user, typed);
        QTRY_COMPARE(Posts(f.Server), 2);
        f.Form.reset();
        if (!typed.isEmpty())
            QVERIFY(!FileBytes(StateFile(f)).contains(typed.toLatin1()));

        QVERIFY(f.WriteIni(PlaceIni(f.Server, QStringLiteral("reopen=1"), roomB, bob)));
        f.Server.ClearRequests();
        form = f.StartShown();
        QVERIFY(form);
        QCOMPARE(RoomTabs(form), QStringList{"甲/Alice"});
        QCOMPARE(form->StatusArea()->Panel()->text(),
                 QStringLiteral("上次打开的聊天室未能重新进入：“%1”（用户 %2）：%3")
                     .arg(room, user, why));
        QTRY_COMPARE(Posts(f.Server), 1);
        QCOMPARE(Bodies(f.Server, "/a"), QByteArrayList{Body("Alice", AlicePassword)});
        f.Form.reset();

        // Said once: the room is no longer kept.
        form = f.StartShown();
        QVERIFY(form);
        QCOMPARE(RoomTabs(form), QStringList{"甲/Alice"});
        QCOMPARE(form->StatusArea()->Panel()->text(), QString());
    }

    // The room and user last picked in the panel and the window's place come back.
    void PlaceAndPickComeBack_data()
    {
        QTest::addColumn<bool>("maximised");
        QTest::newRow("normal") << false;
        QTest::newRow("maximised") << true;
    }
    void PlaceAndPickComeBack()
    {
        QFETCH(bool, maximised);
        TFormFixture f;
        ServeRooms(f.Server);
        QVERIFY(f.WriteIni(PlaceIni(f.Server, QStringLiteral("reopen=0"))));
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        QCOMPARE(form->LoginPanel()->RoomList()->currentText(), QStringLiteral("甲"));
        QCOMPARE(form->LoginPanel()->NameList()->currentText(), QStringLiteral("Alice"));
        // Picked with the keyboard, as the user does.
        form->LoginPanel()->RoomList()->setFocus();
        QTest::keyClick(form->LoginPanel()->RoomList(), Qt::Key_Down);
        form->LoginPanel()->NameList()->setFocus();
        QTest::keyClick(form->LoginPanel()->NameList(), Qt::Key_Down);
        QCOMPARE(form->LoginPanel()->RoomList()->currentText(), QStringLiteral("乙"));
        QCOMPARE(form->LoginPanel()->NameList()->currentText(), QStringLiteral("Bob"));
        const QRect place(130, 90, 700, 520);
        form->setGeometry(place);
        QTRY_COMPARE(form->geometry(), place);
        if (maximised) {
            form->showMaximized();
            QTRY_VERIFY(form->isMaximized());
        }
        form->close();
        f.Form.reset();

        form = f.Start();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QCOMPARE(form->LoginPanel()->RoomList()->currentText(), QStringLiteral("乙"));
        QCOMPARE(form->LoginPanel()->NameList()->currentText(), QStringLiteral("Bob"));
        QTRY_COMPARE(form->isMaximized(), maximised);
        if (maximised)
            form->showNormal();
        QTRY_COMPARE(form->geometry(), place);
        QCOMPARE(Posts(f.Server), 0);
    }

    // At a scale of 2 on a 1280 x 800 screen the window fits the screen's free area, its
    // title bar on it, at the first start and with a place kept from a larger screen.
    void FitsASmallScreen_data()
    {
        QTest::addColumn<QByteArray>("kept");
        QTest::newRow("first start") << QByteArray();
        QTest::newRow("kept from a larger screen") << QByteArray("892x640+300+300");
    }
    void FitsASmallScreen()
    {
        QFETCH(QByteArray, kept);
        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("screen.json"));
        QVERIFY(WriteFileBytes(
            config, "{\"screens\": [{\"name\": \"small\", \"x\": 0, \"y\": 0, \"width\": 1280, "
                    "\"height\": 800, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   QStringLiteral("offscreen:configfile=") + config);
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--show-window"), QString::fromLatin1(kept)});
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitCode(), 0);
        const QList<QByteArray> numbers = child.readAllStandardOutput().trimmed().split(' ');
        QCOMPARE(numbers.size(), 8);
        QList<int> n;
        for (const QByteArray& number : numbers)
            n.append(number.toInt());
        const QRect frame(n[0], n[1], n[2], n[3]);
        const QRect area(n[4], n[5], n[6], n[7]);
        QCOMPARE(area, QRect(0, 0, 640, 400));
        QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                      .arg(frame.x())
                                                      .arg(frame.y())
                                                      .arg(frame.width())
                                                      .arg(frame.height())));
    }
};

// The child of FitsASmallScreen: shows the window, with a place kept before when given
// ("WxH+X+Y"), and prints its frame and its screen's free area.
int ShowWindow(int argc, char** argv, const QByteArray& kept)
{
    PrepareGuiTestEnvironment();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TFormFixture f;
    if (!f.WriteIni(RoomIni(f.Server.Url("/a"))))
        return 1;
    if (!kept.isEmpty()) {
        // What a run on a larger screen keeps.
        QWidget big;
        const QList<QByteArray> parts = kept.split('+');
        const QList<QByteArray> size = parts.at(0).split('x');
        big.setGeometry(parts.at(1).toInt(), parts.at(2).toInt(), size.at(0).toInt(),
                        size.at(1).toInt());
        TProgramState(f.StateHome() + QStringLiteral("/quorvex"))
            .SetWindowGeometry(big.saveGeometry());
    }
    TMainWindow* form = f.StartShown();
    if (!form)
        return 2;
    const QRect frame = form->frameGeometry();
    const QRect area = form->screen()->availableGeometry();
    std::printf("%d %d %d %d %d %d %d %d\n", frame.x(), frame.y(), frame.width(), frame.height(),
                area.x(), area.y(), area.width(), area.height());
    std::fflush(stdout);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc >= 2 && QByteArray(argv[1]) == "--show-window")
        return ShowWindow(1, argv, argc >= 3 ? QByteArray(argv[2]) : QByteArray());
    PrepareGuiTestEnvironment();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestPlace tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_place.moc"
