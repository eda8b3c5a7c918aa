// The file machinery under the store: an in-place rewrite that reads as the old or the new
// content wherever it is cut off, a lock that a live writer holds for a moment only and a
// dead one not at all, and lock files of old that never stop a write.

#include "core/errors.h"
#include "core/inifile.h"
#include "core/safefile.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using B = QByteArray;

namespace {

// One operation of a rewrite, as the file saw it.
struct TOp {
    enum class TKind { Write, Resize, Sync } Kind;
    qint64 Offset = 0; // Write: where; Resize: the new size
    B Bytes;
};

// Records the operations of a rewrite on a file held in memory.
QList<TOp> Record(const B& raw, const B& next, bool* result)
{
    QList<TOp> ops;
    B file = raw;
    const SafeFile::TFileOps record{
        [&](qint64 offset, QByteArrayView bytes) {
            ops.append({TOp::TKind::Write, offset, bytes.toByteArray()});
            if (file.size() < offset + bytes.size())
                file.resize(offset + bytes.size(), '\0');
            file.replace(offset, bytes.size(), bytes.toByteArray());
            return true;
        },
        [&](qint64 size) {
            ops.append({TOp::TKind::Resize, size, {}});
            file.resize(size, '\0');
            return true;
        },
        [&] {
            ops.append({TOp::TKind::Sync, 0, {}});
            return true;
        }};
    *result = SafeFile::RewriteInPlace(raw, next, record);
    return ops;
}

// The file after the first cut bytes of a write have reached it.
B Applied(B file, const TOp& op, qsizetype cut)
{
    if (op.Kind == TOp::TKind::Resize) {
        file.resize(op.Offset, '\0');
        return file;
    }
    if (op.Kind == TOp::TKind::Write) {
        if (file.size() < op.Offset + cut)
            file.resize(op.Offset + cut, '\0');
        file.replace(op.Offset, cut, op.Bytes.left(cut));
    }
    return file;
}

// The file that a rewrite of raw into next leaves when it is cut off after the first cut bytes
// of its operation number at.
B Interrupted(const B& raw, const B& next, qsizetype at, qsizetype cut)
{
    bool done = false;
    const QList<TOp> ops = Record(raw, next, &done);
    B file = raw;
    for (qsizetype i = 0; i < at; ++i)
        file = Applied(file, ops.at(i), ops.at(i).Bytes.size());
    return Applied(file, ops.at(at), cut);
}

// The index of the rewrite's first operation of the kind at the offset, from the given one on.
qsizetype OpAt(const B& raw, const B& next, TOp::TKind kind, qint64 offset, qsizetype from = 0)
{
    bool done = false;
    const QList<TOp> ops = Record(raw, next, &done);
    for (qsizetype i = from; i < ops.size(); ++i) {
        if (ops.at(i).Kind == kind && ops.at(i).Offset == offset)
            return i;
    }
    return -1;
}

// Texts that the rewrite's bookkeeping of old used, and that a user may well store.
const B FakeCommit = "http://x.example/;~quorvex-commit 0 0 "
                     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
const B FakeCommitShort = "http://x.example/;~quorvex-commit 1";

// Holds a write lock on the file, as a writer in the middle of a write does, until told to
// stop or killed. Run as this executable with "--hold path".
int RunHolder(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fd < 0 || ::fcntl(fd, F_OFD_SETLKW, &lock) != 0)
        return 2;
    std::printf("held\n");
    std::fflush(stdout);
    char line[16];
    while (std::fgets(line, sizeof line, stdin)) {
    }
    return 0;
}

} // namespace

class TestSafeFile : public QObject {
    Q_OBJECT
private slots:
    // The in-place rewrite, cut off after every byte of every write it makes: each state
    // reads as the old content until the new one is committed, and as the new one after.
    void EveryCutReadsOldOrNew_data()
    {
        QTest::addColumn<B>("raw");
        QTest::addColumn<B>("next");
        const B small = "[s]\r\nk=1\r\n";
        const B grown = "[s]\r\nk=1\r\nj=2\r\n[room]\r\nr=http://r.example/\r\n";
        QTest::newRow("grows") << small << grown;
        QTest::newRow("shrinks") << grown << small;
        QTest::newRow("same size") << B("[s]\r\nk=1\r\n") << B("[s]\r\nk=2\r\n");
        QTest::newRow("from empty") << B() << small;
        QTest::newRow("to empty") << small << B();
        QTest::newRow("no final line break") << B("[s]\r\nk=1") << B("[s]\r\nk=1\r\nj=2\r\n");
        QTest::newRow("double-byte")
            << B("[\xD3\xCE]\r\n\xBF\xCD=1\r\n") << B("[\xD3\xCE]\r\n\xBF\xCD=1\r\n\xC1\xC4=2\r\n");
        QTest::newRow("ten times longer") << small << small.repeated(10);
        // Values holding what looks like bookkeeping are content like any other.
        const B sites = "[system]\r\ntray=0\r\n[website]\r\n";
        QTest::newRow("a fake commit in a value") << sites << sites + "zz=" + FakeCommit + "\r\n";
        QTest::newRow("a fake commit in a value, then tray")
            << sites + "zz=" + FakeCommit + "\r\n"
            << B("[system]\r\ntray=1\r\n[website]\r\nzz=") + FakeCommit + "\r\n";
        QTest::newRow("a short fake commit in a value, grows")
            << sites + "u=" + FakeCommitShort + "\r\n"
            << sites + "u=" + FakeCommitShort + "\r\n[room]\r\nr=http://r.example/\r\n";
        QTest::newRow("a short fake commit in a value, shrinks")
            << sites + "u=" + FakeCommitShort + "\r\n[room]\r\nr=http://r.example/\r\n"
            << sites + "u=" + FakeCommitShort + "\r\n";
        QTest::newRow("an old pending mark in a value")
            << sites + "u=\xFF\r\n"
            << sites + "u=\xFF\r\n;~quorvex-pending\r\nv=1\r\n";
        // A file left by an earlier rewrite that was killed: first finished or undone.
        using K = TOp::TKind;
        const qsizetype header = OpAt(small, grown, K::Write, small.size());
        const qsizetype front = OpAt(small, grown, K::Write, 0);
        const qsizetype frontShrink = OpAt(grown, small, K::Write, 0);
        const qsizetype region =
            OpAt(grown, small, K::Resize, grown.size() + SafeFile::RecordSize) + 2;
        QTest::newRow("left growing, room for the header only")
            << Interrupted(small, grown, header, 0) << B("[t]\r\n");
        QTest::newRow("left growing, header cut")
            << Interrupted(small, grown, header, 11) << B("[t]\r\n");
        QTest::newRow("left shrinking, copy of the new content cut")
            << Interrupted(grown, small, region, 5) << B("[t]\r\n");
        QTest::newRow("left growing, front torn")
            << Interrupted(small, grown, front, 7) << B("[t]\r\n");
        QTest::newRow("left shrinking, front torn")
            << Interrupted(grown, small, frontShrink, 7) << B("[t]\r\n");
        QTest::newRow("left shrinking, front torn, then to empty")
            << Interrupted(grown, small, frontShrink, 7) << B();
        QTest::newRow("left growing, front torn, then the same again")
            << Interrupted(small, grown, front, 7) << grown;
    }
    void EveryCutReadsOldOrNew()
    {
        QFETCH(B, raw);
        QFETCH(B, next);
        const B old = SafeFile::Resolve(raw);
        bool done = false;
        const QList<TOp> ops = Record(raw, next, &done);
        QVERIFY(done);
        B file = raw;
        bool readsNew = false; // once new, never old again
        bool synced = false;   // the new content is on disk
        for (qsizetype i = 0; i < ops.size(); ++i) {
            const TOp& op = ops.at(i);
            // The front is written over only once the journal that stands for the content
            // meanwhile is safe from a power cut.
            if (op.Kind == TOp::TKind::Write && op.Offset == 0 && op.Bytes == next && i > 0)
                QVERIFY2(ops.at(i - 1).Kind == TOp::TKind::Sync,
                         qPrintable(QStringLiteral("op %1").arg(i)));
            const qsizetype cuts = op.Kind == TOp::TKind::Write ? op.Bytes.size() : 1;
            for (qsizetype cut = 0; cut <= cuts; ++cut) {
                const B state = Applied(file, op, cut);
                // A killed writer's file never grows beyond both contents and the journal.
                QVERIFY2(state.size() <=
                             qMax(raw.size(), old.size() + next.size() + SafeFile::JournalOverhead),
                         qPrintable(QStringLiteral("op %1, cut %2: %3 bytes")
                                        .arg(i)
                                        .arg(cut)
                                        .arg(state.size())));
                const B read = SafeFile::Resolve(state);
                QVERIFY2(read == next || (!readsNew && read == old),
                         qPrintable(QStringLiteral("op %1, cut %2").arg(i).arg(cut)));
                readsNew = read == next;
            }
            file = Applied(file, op, cuts);
            synced = synced || (op.Kind == TOp::TKind::Sync && readsNew);
        }
        QCOMPARE(file, next);
        QVERIFY(synced);
    }

    // Files that only look like a rewrite's leftovers, or never were one, read as they stand.
    void OrdinaryBytesReadAsThemselves_data()
    {
        QTest::addColumn<B>("raw");
        QTest::newRow("empty") << B();
        QTest::newRow("plain") << B("[s]\r\nk=1\r\n");
        QTest::newRow("a mark with text after it")
            << B("[s]\r\n\xFF\r\n;~quorvex-pending\r\nk=1\r\n[t]\r\n");
        QTest::newRow("line break at the end") << B("[s]\r\nk=1\r\n\r\n");
        QTest::newRow("a record that checks nothing")
            << B("[s]\r\n;~quorvex-commit 1 2 abc\r\nk=1\r\n");
        QTest::newRow("NUL bytes") << QByteArrayLiteral("[s]\r\n\0\0k=1\r\n");
        QTest::newRow("a fake commit in the last value")
            << B("[system]\r\ntray=0\r\n[website]\r\nzz=") + FakeCommit + "\r\n";
        QTest::newRow("a fake commit at the very end") << B("[website]\r\nzz=") + FakeCommit;
        QTest::newRow("a short fake commit") << B("[website]\r\nu=") + FakeCommitShort + "\r\n";
        QTest::newRow("UTF-16 without a byte-order mark, ending in 0xFF")
            << QByteArrayLiteral("[\0s\0]\0\r\0\n\0k\0=\0\x01\xFF");
        QTest::newRow("0xFF at the end") << B("[s]\r\nk=1\r\n\xFF");
        // The journal's own records count only where the file's size puts them.
        const B small = "[s]\r\nk=1\r\n";
        const B grown = "[s]\r\nk=1\r\nj=2\r\n";
        const B journal = Interrupted(small, grown, OpAt(small, grown, TOp::TKind::Write, 0), 0);
        QTest::newRow("a header and a trailer in the middle")
            << B("[s]\r\n") + journal.mid(small.size()) + "k=1\r\n";
        QTest::newRow("a journal with a byte more at its end") << journal + "\n";
        QTest::newRow("a header's first bytes not at the end")
            << Interrupted(small, grown, OpAt(small, grown, TOp::TKind::Write, small.size()), 9) +
                   "x";
    }
    void OrdinaryBytesReadAsThemselves()
    {
        QFETCH(B, raw);
        QCOMPARE(SafeFile::Resolve(raw), raw);
    }

    // A writer that holds the lock (alive, in the middle of its write) is waited for a moment
    // only: the write is refused with the file's error and changes nothing, a read still
    // reads, and once the holder is gone the next write goes through at once.
    void LiveLockIsWaitedForAMomentOnly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("chat.ini");
        const B before = "[s]\r\nk=1\r\n";
        QVERIFY(WriteFileBytes(path, before));
        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(), {"--hold", path});
        QVERIFY(holder.waitForStarted());
        QVERIFY2(holder.waitForReadyRead(60000), "the holder took no lock");
        QCOMPARE(holder.readLine(), B("held\n"));

        TIniFile ini(path);
        try {
            ini.WriteString("s", "k", "2");
            QFAIL("the write went on under another writer's lock");
        } catch (const EIniFileException& e) {
            QCOMPARE(e.Message(), "Unable to write to " + path);
        }
        ini.DeleteKey("s", "k");
        QCOMPARE(FileBytes(path), before);
        QCOMPARE(ini.ReadString("s", "k"), B("1"));

        holder.kill();
        QVERIFY(holder.waitForFinished());
        ini.WriteString("s", "k", "2");
        QCOMPARE(FileBytes(path), B("[s]\r\nk=2\r\n"));
    }

    // Lock files beside chat.ini, as a writer killed at the wrong moment left them, stop
    // nothing: the write goes through at once and reads back.
    void OldLockFilesStopNothing_data()
    {
        QTest::addColumn<B>("lock");
        QTest::newRow("empty") << B();
        QTest::newRow("of a process that is gone") << B("<dead>");
    }
    void OldLockFilesStopNothing()
    {
        QFETCH(B, lock);
        QTemporaryDir dir;
        const QString path = dir.filePath("chat.ini");
        QVERIFY(WriteFileBytes(path, "[s]\r\nk=1\r\n"));
        if (lock == "<dead>") {
            QProcess gone;
            gone.start(QCoreApplication::applicationFilePath(), {"--exit"});
            QVERIFY(gone.waitForFinished());
            lock = B::number(gone.processId()) + "\nquorvex\n" +
                   QSysInfo::machineHostName().toUtf8() + "\n";
        }
        const QString lockPath = path + ".lock";
        QVERIFY(WriteFileBytes(lockPath, lock));
        // Dated a little ahead, so that no age-based guess could call it stale in the first
        // half minute either.
        const time_t ahead = ::time(nullptr) + 15;
        const struct timeval times[2] = {{ahead, 0}, {ahead, 0}};
        QCOMPARE(::utimes(QFile::encodeName(lockPath).constData(), times), 0);

        TIniFile ini(path);
        ini.WriteString("s", "j", "2");
        QCOMPARE(FileBytes(path), B("[s]\r\nk=1\r\nj=2\r\n"));
        ini.DeleteKey("s", "k");
        QCOMPARE(FileBytes(path), B("[s]\r\nj=2\r\n"));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 2 && args[1] == "--hold")
        return RunHolder(args[2]);
    if (args.size() > 1 && args[1] == "--exit")
        return 0;
    TestSafeFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_safefile.moc"
