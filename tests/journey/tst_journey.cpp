// The whole journey of a first-time user, on the built program under a virtual X server:
// settings, login, a page's message, F5, "关闭所有" and the close box, driven from outside
// with xdotool as a user would drive it. The program runs from a fresh folder of its own,
// so it starts without chat.ini, and every request that would leave the machine goes to a
// local sink instead.

#include "core/conf.h"
#include "core/cp936.h"
#include "core/protect.h"
#include "desktop.h"
#include "mainlayout.h"
#include "proxysink.h"
#include "roomserver.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

constexpr int Patience = 60000; // ms; a cold browser engine on a busy machine is slow

// The value of key in section of an INI text in code page 936, or nothing.
std::optional<QByteArray> IniValue(const QByteArray& ini, const QByteArray& section,
                                   const QByteArray& key)
{
    bool inSection = false;
    for (QByteArray line : ini.split('\n')) {
        line = line.trimmed();
        if (line.startsWith('['))
            inSection = line == '[' + section + ']';
        else if (inSection && line.startsWith(key + '='))
            return line.mid(key.size() + 1);
    }
    return std::nullopt;
}

} // namespace

class TestJourney : public QObject {
    Q_OBJECT
private slots:
    void FirstStartToExit()
    {
        TDesktop desktop;
        QVERIFY2(desktop.IsOpen(), "needs an X display (run under xvfb-run)");

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString program = dir.filePath(QStringLiteral("quorvex"));
        QVERIFY(QFile::copy(QStringLiteral(QUORVEX_BINARY), program));
        const QString ini = dir.filePath(QStringLiteral("chat.ini"));
        QVERIFY(!QFile::exists(ini));

        // The key file, the profile and the picture stay in this run's folder; the test
        // reads the key too, to check what the program stored.
        const QString dataHome = dir.filePath(QStringLiteral("data"));
        qputenv("XDG_DATA_HOME", dataHome.toLocal8Bit());

        TRoomServer room;
        room.SetPage("/room", Cp936::Encode(QStringLiteral(
                                  "<html><head><title>本地</title></head><body>欢迎光临"
                                  "<script>alert('欢迎光临')</script></body></html>")));
        const QByteArray roomUrl = room.Url("/room?id=7");
        TProxySink sink;
        QVERIFY(sink.isListening());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // No notification area and no session bus (not even the user's own, which the bus
        // library would find without an address): the balloon is the program's own popup.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=/dev/null/no-session-bus"));
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                   QString::fromLatin1(sink.ChromiumFlag()));

        QProcess quorvex;
        quorvex.setProcessEnvironment(env);
        quorvex.setProcessChannelMode(QProcess::ForwardedChannels);
        quorvex.start(program, {});
        QVERIFY(quorvex.waitForStarted());
        const auto cleanup = qScopeGuard([&quorvex] {
            if (quorvex.state() != QProcess::NotRunning) {
                quorvex.kill();
                quorvex.waitForFinished();
            }
        });

        TDesktop::TWindow main = 0;
        QTRY_VERIFY_WITH_TIMEOUT((main = TDesktop::Find(QStringLiteral("^Quorvex$"))) != 0,
                                 Patience);
        const QRect frame = TDesktop::Geometry(main);
        QCOMPARE(frame.width(), 892);
        QVERIFY(QFile::exists(ini));

        const TMainLayout layout(frame);
        QVERIFY(layout.MenuHeight > 0);

        // Settings: a user with a code-page-936 name and a password, and a room on the
        // local room server.
        TDesktop::Click(main, {22, layout.MenuHeight / 2}); // "设置(&C)"
        TDesktop::TWindow dialog = 0;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = TDesktop::Find(QStringLiteral("^基本设置$"))) != 0,
                                 Patience);
        QCOMPARE(TDesktop::Geometry(dialog).size(), QSize(519, 254));
        const auto node = [](int n) {
            return QPoint(6 + 40, 6 + 1 + 18 * n + 9);
        };
        const QPoint pages(113, 0);

        const QByteArray password = "pw 9&x";
        TDesktop::Click(dialog, node(1));
        TDesktop::Click(dialog, pages + QPoint(208 + 60 + 56, 15 + 10)); // UserName
        desktop.Type(QStringLiteral("聊天"));
        TDesktop::Click(dialog, pages + QPoint(208 + 60 + 56, 42 + 10)); // UserPass
        desktop.Type(QString::fromLatin1(password));
        TDesktop::Click(dialog, pages + QPoint(208 + 59 + 24, 72 + 12)); // "确定"
        const QByteArray user = Cp936::Encode(QStringLiteral("聊天"));
        QTRY_VERIFY_WITH_TIMEOUT(IniValue(FileBytes(ini), TConf::UserSection, user).has_value(),
                                 Patience);

        TDesktop::Click(dialog, node(2));
        TDesktop::Click(dialog, pages + QPoint(147 + 57 + 90, 31 + 15 + 10)); // RoomName
        desktop.Type(QStringLiteral("本地"));
        TDesktop::Click(dialog, pages + QPoint(147 + 57 + 90, 31 + 42 + 10)); // RoomUrl
        desktop.Type(QString::fromLatin1(roomUrl));
        TDesktop::Click(dialog, pages + QPoint(147 + 59 + 24, 31 + 72 + 12)); // "确定"
        const QByteArray roomName = Cp936::Encode(QStringLiteral("本地"));
        QTRY_VERIFY_WITH_TIMEOUT(IniValue(FileBytes(ini), TConf::RoomSection, roomName) ==
                                     std::optional(roomUrl),
                                 Patience);

        desktop.Close(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(TDesktop::Find(QStringLiteral("^(基本设置|聊天室管理)$")) == 0,
                                 Patience);

        // The panel: the new user is second in the name list, the new room last in the room
        // list.
        layout.EnterFromPanel(main, QStringLiteral("Down"), QStringLiteral("End"));

        QTRY_COMPARE_WITH_TIMEOUT(room.Count("/room"), 1, Patience);
        const TRoomServer::TRequest post = room.RequestsTo("/room").first();
        QCOMPARE(post.Method, QByteArray("POST"));
        QCOMPARE(post.Query, QByteArray("id=7"));
        QCOMPARE(post.Header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QVERIFY2(post.Body == "USER=%C1%C4%CC%EC&PASS=pw+%39%26x", "the login form differs");

        // The room's alert comes as the balloon; with no notification area it is the
        // program's own popup, named by the balloon's title.
        QTRY_VERIFY_WITH_TIMEOUT(TDesktop::Find(QStringLiteral("^消息提示 +$")) != 0, Patience);

        // The room tab stands beside the home tab; F5 posts the login again.
        const auto stripIsEmptyPastHome = [&] {
            const QList<unsigned long> row =
                desktop.Row(main, layout.StripY, 110, frame.width() - 10);
            return !row.isEmpty() && row.count(row.first()) == row.size();
        };
        QVERIFY(!stripIsEmptyPastHome());
        TDesktop::Key(QStringLiteral("F5"));
        QTRY_COMPARE_WITH_TIMEOUT(room.Count("/room"), 2, Patience);
        QVERIFY(room.RequestsTo("/room").last().Body == post.Body);

        // "关闭所有" from the tab menu: a right click on the room tab, then its accelerator.
        TDesktop::Click(main, {120, layout.StripY}, 3);
        TDesktop::Key(QStringLiteral("y"));
        QTRY_VERIFY_WITH_TIMEOUT(stripIsEmptyPastHome(), Patience);

        // The close box ends the program cleanly.
        desktop.Close(main);
        QVERIFY(quorvex.waitForFinished(Patience));
        QCOMPARE(quorvex.exitStatus(), QProcess::NormalExit);
        QCOMPARE(quorvex.exitCode(), 0);
        QCOMPARE(room.Count("/room"), 2);

        // Nothing but the maker's site was asked for beyond this machine.
        for (const QByteArray& line : sink.Lines)
            QVERIFY2(line.startsWith("CONNECT www.quorvex.example:443 "), line.constData());

        // chat.ini keeps the user with the password protected, and nowhere in the clear.
        const QByteArray saved = FileBytes(ini);
        const std::optional<QByteArray> stored = IniValue(saved, TConf::UserSection, user);
        QVERIFY(stored.has_value());
        QVERIFY(!saved.contains(password));
        QVERIFY(!saved.contains(QByteArray(password).replace(' ', '+')));
        const auto base64 =
            QByteArray::fromBase64Encoding(*stored, QByteArray::AbortOnBase64DecodingErrors);
        QVERIFY(base64.decodingStatus == QByteArray::Base64DecodingStatus::Ok);
        QVERIFY(Protection::Unprotect(*stored) == std::optional(password));
    }
};

QTEST_GUILESS_MAIN(TestJourney)
#include "tst_journey.moc"
