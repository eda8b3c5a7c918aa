// The built program as a screen reader meets it: through the accessibility tree on the
// accessibility bus of a private session bus, read and driven by a script of the test's own
// (atspi_probe.py) as a reader reads and drives it. "登 录" is found by its name and
// pressed; a room tab's name tells its room, its user and its news.

#include "core/cp936.h"
#include "proxysink.h"
#include "roomserver.h"
#include "testfiles.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int Patience = 60000; // ms; a cold browser engine on a busy machine is slow
// The probe bounds itself; this is only in case it does not.
constexpr int ProbeBound = 120000;

const QString PressRole = QStringLiteral("push button");
const QString TabRole = QStringLiteral("page tab");

// What the probe said, or why it said nothing.
struct TProbe {
    int Status = -1;
    QString Out;
    QString Err;
};

TProbe Probe(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(QUORVEX_PYTHON),
            QStringList{QStringLiteral(QUORVEX_ATSPI_PROBE)} + args);
    TProbe result;
    if (!p.waitForFinished(ProbeBound)) {
        p.kill();
        p.waitForFinished();
        result.Err = QStringLiteral("the probe did not end");
        return result;
    }
    result.Status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    result.Out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    result.Err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return result;
}

#define VERIFY_PROBE(mode, role, name)                                                             \
    do {                                                                                           \
        const TProbe probe = Probe({mode, role, name});                                            \
        QVERIFY2(probe.Status == 0, qPrintable(probe.Err));                                        \
        QCOMPARE(probe.Out, QString(name));                                                        \
    } while (false)

} // namespace

class TestAtspi : public QObject {
    Q_OBJECT

private:
    QProcess FBusLauncher;

private slots:
    // The accessibility bus the session bus hands out, as a desktop's login starts it.
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(),
                 "run on a private session bus (dbus-run-session)");
        FBusLauncher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FBusLauncher.start(QStringLiteral(QUORVEX_ATSPI_BUS_LAUNCHER),
                           {QStringLiteral("--launch-immediately")});
        QVERIFY2(FBusLauncher.waitForStarted(), "at-spi-bus-launcher did not start");
        QTRY_VERIFY2_WITH_TIMEOUT(QDBusConnection::sessionBus().interface()->isServiceRegistered(
                                      QStringLiteral("org.a11y.Bus")),
                                  "the accessibility bus did not come up", 20000);
        // The registry is started on the bus by the first call to it; a program that
        // calls while it is still starting may find none to join, as at no desktop.
        const TProbe ready = Probe({QStringLiteral("ready")});
        QVERIFY2(ready.Status == 0, qPrintable(ready.Err));
    }
    void cleanupTestCase()
    {
        FBusLauncher.terminate();
        if (!FBusLauncher.waitForFinished(10000)) {
            FBusLauncher.kill();
            FBusLauncher.waitForFinished();
        }
    }

    void LogInAndHearTheNews()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString program = dir.filePath(QStringLiteral("quorvex"));
        QVERIFY(QFile::copy(QStringLiteral(QUORVEX_BINARY), program));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("runtime")));
        QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        TProxySink sink;
        QVERIFY(sink.isListening());

        // The room's page waits for news from its server and shows it in its title.
        TRoomServer room;
        room.SetPage("/a", Cp936::Encode(QStringLiteral(
                               "<title>甲</title><script>fetch('/news').then(r => r.text())"
                               ".then(t => { document.title = t; });</script>甲")));
        TRoomServer::TPage news;
        news.Body = "news";
        news.ContentType = "text/plain";
        news.Held = true;
        room.SetPage("/news", news);
        QVERIFY(WriteFileBytes(
            dir.filePath(QStringLiteral("chat.ini")),
            IniText({"[system]", "tray=0", "[username]", "Alice=alice-secret", "[room]",
                     QStringLiteral("甲=") + QString::fromLatin1(room.Url("/a")), "[website]"})));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* folder :
             {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            env.insert(QLatin1String(folder), dir.filePath(QString::fromLatin1(folder).toLower()));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                   QString::fromLatin1(sink.ChromiumFlag()));
        QProcess run;
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        run.start(program, {});
        QVERIFY(run.waitForStarted());
        struct TKill {
            QProcess& Run;
            ~TKill()
            {
                Run.kill();
                Run.waitForFinished();
            }
        } kill{run};

        // The one user in the one room, as the panel shows them at the start.
        VERIFY_PROBE(QStringLiteral("press"), PressRole, QStringLiteral("登 录"));
        QTRY_COMPARE_WITH_TIMEOUT(room.Count("/a"), 1, Patience);
        QCOMPARE(room.RequestsTo("/a").first().Body, QByteArray("USER=Alice&PASS=alice-secret"));
        const QString tab = QStringLiteral("聊天室 甲，用户 Alice");
        VERIFY_PROBE(QStringLiteral("wait"), TabRole, tab);

        // The room in the background hears news: its tab says so.
        VERIFY_PROBE(QStringLiteral("press"), TabRole, QStringLiteral("首页"));
        room.Release("/news");
        const QString withNews = tab + QStringLiteral("，有新消息");
        VERIFY_PROBE(QStringLiteral("wait"), TabRole, withNews);

        // Made active, the tab has been seen.
        VERIFY_PROBE(QStringLiteral("press"), TabRole, withNews);
        VERIFY_PROBE(QStringLiteral("wait"), TabRole, tab);
        QCOMPARE(run.state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(TestAtspi)
#include "tst_atspi.moc"
