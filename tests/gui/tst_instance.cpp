// One program per user data folder: a second start shows the running program's window and
// ends with status 0; starts at the same moment leave one program; another data folder is a
// program of its own; a program that was killed stops nothing.

#include "app/instance.h"
#include "guitest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The built program in a folder of its own (it keeps chat.ini beside itself), started with
// the data folder and runtime folder given, away from every network and bus.
class TPrograms {
public:
    TPrograms()
    {
        FProgram = FDir.filePath(QStringLiteral("quorvex"));
        FOk = FDir.isValid() && QFile::copy(QStringLiteral(QUORVEX_BINARY), FProgram);
    }
    ~TPrograms()
    {
        for (QProcess* process : std::as_const(FStarted)) {
            process->kill();
            process->waitForFinished();
            delete process;
        }
    }
    bool IsValid() const { return FOk; }

    QProcess* Start(const QString& dataHome)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), FDir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), FDir.filePath(QStringLiteral("cache")));
        auto* process = new QProcess;
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(FProgram, {});
        FStarted.append(process);
        return process;
    }

private:
    QTemporaryDir FDir;
    QString FProgram;
    bool FOk = false;
    QList<QProcess*> FStarted;
};

// Ended by itself with status 0, as a start that handed over does.
// Whether the program of the data folder takes connections: it is the running program.
bool Listening(const QString& dataHome)
{
    const QByteArray data =
        QFile::encodeName(QDir(dataHome + QStringLiteral("/quorvex")).canonicalPath());
    const QString name =
        qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/quorvex-") +
        QString::fromLatin1(
            QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().left(16)) +
        QStringLiteral(".socket");
    QLocalSocket socket;
    socket.connectToServer(name);
    return socket.waitForConnected(1000);
}

bool HandedOver(QProcess* process)
{
    if (process->state() != QProcess::NotRunning)
        process->waitForFinished(60000);
    return process->state() == QProcess::NotRunning &&
           process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
}

} // namespace

class TestInstance : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FRuntime;

private slots:
    void initTestCase()
    {
        QVERIFY(FRuntime.isValid());
        QVERIFY(QFile::setPermissions(FRuntime.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", FRuntime.path().toLocal8Bit());
    }

    // The program runs here; a second start of the real program brings its window back as
    // the user left it, raised and active, and ends.
    void SecondStartShowsTheWindow_data()
    {
        QTest::addColumn<QString>("left");
        QTest::newRow("in the tray") << QStringLiteral("hidden");
        QTest::newRow("minimised") << QStringLiteral("minimised");
        QTest::newRow("minimised from maximised") << QStringLiteral("maximised");
        QTest::newRow("behind another window") << QStringLiteral("behind");
    }
    void SecondStartShowsTheWindow()
    {
        QFETCH(QString, left);
        TSingleInstance instance;
        QCOMPARE(instance.Claim(), TSingleInstance::TRole::First);
        QMainWindow window;
        instance.ShowOnRequest(&window);
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Another window of the desktop is the active one meanwhile.
        QMainWindow other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        if (left == "hidden") {
            window.hide();
        } else if (left == "minimised") {
            window.showMinimized();
        } else if (left == "maximised") {
            window.showMaximized();
            window.setWindowState(window.windowState() | Qt::WindowMinimized);
        }
        QVERIFY(!window.isActiveWindow());

        TPrograms programs;
        QVERIFY(programs.IsValid());
        QProcess* second = programs.Start(qEnvironmentVariable("XDG_DATA_HOME"));
        // The second start waits for the answer, which this loop gives.
        QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning, 60000);
        QVERIFY(HandedOver(second));
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
        QCOMPARE(window.isMaximized(), left == "maximised");
        QTRY_VERIFY(window.isActiveWindow());
    }

    // Starts at the same moment leave exactly one program, which later starts then hand over
    // to; another data folder is a program of its own; once the program is killed, the next
    // start is the program.
    void OneProgramPerDataFolder()
    {
        TPrograms programs;
        QVERIFY(programs.IsValid());
        QTemporaryDir data;
        const QString mine = data.filePath(QStringLiteral("mine"));
        const QString theirs = data.filePath(QStringLiteral("theirs"));
        QProcess* a = programs.Start(mine);
        QProcess* b = programs.Start(mine);
        QVERIFY(a->waitForStarted() && b->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(
            a->state() == QProcess::NotRunning || b->state() == QProcess::NotRunning, 60000);
        QProcess* ended = a->state() == QProcess::NotRunning ? a : b;
        QProcess* running = ended == a ? b : a;
        QVERIFY(HandedOver(ended));
        QTRY_VERIFY_WITH_TIMEOUT(Listening(mine), 60000);
        QCOMPARE(running->state(), QProcess::Running);
        QVERIFY(HandedOver(programs.Start(mine)));

        // Another data folder: a program of its own, which its own later starts hand over to.
        QProcess* other = programs.Start(theirs);
        QVERIFY(other->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(Listening(theirs), 60000);
        QVERIFY(HandedOver(programs.Start(theirs)));
        QCOMPARE(other->state(), QProcess::Running);
        QCOMPARE(running->state(), QProcess::Running);

        // Killed: nothing it leaves stops the next start from being the program.
        running->kill();
        QVERIFY(running->waitForFinished());
        QVERIFY(!Listening(mine));
        QProcess* next = programs.Start(mine);
        QVERIFY(next->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(Listening(mine), 60000);
        QVERIFY(HandedOver(programs.Start(mine)));
        QCOMPARE(next->state(), QProcess::Running);
    }
};

QUORVEX_GUI_TEST_MAIN(TestInstance)
#include "tst_instance.moc"
