// Ending a page's process: only ever a process that descends from the program.

#include "guitest.h"
#include "platform/pageprocess.h"
#include "platform/procstat.h"

#include <QProcess>

#include <csignal>
#include <unistd.h>

class TestPageProcess : public QObject {
    Q_OBJECT
private slots:
    void IsOurs_data()
    {
        QTest::addColumn<qint64>("pid");
        QTest::newRow("the program itself") << qint64(::getpid());
        QTest::newRow("its parent") << qint64(::getppid());
        QTest::newRow("init") << qint64(1);
        QTest::newRow("none") << qint64(0);
        QTest::newRow("negative") << qint64(-1);
        QTest::newRow("no such process") << qint64(0x3ffffff0);
    }
    // None of these is a process the program may end.
    void IsOurs()
    {
        QFETCH(qint64, pid);
        QVERIFY(!PageProcess::IsOurs(pid));
    }

    // A child, and the child of a child (as the engine's page processes are), are ours.
    void ChildrenAreOurs_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<bool>("grandchild");
        QTest::newRow("child") << QStringList{"sleep", "60"} << false;
        QTest::newRow("grandchild") << QStringList{"sh", "-c", "sleep 60 & echo $!; wait"} << true;
    }
    void ChildrenAreOurs()
    {
        QFETCH(QStringList, command);
        QFETCH(bool, grandchild);
        QProcess child;
        child.start(command.first(), command.mid(1));
        QVERIFY(child.waitForStarted());
        qint64 pid = child.processId();
        if (grandchild) {
            QVERIFY(child.waitForReadyRead(10000));
            pid = child.readLine().trimmed().toLongLong();
            QVERIFY(pid > 0);
        }
        const bool ours = PageProcess::IsOurs(pid);
        if (grandchild)
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        QVERIFY(ours);
        child.kill();
        child.waitForFinished();
    }

    void EndWithoutPage() { QVERIFY(!PageProcess::End(nullptr)); }

    // The parent from a stat line, whatever the process's name holds; 0 for what names none.
    void ParentFromStat_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<qint64>("parent");
        QTest::newRow("plain") << QByteArray("42 (sleep) S 7 42 42 0 -1\n") << qint64(7);
        QTest::newRow("blanks and parentheses in the name")
            << QByteArray("42 (a) S 9 (b) R 5 1\n") << qint64(5);
        QTest::newRow("a line break in the name") << QByteArray("42 (a\n) b) Z 3 1\n") << qint64(3);
        QTest::newRow("no name") << QByteArray("42 S 7 1") << qint64(0);
        QTest::newRow("cut after the state") << QByteArray("42 (x) S") << qint64(0);
        QTest::newRow("not a number") << QByteArray("42 (x) S x7 1") << qint64(0);
        QTest::newRow("negative") << QByteArray("42 (x) S -5 1") << qint64(0);
        QTest::newRow("empty") << QByteArray() << qint64(0);
    }
    void ParentFromStat()
    {
        QFETCH(QByteArray, line);
        QFETCH(qint64, parent);
        QCOMPARE(ProcStat::Parent(line), parent);
    }
};

QUORVEX_GUI_TEST_MAIN(TestPageProcess)
#include "tst_pageprocess.moc"
