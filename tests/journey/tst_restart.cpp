// The built program from one run to the next, under a virtual X server of 1280 x 800: rooms
// entered from the login panel come back as their own users after the program was killed,
// and at a scale of 2 the window opens within the screen.

#include "core/cp936.h"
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

namespace {

constexpr int Patience = 60000; // ms; a cold browser engine on a busy machine is slow

// The built program in a folder of its own with its chat.ini, its data, state and runtime
// folders there too, and every request bound beyond this machine sent to a sink.
class TRun {
public:
    TRun()
    {
        FProgram = FDir.filePath(QStringLiteral("quorvex"));
        FOk = FDir.isValid() && QFile::copy(QStringLiteral(QUORVEX_BINARY), FProgram) &&
              QDir(FDir.path()).mkdir(QStringLiteral("runtime")) &&
              QFile::setPermissions(FDir.filePath(QStringLiteral("runtime")),
                                    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) &&
              FSink.isListening();
    }
    bool IsValid() const { return FOk; }
    QString Path(const QString& name) const { return FDir.filePath(name); }

    // Starts the program; extra names variables of the environment to add.
    QProcess* Start(const QList<QPair<QString, QString>>& extra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), Path(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), Path(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), Path(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_STATE_HOME"), Path(QStringLiteral("state")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path(QStringLiteral("runtime")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=/dev/null/no-session-bus"));
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                   QString::fromLatin1(FSink.ChromiumFlag()));
        for (const auto& [name, value] : extra)
            env.insert(name, value);
        auto* process = new QProcess;
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(FProgram, {});
        FStarted.append(process);
        return process;
    }

    ~TRun()
    {
        for (QProcess* process : std::as_const(FStarted)) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
            delete process;
        }
    }

private:
    QTemporaryDir FDir;
    QString FProgram;
    TProxySink FSink;
    bool FOk = false;
    QList<QProcess*> FStarted;
};

// The main window's name, with the count of marked tabs a background room may bring.
const QString MainName = QStringLiteral("^Quorvex( \\([0-9]+\\))?$");

QByteArrayList Bodies(const TRoomServer& server, const QByteArray& path)
{
    QByteArrayList out;
    for (const TRoomServer::TRequest& request : server.RequestsTo(path))
        out.append(request.Body);
    return out;
}

} // namespace

class TestRestart : public QObject {
    Q_OBJECT
private slots:
    // Two rooms entered from the panel as two users; the program is killed; the next start
    // enters both again, each as its user with that user's stored password.
    void RoomsComeBackAfterAKill()
    {
        TDesktop desktop;
        QVERIFY2(desktop.IsOpen(), "needs an X display (run under xvfb-run)");
        TRun run;
        QVERIFY(run.IsValid());
        TRoomServer room;
        room.SetPage("/a", Cp936::Encode(QStringLiteral("<title>甲</title>甲")));
        room.SetPage("/b", Cp936::Encode(QStringLiteral("<title>乙</title>乙")));
        QVERIFY(WriteFileBytes(
            run.Path(QStringLiteral("chat.ini")),
            IniText({"[system]", "tray=0", "reopen=1", "[username]", "Alice=alice-secret",
                     "Bob=bob-secret", "[room]",
                     QStringLiteral("甲=") + QString::fromLatin1(room.Url("/a")),
                     QStringLiteral("乙=") + QString::fromLatin1(room.Url("/b")), "[website]"})));

        QProcess* first = run.Start();
        TDesktop::TWindow main = 0;
        QTRY_VERIFY_WITH_TIMEOUT((main = TDesktop::Find(MainName)) != 0, Patience);
        const QRect frame = TDesktop::Geometry(main);
        const TMainLayout layout(frame);
        QVERIFY(layout.MenuHeight > 0);

        // Bob in 乙, the second name and the last room.
        layout.EnterFromPanel(main, QStringLiteral("Down"), QStringLiteral("End"));
        QTRY_COMPARE_WITH_TIMEOUT(room.Count("/b"), 1, Patience);

        // Back to the home tab; Alice in 甲, the first name and the first room.
        TDesktop::Click(main, {20, layout.StripY});
        layout.EnterFromPanel(main, QStringLiteral("Up"), QStringLiteral("Home"));
        QTRY_COMPARE_WITH_TIMEOUT(room.Count("/a"), 1, Patience);
        QCOMPARE(Bodies(room, "/b"), QByteArrayList{"USER=Bob&PASS=bob-secret"});
        QCOMPARE(Bodies(room, "/a"), QByteArrayList{"USER=Alice&PASS=alice-secret"});

        first->kill();
        QVERIFY(first->waitForFinished(Patience));
        const QByteArray state = FileBytes(run.Path(QStringLiteral("state/quorvex/state.ini")));
        QVERIFY(state.contains("Alice") && state.contains("Bob"));
        QVERIFY(!state.contains("secret"));

        room.ClearRequests();
        QProcess* second = run.Start();
        QTRY_COMPARE_WITH_TIMEOUT(room.Count("/a"), 1, Patience);
        QTRY_COMPARE_WITH_TIMEOUT(room.Count("/b"), 1, Patience);
        QCOMPARE(Bodies(room, "/b"), QByteArrayList{"USER=Bob&PASS=bob-secret"});
        QCOMPARE(Bodies(room, "/a"), QByteArrayList{"USER=Alice&PASS=alice-secret"});
        TDesktop::TWindow again = 0;
        QTRY_VERIFY_WITH_TIMEOUT((again = TDesktop::Find(MainName)) != 0, Patience);
        desktop.Close(again);
        QVERIFY(second->waitForFinished(Patience));
        QCOMPARE(second->exitCode(), 0);
    }

    // At a scale of 2 the window, 892 pixels wide and more at scale 1, opens within the
    // 1280 x 800 screen, its top left corner (and its title bar) on it.
    void WindowFitsTheScreenAtScaleTwo()
    {
        TDesktop desktop;
        QVERIFY2(desktop.IsOpen(), "needs an X display (run under xvfb-run)");
        TRun run;
        QVERIFY(run.IsValid());
        QProcess* program = run.Start({{QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2")}});
        TDesktop::TWindow main = 0;
        QTRY_VERIFY_WITH_TIMEOUT((main = TDesktop::Find(MainName)) != 0, Patience);
        QTRY_VERIFY_WITH_TIMEOUT(TDesktop::Geometry(main).width() > 0, Patience);
        const QRect frame = TDesktop::Geometry(main);
        QVERIFY2(QRect(0, 0, 1280, 800).contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                        .arg(frame.x())
                                                                        .arg(frame.y())
                                                                        .arg(frame.width())
                                                                        .arg(frame.height())));
        desktop.Close(main);
        QVERIFY(program->waitForFinished(Patience));
    }
};

QTEST_GUILESS_MAIN(TestRestart)
#include "tst_restart.moc"
