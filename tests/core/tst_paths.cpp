/*
 * Checks which folder is chosen for chat.ini and what is made there, using real folders with real
 * permissions. Before each test a temporary tree is built with an executable's folder and a home
 * folder, and the path lookup and the environment are pointed at it. A test then sets owners and
 * modes, and runs the lookup in a forked child that has no superuser rights. The child's answer
 * comes back through a pipe, and the parent compares it and inspects the files left behind.
 * Everything the child depends on must be set before the fork.
 */
#include "core/conf.h"
#include "core/paths.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <exception>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Serves as both the user id and the group id.
constexpr uid_t Nobody = 65534;

// Gives the permission bits of the path itself, as lstat doesn't follow a link. The -1 on failure
// equals no real mode, so a comparison with one fails.
int ModeOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// Only the superuser has to hand a folder over, because only then does the child change user.
// Otherwise the child is the user who made the folder, and true is returned with nothing done.
bool GiveToNobody(const QString& path)
{
    return ::geteuid() != 0 || ::chown(QFile::encodeName(path).constData(), Nobody, Nobody) == 0;
}

// Runs the step in a child process as a user to whom a folder of mode 0555 is closed: the
// superuser may write anywhere, so as the superuser the child becomes "nobody". Gives back
// what the step wrote, what it threw, or "<failed>".
QByteArray InChild(const std::function<QByteArray()>& step)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "<failed>";
    // The child starts with a copy of the parent's memory and environment, so settings made before
    // this call hold in it too.
    const pid_t pid = ::fork();
    if (pid < 0)
        return "<failed>";
    if (pid == 0) {
        ::close(fds[0]);
        // The group goes first: once the user id is given up, the process may no longer change its
        // group.
        if (::geteuid() == 0 && (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
            ::_exit(2);
        QByteArray out;
        // An exception let out here would carry the child back into the test runner as a second
        // copy of it; as text it reaches the parent's comparison and shows there.
        try {
            out = step();
        } catch (const std::exception& e) {
            out = QByteArray("<threw> ") + e.what();
        }
        const char* p = out.constData();
        qsizetype left = out.size();
        // A pipe may take fewer bytes than offered, so the rest is sent again from where the last
        // write ended.
        while (left > 0) {
            const ssize_t n = ::write(fds[1], p, size_t(left));
            if (n <= 0)
                ::_exit(4);
            p += n;
            left -= n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray got;
    char buffer[4096];
    // Reading ends when no write end is open, which is why the parent closed its own copy first.
    // It comes before waitpid because a child with more output than the pipe holds would block
    // until someone reads.
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got.append(buffer, n);
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Output from a child that ended badly is dropped, even if part of it arrived.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? got : QByteArray("<failed>");
}

} // namespace

class TestPaths : public QObject {
    Q_OBJECT
private:
    // Made anew for each test; resetting it deletes the whole tree.
    std::unique_ptr<QTemporaryDir> FRoot;
    QString FProgram; // the executable's folder
    QString FHome;

private slots:
    void init()
    {
        FRoot = std::make_unique<QTemporaryDir>();
        QVERIFY(FRoot->isValid());
        // QTemporaryDir makes a folder open to its owner alone, and the child running as another
        // user must be able to pass through it.
        QCOMPARE(::chmod(QFile::encodeName(FRoot->path()).constData(), 0755), 0);
        FProgram = FRoot->filePath(QStringLiteral("bin"));
        FHome = FRoot->filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkdir(FProgram));
        QVERIFY(QDir().mkdir(FHome));
        QVERIFY(GiveToNobody(FHome));
        qputenv("HOME", QFile::encodeName(FHome));
        // A value from the environment the tests are run in would otherwise decide the outcome;
        // rows that need one set it later.
        qunsetenv("XDG_CONFIG_HOME");
        Paths::SetExecutableDirForTesting(FProgram);
    }
    void cleanup()
    {
        Paths::SetExecutableDirForTesting(QString());
        Paths::SetInstallDirForTesting(QString());
        // A test may have left this folder at 0555, from which a plain user can't delete chat.ini,
        // so the tree could not be removed.
        if (FRoot)
            ::chmod(QFile::encodeName(FProgram).constData(), 0755);
        FRoot.reset();
    }

    // chat.ini stays beside the executable whenever it can live there; only a folder that
    // holds none and takes no new files sends it to the configuration folder.
    void IniPathChosen_data()
    {
        QTest::addColumn<bool>("installed"); // the install rules' folder
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("beside");     // what stands beside the executable
        QTest::addColumn<QString>("configHome"); // XDG_CONFIG_HOME, under the home folder
        QTest::addColumn<QString>("want");       // under the temporary root

        QTest::newRow("closed folder with chat.ini") << false << false << "file"
                                                     << ""
                                                     << "bin/chat.ini";
        // The link's target doesn't exist, so a check that follows links would find nothing; the
        // name still counts as taken.
        QTest::newRow("closed folder with a link named chat.ini")
            << false << false << "dangling link"
            << ""
            << "bin/chat.ini";
        QTest::newRow("writable folder without chat.ini") << false << true << ""
                                                          << ""
                                                          << "bin/chat.ini";
        QTest::newRow("writable folder with chat.ini") << false << true << "file"
                                                       << ""
                                                       << "bin/chat.ini";
        QTest::newRow("closed folder without chat.ini") << false << false << ""
                                                        << ""
                                                        << "home/.config/quorvex/chat.ini";
        QTest::newRow("closed folder, XDG_CONFIG_HOME set") << false << false << ""
                                                            << "cfg"
                                                            << "home/cfg/quorvex/chat.ini";
        // A relative value is passed over, and the choice falls back to .config under the home
        // folder.
        QTest::newRow("closed folder, XDG_CONFIG_HOME relative") << false << false << ""
                                                                 << "relative"
                                                                 << "home/.config/quorvex/chat.ini";
        // The superuser may write in /usr/bin, but a chat.ini made there would be everyone's.
        QTest::newRow("install folder, writable, without chat.ini")
            << true << true << ""
            << ""
            << "home/.config/quorvex/chat.ini";
        QTest::newRow("install folder with chat.ini") << true << true << "file"
                                                      << ""
                                                      << "bin/chat.ini";
    }
    void IniPathChosen()
    {
        QFETCH(bool, installed);
        QFETCH(bool, writable);
        QFETCH(QString, beside);
        QFETCH(QString, configHome);
        QFETCH(QString, want);
        const QString besidePath = FProgram + QStringLiteral("/chat.ini");
        const QByteArray besideBytes = "[room]\r\nr=http://127.0.0.1:9/\r\n";
        if (beside == "file") {
            QFile file(besidePath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(besideBytes), besideBytes.size());
        } else if (beside == "dangling link") {
            // gone.ini is never created, which leaves the link dangling.
            QVERIFY(QFile::link(FRoot->filePath(QStringLiteral("gone.ini")), besidePath));
        }
        // The column's word is only a marker; the variable itself gets the relative path "cfg".
        if (configHome == "relative") {
            qputenv("XDG_CONFIG_HOME", "cfg");
        } else if (!configHome.isEmpty()) {
            QVERIFY(QDir().mkdir(FHome + u'/' + configHome));
            QVERIFY(GiveToNobody(FHome + u'/' + configHome));
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(FHome + u'/' + configHome));
        }
        if (installed)
            Paths::SetInstallDirForTesting(FProgram);
        // Given to the child's user, the folder takes new files; at 0555 it is closed both to its
        // plain owner and to the child of a superuser.
        if (writable)
            QVERIFY(GiveToNobody(FProgram));
        else
            QCOMPARE(::chmod(QFile::encodeName(FProgram).constData(), 0555), 0);

        // As the program starts: find the path, then make the store over it.
        const bool none = beside.isEmpty();
        // The store is made only where no chat.ini stood, so in the other rows the lookup alone is
        // tested and the existing file must come through unchanged.
        const QByteArray chosen = InChild([none] {
            const QString path = Paths::IniPath();
            if (none)
                TConf conf(path);
            return QFile::encodeName(path);
        });
        const QString wantPath = FRoot->filePath(want);
        QCOMPARE(QFile::decodeName(chosen), wantPath);
        if (beside == "file") {
            QFile file(wantPath);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), besideBytes);
        }
        if (beside.isEmpty()) {
            // Made with the default content on first start; the folder is the user's alone.
            QFile file(wantPath);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll().startsWith("[system]\r\ntray=0\r\n[username]\r\n"));
        }
        // A path beside the executable must not leave an empty configuration folder behind.
        if (want.startsWith(u"bin/")) {
            QVERIFY(!QDir(FHome + QStringLiteral("/.config/quorvex")).exists());
        } else {
            // The mode checked is that of the folder holding chat.ini, here quorvex.
            QCOMPARE(ModeOf(QFileInfo(wantPath).path()), 0700);
            QVERIFY(!QFileInfo::exists(besidePath));
        }
    }

    // A configuration folder that exists already is used as it is.
    void ExistingConfigFolderKept()
    {
        const QString folder = FHome + QStringLiteral("/.config/quorvex");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(GiveToNobody(FHome + QStringLiteral("/.config")));
        QVERIFY(GiveToNobody(folder));
        // 0750 differs from the 0700 a new folder gets, so a mode reset by the program would show.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0750), 0);
        // The default content has tray=0, so reading 1 proves that this file was used and not
        // replaced.
        const QByteArray bytes = "[system]\r\ntray=1\r\n";
        {
            // The file closes at the end of this inner scope, which writes out buffered bytes
            // before the child reads them.
            QFile file(folder + QStringLiteral("/chat.ini"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
            QVERIFY(GiveToNobody(file.fileName()));
        }
        QCOMPARE(::chmod(QFile::encodeName(FProgram).constData(), 0555), 0);
        const QByteArray chosen = InChild([] {
            const QString path = Paths::IniPath();
            TConf conf(path);
            // One string carries both results, the path and the value read, split by a newline.
            return QFile::encodeName(path) + '\n' + conf.ReadValue("system", "tray");
        });
        QCOMPARE(chosen, QFile::encodeName(folder) + "/chat.ini\n1");
        QCOMPARE(ModeOf(folder), 0750);
    }
};

QTEST_APPLESS_MAIN(TestPaths)
#include "tst_paths.moc"
