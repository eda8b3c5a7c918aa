// Ending a page's process: only ever a process that descends from the program.

#include "guitest.h"
#include "platform/pageprocess.h"
#include "platform/procstat.h"
#include "platform/workalarm.h"

#include <QProcess>
#include <QSignalSpy>

#include <csignal>
#include <unistd.h>

class TestPageProcess : public QObject {
    Q_OBJECT
private slots:
    void IsOurs_data()
    {
        QTest::addColumn<qint64>("pid");
        // The program's own pid is refused too: ours means below the program, not the program
        // itself.
        QTest::newRow("the program itself") << qint64(::getpid());
        QTest::newRow("its parent") << qint64(::getppid());
        QTest::newRow("init") << qint64(1);
        QTest::newRow("none") << qint64(0);
        QTest::newRow("negative") << qint64(-1);
        // 1073741808 lies above the highest pid Linux hands out, so no process can have it.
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
        // The shell prints the pid of its background sleep and then waits. Without the wait it
        // would exit, and the orphaned sleep would no longer descend from the program.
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
            // Text that is no number becomes 0, and the next check stops it before kill, where 0
            // would mean the whole process group.
            pid = child.readLine().trimmed().toLongLong();
            QVERIFY(pid > 0);
        }
        // The answer is taken while the process lives but checked only after the kill: a failing
        // check leaves the slot, and killing the shell alone would not end its sleep.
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
        // Counted after the last closing parenthesis, the state is R and the parent 5; after the
        // first one it would be 9.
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

    // The processor time from a stat line: utime and stime, counted after the name whatever
    // it holds; -1 for a line that holds none.
    void CpuTicksFromStat_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<qint64>("ticks");
        const QByteArray tail = " 0 0 0 0 0 20 0 1 0 100 2000 300\n";
        // With the state as field 1 after the name, utime is field 12 and stime field 13: 25 + 8 =
        // 33. A count one field off would give 25 or 8.
        QTest::newRow("plain") << QByteArray("42 (sleep) S 7 42 42 0 -1 4194304 90 0 0 0 25 8" +
                                             tail)
                               << qint64(33);
        QTest::newRow("blanks and parentheses in the name")
            << QByteArray("42 (a) S 9 (b) R 5 1 1 0 -1 0 0 0 0 0 7 4" + tail) << qint64(11);
        QTest::newRow("none used yet")
            << QByteArray("42 (x) R 1 42 42 0 -1 0 0 0 0 0 0 0" + tail) << qint64(0);
        // The 70 and 80 after stime belong to children already waited for; adding them would give
        // 161.
        QTest::newRow("children's times apart")
            << QByteArray("42 (x) S 1 42 42 0 -1 0 0 0 0 0 5 6 70 80 20 0 1 0") << qint64(11);
        QTest::newRow("cut before stime")
            << QByteArray("42 (x) S 1 42 42 0 -1 0 0 0 0 0 5") << qint64(-1);
        QTest::newRow("not a number")
            << QByteArray("42 (x) S 1 42 42 0 -1 0 0 0 0 0 5x 6" + tail) << qint64(-1);
        QTest::newRow("negative") << QByteArray("42 (x) S 1 42 42 0 -1 0 0 0 0 0 5 -6" + tail)
                                  << qint64(-1);
        QTest::newRow("no name") << QByteArray("42 S 1 42 42 0 -1 0 0 0 0 0 5 6 0 0") << qint64(-1);
        QTest::newRow("empty") << QByteArray() << qint64(-1);
    }
    void CpuTicksFromStat()
    {
        QFETCH(QByteArray, line);
        QFETCH(qint64, ticks);
        QCOMPARE(ProcStat::CpuTicks(line), ticks);
    }

    // A process's own processor time grows as it works; a process that is not there has none.
    void CpuOfProcess()
    {
        QCOMPARE(PageProcess::CpuMs(0x3ffffff0), qint64(-1));
        QCOMPARE(PageProcess::CpuMs(0), qint64(-1));
        QProcess child;
        // The loop uses only shell builtins, so its time is charged to the pid being measured, not
        // to a child.
        child.start(QStringLiteral("sh"),
                    {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
        QVERIFY(child.waitForStarted());
        const qint64 start = PageProcess::CpuMs(child.processId());
        QVERIFY(start >= 0);
        // The 20 s are wall-clock time, for a machine too busy to give the loop its 100 ms of
        // processor time soon.
        QTRY_VERIFY_WITH_TIMEOUT(PageProcess::CpuMs(child.processId()) >= start + 100, 20000);
        child.kill();
        child.waitForFinished();
    }

    // An alarm goes off once the process it watches has worked as much more as it was set
    // for, once each time it is set, and not while the process sleeps; two sets of alarms
    // in one program each get their own. A process that is not there cannot be watched.
    void WorkAlarmTellsWork()
    {
        TWorkAlarms alarms;
        TWorkAlarms others;
        QVERIFY(alarms.Available());
        QVERIFY(others.Available());
        TWorkAlarm none(alarms);
        QVERIFY(!none.Watch(0x3ffffff0));
        QVERIFY(!none.Arm(50));

        QProcess sleeper;
        sleeper.start(QStringLiteral("sh"),
                      {QStringLiteral("-c"), QStringLiteral("read line; while :; do :; done")});
        QProcess worker;
        worker.start(QStringLiteral("sh"),
                     {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
        QVERIFY(sleeper.waitForStarted() && worker.waitForStarted());
        TWorkAlarm asleep(alarms);
        TWorkAlarm atWork(others);
        QSignalSpy woke(&asleep, &TWorkAlarm::Worked);
        QSignalSpy worked(&atWork, &TWorkAlarm::Worked);
        QVERIFY(asleep.Watch(sleeper.processId()) && asleep.Arm(50));
        QVERIFY(atWork.Watch(worker.processId()));
        for (int i = 1; i <= 3; ++i) {
            QVERIFY(atWork.Arm(50));
            QTRY_COMPARE_WITH_TIMEOUT(worked.count(), i, 20000);
        }
        QCOMPARE(woke.count(), 0);

        sleeper.write("go\n");
        QTRY_COMPARE_WITH_TIMEOUT(woke.count(), 1, 20000);
        // Watching another process forgets the one before: the worker works on unseen.
        QVERIFY(atWork.Arm(50));
        QVERIFY(atWork.Watch(sleeper.processId()));
        QVERIFY(atWork.Arm(100));
        QTRY_COMPARE_WITH_TIMEOUT(worked.count(), 4, 20000);
        sleeper.kill();
        worker.kill();
        sleeper.waitForFinished();
        worker.waitForFinished();
    }
};

QUORVEX_GUI_TEST_MAIN(TestPageProcess)
#include "tst_pageprocess.moc"
