// The password key in the desktop's keyring, against a real GNOME Keyring daemon on this
// test's private session bus (dbus-run-session), unlocked as at a desktop login. The cases
// without a keyring (no session bus; a bus with no keyring service) run the test program
// again as a child, since a process keeps the bus it first met.

#include "core/conf.h"
#include "core/errors.h"
#include "core/protect.h"
#include "platform/keyring.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <qt6keychain/keychain.h>

#include <cstdio>
#include <memory>
#include <optional>

using B = QByteArray;

namespace {

constexpr int Patience = 20000;
const char ChildVariable[] = "QUORVEX_KEYRING_CHILD";

B FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : B("<missing>");
}

// What the keyring holds under the program's entry: the bytes, or the job's error.
struct TEntry {
    QKeychain::Error Error = QKeychain::OtherError;
    B Bytes;
};

TEntry ReadEntry()
{
    auto* job = new QKeychain::ReadPasswordJob(TKeyring::Service);
    job->setKey(TKeyring::KeyName);
    std::optional<TEntry> entry;
    QObject::connect(job, &QKeychain::Job::finished, job, [&entry](QKeychain::Job* done) {
        entry = TEntry{done->error(), static_cast<QKeychain::ReadPasswordJob*>(done)->binaryData()};
    });
    job->start();
    QElapsedTimer clock;
    clock.start();
    while (!entry && clock.elapsed() < Patience)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return entry.value_or(TEntry{});
}

// Runs a keychain job to its end; its error.
QKeychain::Error Finish(QKeychain::Job* job)
{
    std::optional<QKeychain::Error> error;
    QObject::connect(job, &QKeychain::Job::finished, job,
                     [&error](QKeychain::Job* done) { error = done->error(); });
    job->start();
    QElapsedTimer clock;
    clock.start();
    while (!error && clock.elapsed() < Patience)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return error.value_or(QKeychain::OtherError);
}

QKeychain::Error DeleteEntry()
{
    auto* job = new QKeychain::DeletePasswordJob(TKeyring::Service);
    job->setKey(TKeyring::KeyName);
    return Finish(job);
}

QKeychain::Error WriteEntry(const B& bytes)
{
    auto* job = new QKeychain::WritePasswordJob(TKeyring::Service);
    job->setKey(TKeyring::KeyName);
    job->setBinaryData(bytes);
    return Finish(job);
}

// A start of the program as far as the key goes: asks the keyring and waits for its answer.
TKeyring::TOutcome StartKeyring(QString* why = nullptr)
{
    TKeyring keyring;
    QSignalSpy settled(&keyring, &TKeyring::Settled);
    keyring.Start();
    if (!settled.wait(Patience) && settled.isEmpty())
        return TKeyring::TOutcome::Asking;
    if (why)
        *why = keyring.Why();
    return keyring.Outcome();
}

// The child's part: the key file is left to it; it starts as the program does, then
// protects and opens a password, and prints how the key was settled.
int RunChild(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString why;
    const TKeyring::TOutcome outcome = StartKeyring(&why);
    const B text = Protection::Protect("child");
    const bool opens = Protection::Unprotect(text) == std::optional<B>("child");
    const char* name = outcome == TKeyring::TOutcome::File      ? "file"
                       : outcome == TKeyring::TOutcome::Keyring ? "keyring"
                                                                : "asking";
    std::printf("%s %s\n", name, opens ? "opens" : "fails");
    std::fflush(stdout);
    return 0;
}

} // namespace

class TestKeyring : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FKeyringHome;
    QProcess FDaemon;
    std::unique_ptr<QTemporaryDir> FData;

    QString KeyFile() const { return Protection::KeyFilePath(); }

private slots:
    void initTestCase()
    {
        QVERIFY(FKeyringHome.isValid());
        QVERIFY2(QDBusConnection::sessionBus().isConnected(),
                 "run on a private session bus (dbus-run-session)");
        const QString run = FKeyringHome.filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkdir(run));
        QVERIFY(QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), FKeyringHome.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), FKeyringHome.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
        FDaemon.setProcessEnvironment(env);
        FDaemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // As at a desktop login: the login keyring is made and unlocked with this password.
        FDaemon.start(QStringLiteral("gnome-keyring-daemon"),
                      {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                       QStringLiteral("--components=secrets")});
        QVERIFY2(FDaemon.waitForStarted(), "gnome-keyring-daemon is not installed");
        FDaemon.write("test-password");
        FDaemon.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::sessionBus().interface()->isServiceRegistered(
                                     QStringLiteral("org.freedesktop.secrets")),
                                 Patience);
    }
    void cleanupTestCase()
    {
        FDaemon.terminate();
        FDaemon.waitForFinished();
    }

    void init()
    {
        FData = std::make_unique<QTemporaryDir>();
        QVERIFY(FData->isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(FData->path()));
        Protection::KeyFromFile();
        const QKeychain::Error deleted = DeleteEntry();
        QVERIFY(deleted == QKeychain::NoError || deleted == QKeychain::EntryNotFound);
        QCOMPARE(ReadEntry().Error, QKeychain::EntryNotFound);
    }
    void cleanup() { Protection::KeyFromFile(); }

    // The key file of a user who stored passwords before is moved: the keyring holds its
    // bytes, the file is gone, and chat.ini's passwords open as they are.
    void KeyFileMovedIntoKeyring()
    {
        TConf conf(FData->filePath(QStringLiteral("chat.ini")));
        conf.WriteUser("guest", "before the move");
        const B stored = conf.ReadValue("username", "guest");
        const B fileKey = FileBytes(KeyFile());
        QCOMPARE(fileKey.size(), Protection::KeySize);

        QCOMPARE(StartKeyring(), TKeyring::TOutcome::Keyring);
        QCOMPARE(Protection::KeySource(), Protection::TKeySource::Keyring);
        const TEntry entry = ReadEntry();
        QCOMPARE(entry.Error, QKeychain::NoError);
        QVERIFY(entry.Bytes == fileKey);
        QVERIFY(!QFileInfo::exists(KeyFile()));
        QCOMPARE(conf.ReadValue("username", "guest"), stored);
        QVERIFY(conf.ReadUser("guest") == "before the move");
        // What is stored from now on needs no key file either.
        conf.WriteUser("second", "after the move");
        QVERIFY(conf.ReadUser("second") == "after the move");
        QVERIFY(!QFileInfo::exists(KeyFile()));

        // The next start finds the key in the keyring.
        Protection::KeyFromFile();
        QCOMPARE(StartKeyring(), TKeyring::TOutcome::Keyring);
        QVERIFY(conf.ReadUser("guest") == "before the move");
        QVERIFY(conf.ReadUser("second") == "after the move");
    }

    // A first start with a keyring makes the key there and never a key file.
    void NewKeyMadeInKeyring()
    {
        QCOMPARE(StartKeyring(), TKeyring::TOutcome::Keyring);
        const TEntry entry = ReadEntry();
        QCOMPARE(entry.Error, QKeychain::NoError);
        QCOMPARE(entry.Bytes.size(), Protection::KeySize);
        const B text = Protection::Protect("secret");
        QVERIFY(Protection::UnprotectWithKey(text, entry.Bytes) == std::optional<B>("secret"));
        QVERIFY(!QFileInfo::exists(KeyFile()));
    }

    // While the keyring's answer is awaited nothing is protected and no key file is made,
    // so the key cannot fork; a password stored under a key file still opens.
    void NothingStoredWhileAsking_data()
    {
        QTest::addColumn<bool>("keyFile");
        QTest::newRow("with a key file") << true;
        QTest::newRow("without a key file") << false;
    }
    void NothingStoredWhileAsking()
    {
        QFETCH(bool, keyFile);
        const B text = Protection::Protect("secret");
        if (!keyFile)
            QVERIFY(QFile::remove(KeyFile()));
        const B before = FileBytes(KeyFile());
        TKeyring keyring;
        QSignalSpy settled(&keyring, &TKeyring::Settled);
        keyring.Start();
        QCOMPARE(Protection::KeySource(), Protection::TKeySource::Waiting);
        QVERIFY_THROWS_EXCEPTION(EKeyFileError, Protection::Protect("more"));
        QCOMPARE(FileBytes(KeyFile()), before);
        const Protection::TOpened opened = Protection::OpenStored(text);
        if (keyFile) {
            QCOMPARE(opened.Kind, Protection::TOpened::TKind::Opened);
            QVERIFY(opened.Plain == "secret");
        } else {
            QCOMPARE(opened.Kind, Protection::TOpened::TKind::Unopenable);
            QVERIFY2(opened.Why.contains(QStringLiteral("密钥环")), qPrintable(opened.Why));
        }
        QVERIFY(settled.wait(Patience));
        QCOMPARE(keyring.Outcome(), TKeyring::TOutcome::Keyring);
    }

    // A keyring that lost the key gets a new one; what was stored under the old key is
    // refused with a message that names the keyring, never handed on as text.
    void KeyringThatLostTheKey()
    {
        TConf conf(FData->filePath(QStringLiteral("chat.ini")));
        QCOMPARE(StartKeyring(), TKeyring::TOutcome::Keyring);
        conf.WriteUser("guest", "secret");
        QCOMPARE(DeleteEntry(), QKeychain::NoError);

        Protection::KeyFromFile();
        QCOMPARE(StartKeyring(), TKeyring::TOutcome::Keyring);
        QCOMPARE(ReadEntry().Bytes.size(), Protection::KeySize);
        QVERIFY(!QFileInfo::exists(KeyFile()));
        try {
            conf.ReadUser("guest");
            QFAIL("a password the key cannot open was handed out");
        } catch (const EPasswordUnreadable& e) {
            QVERIFY2(e.Message().contains(QStringLiteral("桌面密钥环")), qPrintable(e.Message()));
            QVERIFY(e.Message().endsWith(QStringLiteral("    ")));
        }
    }

    // A key file made while no keyring answered stays beside the keyring's key: passwords
    // stored under either open.
    void KeyFileOfAnotherKeyKept()
    {
        QCOMPARE(StartKeyring(), TKeyring::TOutcome::Keyring);
        const B underKeyring = Protection::Protect("keyring");
        Protection::KeyFromFile(); // a start without a keyring
        const B underFile = Protection::Protect("file");
        const B fileKey = FileBytes(KeyFile());

        QCOMPARE(StartKeyring(), TKeyring::TOutcome::Keyring);
        QCOMPARE(FileBytes(KeyFile()), fileKey);
        QVERIFY(Protection::Unprotect(underKeyring) == std::optional<B>("keyring"));
        QVERIFY(Protection::Unprotect(underFile) == std::optional<B>("file"));
    }

    // An entry of the program's name that is not a key is left alone, and the key file
    // stays the key.
    void EntryThatIsNoKey()
    {
        const B text = Protection::Protect("secret");
        const B fileKey = FileBytes(KeyFile());
        QCOMPARE(WriteEntry("not a key"), QKeychain::NoError);
        QCOMPARE(StartKeyring(), TKeyring::TOutcome::File);
        QCOMPARE(ReadEntry().Bytes, B("not a key"));
        QCOMPARE(FileBytes(KeyFile()), fileKey);
        QVERIFY(Protection::Unprotect(text) == std::optional<B>("secret"));
    }

    // Where no keyring answers, the key file stays the key and is kept as it is.
    void NoKeyring_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("no session bus") << "no bus";
        QTest::newRow("a session bus without a keyring") << "bus";
    }
    void NoKeyring()
    {
        QFETCH(QString, where);
        const B text = Protection::Protect("secret");
        const B fileKey = FileBytes(KeyFile());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(ChildVariable), QStringLiteral("1"));
        if (where == "no bus") {
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=/dev/null/no-session-bus"));
            child.setProgram(QCoreApplication::applicationFilePath());
        } else {
            child.setProgram(QStringLiteral(QUORVEX_DBUS_RUN_SESSION));
            child.setArguments({QStringLiteral("--config-file=" QUORVEX_SESSION_BUS_CONFIG),
                                QStringLiteral("--"), QCoreApplication::applicationFilePath()});
        }
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        QVERIFY(child.waitForFinished(2 * Patience));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(child.readAllStandardOutput(), B("file opens\n"));
        QCOMPARE(FileBytes(KeyFile()), fileKey);
        QVERIFY(Protection::Unprotect(text) == std::optional<B>("secret"));
        // The keyring of this bus was never touched.
        QCOMPARE(ReadEntry().Error, QKeychain::EntryNotFound);
    }

    // A keyring locked since the login, whose prompt to open it no one answers (this bus has
    // no prompter): the key file stays the key, and what only the keyring's key opens is
    // refused. Last, since nothing here opens the keyring again.
    void LockedKeyring()
    {
        // The keyring holds a key, and a start without it made a key file.
        QCOMPARE(StartKeyring(), TKeyring::TOutcome::Keyring);
        const B underKeyring = Protection::Protect("keyring");
        Protection::KeyFromFile();
        const B text = Protection::Protect("secret");
        const B fileKey = FileBytes(KeyFile());
        QDBusInterface service(QStringLiteral("org.freedesktop.secrets"),
                               QStringLiteral("/org/freedesktop/secrets"),
                               QStringLiteral("org.freedesktop.Secret.Service"));
        const QDBusMessage locked =
            service.call(QStringLiteral("Lock"),
                         QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(
                             QStringLiteral("/org/freedesktop/secrets/aliases/default"))}));
        QVERIFY2(locked.type() == QDBusMessage::ReplyMessage, qPrintable(locked.errorMessage()));

        QString why;
        QCOMPARE(StartKeyring(&why), TKeyring::TOutcome::File);
        QVERIFY(!why.isEmpty());
        QCOMPARE(FileBytes(KeyFile()), fileKey);
        QVERIFY(Protection::Unprotect(text) == std::optional<B>("secret"));
        QVERIFY(Protection::Unprotect(Protection::Protect("more")) == std::optional<B>("more"));
        // What only the keyring's key opens is refused, not handed out.
        QCOMPARE(Protection::OpenStored(underKeyring).Kind, Protection::TOpened::TKind::Unopenable);
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(ChildVariable))
        return RunChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestKeyring test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keyring.moc"
