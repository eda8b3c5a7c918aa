/*
 * Tests TConf, the reader and writer of chat.ini, on real files: default content, edits that leave
 * other bytes alone, refused encodings, protected passwords, and writers that are killed or run
 * side by side. Each test gets a new folder, and the password key lives under a temporary
 * XDG_DATA_HOME, which a test may replace for its own run. For work that must be killed, run in
 * parallel or lose privileges, the program starts itself again; main sends such a child to
 * RunChild before any test runs. The parent follows a child through the lines it prints, then
 * compares the bytes on disk with content rebuilt from the round number stored in them.
 */
#include "core/conf.h"
#include "core/errors.h"
#include "core/iniencoding.h"
#include "core/protect.h"
#include "core/safefile.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <grp.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using B = QByteArray;

namespace {

const B Guest = "\xD3\xCE\xBF\xCD"; // 游客

// The default file, line by line, in code page 936.
const QByteArrayList DefaultLines = {
    "[system]",
    "tray=0",
    "[username]",
    Guest + "=258",
    "[room]",
    "(\xB1\xCC\xC1\xC4)\xCF\xEB\xC4\xE3\xCA\xC7\xD2\xBB\xD6\xD6\xCF\xB0\xB9\xDF"
    "=http://chat.biliao.example/loginchat.php?USER=F&PASS=&FIRSTLOGIN=1&roomid=1418588",
    "(\xCD\xF8\xC1\xC4)\xC4\xD0\xC8\xCB\xCC\xEC\xCF\xC2=http://chat.wangliao.example:2898/",
    "(\xD1\xA7\xC1\xC4)\xD2\xBB\xBC\xFB\xD6\xD3\xC7\xE9=http://chat.xueliao.example:7240/",
    "[website]",
    "\xB1\xCC\xC1\xC4-\xE2\xF9\xBA\xEC\xD4\xBA=http://www.biliao.example:2002/gen/list1.html",
    "\xB1\xCC\xC1\xC4-\xB5\xBE\xCF\xE3\xB4\xE5=http://www.biliao.example:2002/gen/list7.html",
    "\xCD\xF8\xC1\xC4=http://www.wangliao.example/Room.aspx",
    "\xD1\xA7\xC1\xC4=http://www.xueliao.example/",
    "AB\xC1\xC4=http://www.abliao.example/roomss.do",
    "\xC7\xE9\xB8\xD0\xC1\xC4=http://www.qingganliao.example/",
    "\xC6\xDF\xC1\xC4=http://www.qiliao.example/",
    "\xBA\xC3\xC1\xC4=http://www.haoliao.example/",
    "\xC8\xFD\xC8\xFD\xC1\xC4=http://www.sansanliao.example/",
    "\xD2\xBB\xBE\xC5\xC1\xC4=http://www.yijiuliao.example/",
    "520\xC1\xC4=http://www.520liao.example/",
    "\xC4\xA3\xCC\xD8\xC1\xC4=http://www.moteliao.example/",
};

QByteArrayList KeysOf(qsizetype from, qsizetype to)
{
    QByteArrayList keys;
    for (qsizetype i = from; i < to; ++i)
        keys.append(DefaultLines[i].left(DefaultLines[i].indexOf('=')));
    return keys;
}

const B PadKey = "pad";
// 2 MiB, so that one rewrite takes long enough for a kill to land inside it.
constexpr int PadSize = 1 << 21;

// The whole file that a writer of round n leaves.
B ChurnFile(qint64 n)
{
    // The round number comes first so that a test can read it back and rebuild the whole expected
    // file. The fill letter changes from round to round, so a mix of two neighbouring rounds
    // cannot match: round 27 is "27:" followed by 2 MiB of "b".
    return "[big]\r\n" + PadKey + "=" + B::number(n) + ":" + B(PadSize, char('a' + n % 26)) +
           "\r\n";
}

// The value of round n of the varied writer: long and short by turns, so that its rewrites
// both grow and shrink the file.
B VariedValue(qint64 n)
{
    // Odd rounds carry 4096 fill bytes and even rounds 131072.
    return B::number(n) + ":" + B(n % 2 ? 1 << 12 : 1 << 17, char('a' + n % 26));
}

// Values that the rewrite's bookkeeping of old took for its own records.
const B FakeCommit = "http://x.example/;~quorvex-commit 0 0 "
                     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
const B FakeCommitShort = "http://x.example/;~quorvex-commit 1";

// The temporary files of a writer beside chat.ini.
QStringList Leftovers(const QString& folder)
{
    // The hidden and system filters keep a temporary file from being missed because of its name or
    // kind.
    return QDir(folder).entryList({"chat.ini.*.new"}, QDir::Files | QDir::Hidden | QDir::System);
}

// The writers that share an install folder without owning it (root's, 0755, with a chat.ini
// of 0666) can make no file there: the superuser's test runs them as "nobody"; any other
// user's takes the folder's write right away.
const QString Confined = QStringLiteral("--confined");

bool Confine()
{
    // The order matters: after setuid the process no longer has the right to change its groups. An
    // ordinary user has nothing to give up here and passes at once.
    return ::geteuid() != 0 ||
           (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0);
}

// Child writers, run as this executable with a first argument naming the job.
int RunChild(QStringList args)
{
    // The flag comes last and is removed here, so the positions of the other arguments are the
    // same with and without it. Privileges are dropped before TConf is constructed, so that
    // opening the file is also done as the confined user. Exit code 3 means that this failed, 2
    // that the job was unknown or never got its go.
    if (args.last() == Confined) {
        args.removeLast();
        if (!Confine())
            return 3;
    }
    TConf conf(args.value(2));
    if (args.value(1) == "--one") {
        conf.WriteValue(args.value(3).toLatin1(), args.value(4).toLatin1(),
                        args.value(5).toLatin1());
        return 0;
    }
    if (args.value(1) == "--churn") {
        // Rewrites one big value for ever, reporting each finished round.
        for (qint64 n = 0;; ++n) {
            // Builds the same value as ChurnFile(n); the two must change together, or the parent
            // will not recognise a finished round.
            conf.WriteValue("big", PadKey, B::number(n) + ":" + B(PadSize, char('a' + n % 26)));
            // Printed after the write has returned, so a parent that has read line n knows that
            // round n was completed.
            std::printf("%lld\n", static_cast<long long>(n));
            // Output to a pipe is held back in a buffer; without the flush the parent would learn
            // of the rounds much later.
            std::fflush(stdout);
        }
    }
    if (args.value(1) == "--varied") {
        // Rewrites one value for ever, long and short by turns, reporting each round.
        for (qint64 n = 0;; ++n) {
            conf.WriteValue("big", PadKey, VariedValue(n));
            std::printf("%lld\n", static_cast<long long>(n));
            std::fflush(stdout);
        }
    }
    if (args.value(1) == "--keys") {
        // Waits for the go, then adds its rooms or users one write at a time.
        char go[8];
        // Blocks until the parent sends a line, which lets two children start up at their own pace
        // and still begin writing together. A closed pipe ends the child with 2.
        if (!std::fgets(go, sizeof go, stdin))
            return 2;
        const B prefix = args.value(3).toLatin1();
        const int count = args.value(4).toInt();
        const bool users = args.value(5) == "users";
        for (int i = 0; i < count; ++i) {
            const B name = prefix + B::number(i);
            if (users)
                conf.WriteUser(name, "pw-" + name);
            else
                conf.WriteRoom(name, "http://" + prefix + ".example/");
        }
        return 0;
    }
    return 2;
}

} // namespace

// Passwords are compared with QVERIFY, so that a failure never prints one.
class TestConf : public QObject {
    Q_OBJECT
private:
    // Home of the password key for the whole run. Children inherit the variable that points here,
    // so they use the same key and not the one of the user running the tests.
    QTemporaryDir FHome;
    // Made anew by init for each test and for each row of its table, so no chat.ini carries over.
    std::unique_ptr<TIniFolder> FDir;
    QString FPath;

    // Makes the folder one that the confined writers cannot add a file to, around a chat.ini
    // that they may write.
    void LockFolder()
    {
        // This helper and WriteAsChild use QVERIFY, which on failure leaves just the helper.
        // Callers in the longer tests therefore look at currentTestFailed before going on.
        QVERIFY(QFile::setPermissions(FPath, QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ReadGroup | QFile::WriteGroup |
                                                 QFile::ReadOther | QFile::WriteOther));
        // Read and enter for everyone, 0555. For the superuser the owner's write bit is added,
        // giving 0755, since the child writes as another user there; any other user's child runs
        // as the owner, so the owner must lose the bit too.
        const auto everyoneReads = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                   QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(
            FDir->Path(), ::geteuid() == 0 ? everyoneReads | QFile::WriteOwner : everyoneReads));
    }

    // Runs one write as a child, confined or not.
    void WriteAsChild(const QStringList& args, bool confined)
    {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    QStringList{"--one", FPath} + args +
                        (confined ? QStringList{Confined} : QStringList{}));
        QVERIFY(child.waitForFinished(60000));
        // A child that crashed has no meaningful exit code, so the way it ended is checked first.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FHome.isValid());
        // Set before any test asks for the key path, which follows this variable.
        qputenv("XDG_DATA_HOME", FHome.path().toLocal8Bit());
    }
    void init()
    {
        FDir = std::make_unique<TIniFolder>();
        QVERIFY(FDir->IsValid());
        FPath = FDir->IniPath();
    }
    void cleanup()
    {
        // A test that gave the key a folder of its own and failed leaves it pointing there.
        qputenv("XDG_DATA_HOME", FHome.path().toLocal8Bit());
        // LockFolder and some tests take the folder's write permission away, and files cannot be
        // removed from a folder without it. It is given back before the folder object is
        // destroyed.
        QFile::setPermissions(FDir->Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        FDir.reset();
    }

    void DefaultFile()
    {
        // Constructing TConf on a path with no file is what writes the default one.
        TConf conf(FPath);
        // Every line ends with CR LF, the last one included.
        QCOMPARE(FileBytes(FPath), DefaultLines.join("\r\n") + "\r\n");
        QCOMPARE(conf.GetRooms(), KeysOf(5, 8));
        QCOMPARE(conf.GetUsers(), QByteArrayList{Guest});
        QCOMPARE(conf.GetKeys(TConf::WebsiteSection), KeysOf(9, 21));
        QCOMPARE(conf.ReadValue(TConf::SystemSection, TConf::TrayKey), B("0"));
        QVERIFY(conf.ReadUser(Guest) == B("258"));
        QCOMPARE(conf.ReadRoom(KeysOf(6, 7).first()), B("http://chat.wangliao.example:2898/"));
        // A section that is not in the file reads as an empty list, not as an error.
        QCOMPARE(conf.GetKeys(TConf::SettingSection), QByteArrayList{});
    }

    void ExistingFileKept_data()
    {
        QTest::addColumn<B>("bytes");
        QTest::newRow("empty") << B();
        QTest::newRow("own content") << B("[room]\nx=http://x.example/");
        // The literal macro keeps the zero byte in the middle; built from a plain C string, the
        // array would end there.
        QTest::newRow("garbage") << QByteArrayLiteral("\xEF\xBB\xBF\0\x81]\r\r\n=");
    }
    void ExistingFileKept()
    {
        QFETCH(B, bytes);
        QVERIFY(WriteFileBytes(FPath, bytes));
        TConf conf(FPath);
        // Whether the file exists decides, not what it holds: even an empty one is left empty and
        // gets no default content.
        QCOMPARE(FileBytes(FPath), bytes);
        if (bytes.isEmpty()) {
            QCOMPARE(conf.GetRooms(), QByteArrayList{});
            QCOMPARE(conf.GetUsers(), QByteArrayList{});
            QCOMPARE(conf.ReadValue(TConf::SystemSection, TConf::TrayKey), B());
        }
    }

    void CannotCreate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder of that name") << QStringLiteral("chat.ini") << "Is a directory";
        QTest::newRow("missing folder")
            << QStringLiteral("gone/chat.ini") << "No such file or directory";
    }
    void CannotCreate()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        // Serves the first row, where the name is already taken by a folder. In the second row the
        // path leads into a folder that does not exist.
        QVERIFY(QDir(FDir->Path()).mkdir("chat.ini"));
        const QString path = FDir->FilePath(name);
        try {
            TConf conf(path);
            QFAIL("no error");
        } catch (const EFCreateError& e) {
            // The message carries the full path and the system's own reason, so the user can see
            // which of the two cases it is.
            QCOMPARE(e.Message(),
                     QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason));
        }
        // A failed creation may not leave a temporary file behind, hidden ones included.
        QCOMPARE(QDir(FDir->Path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    }

    void CannotCreateInReadOnlyFolder()
    {
        if (::geteuid() == 0)
            QSKIP("the superuser writes into every folder");
        // Without the owner's write permission the folder takes no new file, so the constructor
        // has to throw. The permission is given back before the last check.
        QVERIFY(QFile::setPermissions(FDir->Path(), QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY_THROWS_EXCEPTION(EFCreateError, TConf{FPath});
        QVERIFY(QFile::setPermissions(FDir->Path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(!QFile::exists(FPath));
    }

    void WriteRoom_data()
    {
        QTest::addColumn<B>("name");
        QTest::addColumn<QByteArrayList>("rooms");
        const QByteArrayList rooms = KeysOf(5, 8);
        QTest::newRow("existing keeps its place") << rooms[1] << rooms;
        QTest::newRow("new comes last") << B("\xD0\xC2") << rooms + QByteArrayList{"\xD0\xC2"};
    }
    void WriteRoom()
    {
        QFETCH(B, name);
        QFETCH(QByteArrayList, rooms);
        TConf conf(FPath);
        const B before = FileBytes(FPath);
        conf.WriteRoom(name, "http://new.example:81/");
        QCOMPARE(conf.GetRooms(), rooms);
        QCOMPARE(conf.ReadRoom(name), B("http://new.example:81/"));
        // Everything but the room's own line is as it was.
        const B after = FileBytes(FPath);
        // Up to the name both files must agree, so one offset, taken from the new file, serves for
        // both.
        QCOMPARE(after.left(after.indexOf(name)), before.left(after.indexOf(name)));
        // The room lines may have changed in length, so each file is compared from its own
        // position of the next section.
        QCOMPARE(after.mid(after.indexOf("[website]")), before.mid(before.indexOf("[website]")));
    }

    void DeleteAndMissingSection()
    {
        TConf conf(FPath);
        const B before = FileBytes(FPath);
        // Deleting what is not there is no error and changes no byte, whether the key or the whole
        // section is missing.
        conf.DeleteRoom("nowhere");
        conf.DeleteKey("nosection", "tray");
        QCOMPARE(FileBytes(FPath), before);
        // GetRooms is called once, before the first pass, so deleting rooms does not disturb the
        // list being walked.
        for (const B& room : conf.GetRooms())
            conf.DeleteRoom(room);
        QCOMPARE(conf.GetRooms(), QByteArrayList{});
        // A section that loses its last entry keeps its header and its place in the file.
        QVERIFY(FileBytes(FPath).contains("\r\n[room]\r\n[website]\r\n"));
        conf.WriteValue("extra", "k", "v");
        QVERIFY(FileBytes(FPath).endsWith("\r\n[extra]\r\nk=v\r\n"));
        conf.DeleteUser(Guest);
        QCOMPARE(conf.GetUsers(), QByteArrayList{});
        QVERIFY(conf.ReadUser(Guest) == B());
    }

    // A file written by hand keeps every byte that the write is not about.
    void HandWrittenFile_data()
    {
        QTest::addColumn<B>("before");
        QTest::addColumn<B>("after");
        // The old name with the blank before "=" is kept, while everything after "=" up to the
        // line end is replaced, its blanks too. The mark at the start, the LF line ends and the
        // last line without an end stay as they were.
        QTest::newRow("LF lines, mark, notes")
            << B("\xEF\xBB\xBF; mine\n[room]\nr1 = http://old.example/ \n\n[website]\nw=1")
            << B("\xEF\xBB\xBF; mine\n[room]\nr1 =http://new.example/\n\n[website]\nw=1");
        // The new entry goes after the last one of its section and ends with CR LF, while the CR
        // ends of the other lines are not converted.
        QTest::newRow("CR lines, new entry")
            << B("[room]\rr0=x\r[system]\rtray=1\r")
            << B("[room]\rr0=x\rr1=http://new.example/\r\n[system]\rtray=1\r");
        // Section names match without regard to case, and when a section occurs twice the write
        // goes to the first.
        QTest::newRow("repeated section")
            << B("[ROOM]\r\nr1=a\r\n[room]\r\nr1=b\r\n")
            << B("[ROOM]\r\nr1=http://new.example/\r\n[room]\r\nr1=b\r\n");
        const B huge(10 * 1024 * 1024, '\xB0');
        QTest::newRow("10 MB line")
            << B("[website]\r\nbig=" + huge + "\r\n[room]\r\n")
            << B("[website]\r\nbig=" + huge + "\r\n[room]\r\nr1=http://new.example/\r\n");
        // The final 0x81 would begin a double-byte character if something followed it. The missing
        // line end is added after it, and the new entry starts on a line of its own instead of
        // melting into r0.
        QTest::newRow("lone lead byte at the end")
            << B("[room]\r\nr0=\x81") << B("[room]\r\nr0=\x81\r\nr1=http://new.example/\r\n");
    }
    void HandWrittenFile()
    {
        QFETCH(B, before);
        QFETCH(B, after);
        QVERIFY(WriteFileBytes(FPath, before));
        TConf conf(FPath);
        conf.WriteRoom("r1", "http://new.example/");
        QVERIFY(FileBytes(FPath) == after);
        // Reads find a key whatever its case: "R1" gets the value written as "r1".
        QCOMPARE(conf.ReadRoom("R1"), B("http://new.example/"));
        // A read gives back at most 2047 bytes of a value, even though all 10 MB stay in the file.
        QCOMPARE(conf.ReadValue(TConf::WebsiteSection, "big").size(),
                 before.contains("big=") ? 2047 : 0);
    }

    // A file saved as UTF-8 or UTF-16 takes no code page 936 bytes: every write is refused
    // with the start-up warning, and the file keeps every byte.
    void AnotherEncodingIsNeverWritten_data()
    {
        QTest::addColumn<B>("bytes");
        QTest::addColumn<int>("operation");
        // Ends with "！" (U+FF01): its little-endian form ends with the byte 0xFF.
        const QString text = QStringLiteral("[system]\r\ntray=0\r\n[username]\r\n游客=258\r\n"
                                            "[room]\r\nr=http://r.example/\r\n[website]\r\n"
                                            "学聊=http://x.example/！");
        const auto encoded = [&](QStringConverter::Encoding encoding, bool mark) {
            QStringEncoder encoder(encoding, mark ? QStringConverter::Flag::WriteBom
                                                  : QStringConverter::Flag::Default);
            return B(encoder(text));
        };
        // UTF-16 is tried with and without a mark, so recognising it cannot rest on the mark
        // alone.
        const std::pair<const char*, B> files[] = {
            {"UTF-8", encoded(QStringConverter::Utf8, false)},
            {"UTF-8 with a mark", encoded(QStringConverter::Utf8, true)},
            {"UTF-16 LE", encoded(QStringConverter::Utf16LE, false)},
            {"UTF-16 BE", encoded(QStringConverter::Utf16BE, false)},
            {"UTF-16 LE with a mark", encoded(QStringConverter::Utf16LE, true)},
        };
        // The position in this list is the number that the switch in the test acts on, so the two
        // must stay in step. Five files times six operations give 30 rows.
        const char* const operations[] = {"tray",        "room",          "user",
                                          "delete tray", "delete a room", "new section"};
        for (const auto& [name, bytes] : files) {
            for (int op = 0; op < 6; ++op)
                QTest::addRow("%s, %s", name, operations[op]) << bytes << op;
        }
    }
    void AnotherEncodingIsNeverWritten()
    {
        QFETCH(B, bytes);
        QFETCH(int, operation);
        QVERIFY(WriteFileBytes(FPath, bytes));
        // Opening such a file does not throw; the refusal comes with the first write. The deletes
        // are refused as well, although they would add no bytes.
        TConf conf(FPath);
        const QString warning = IniEncoding::Warning(FPath);
        QVERIFY(!warning.isEmpty());
        try {
            switch (operation) {
            case 0:
                conf.WriteValue(TConf::SystemSection, TConf::TrayKey, "1");
                break;
            case 1:
                conf.WriteRoom("r", "http://new.example/");
                break;
            case 2:
                conf.WriteUser("bob", "pw");
                break;
            case 3:
                conf.DeleteKey(TConf::SystemSection, TConf::TrayKey);
                break;
            case 4:
                conf.DeleteRoom("r");
                break;
            default:
                conf.WriteValue("new", "k", "v");
                break;
            }
            QFAIL("the write was not refused");
        } catch (const EIniEncodingError& e) {
            QCOMPARE(e.Message(), warning);
        }
        QVERIFY(FileBytes(FPath) == bytes);
        // The refusal comes without leaving a temporary file beside chat.ini.
        QCOMPARE(QDir(FDir->Path()).entryList(QDir::Files | QDir::Hidden), QStringList{"chat.ini"});
    }

    void TwoInstancesShareTheFile()
    {
        // Both objects exist before the first write. One that answered from a copy read at
        // construction would miss what the other has written since.
        TConf first(FPath);
        TConf second(FPath);
        first.WriteValue(TConf::SystemSection, TConf::TrayKey, "1");
        QCOMPARE(second.ReadValue(TConf::SystemSection, TConf::TrayKey), B("1"));
        second.WriteUser("bob", "pw");
        QVERIFY(first.ReadUser("bob") == B("pw"));
    }

    void FileDeletedWhileRunning()
    {
        TConf conf(FPath);
        QVERIFY(QFile::remove(FPath));
        // Reads do not bring the file back: they answer as if it were empty. The next write
        // creates it with just its own section, not with the default content.
        QCOMPARE(conf.GetRooms(), QByteArrayList{});
        QCOMPARE(conf.ReadValue(TConf::SystemSection, TConf::TrayKey), B());
        conf.WriteValue(TConf::SystemSection, TConf::TrayKey, "1");
        QCOMPARE(FileBytes(FPath), B("[system]\r\ntray=1\r\n"));
    }

    void LongValue()
    {
        TConf conf(FPath);
        // The two marked bytes sit on either side of the limit: "x" at index 2046 is the last byte
        // a read returns, "y" at 2047 the first one cut. The file itself holds all 3000 bytes.
        B value(3000, 'v');
        value[2046] = 'x';
        value[2047] = 'y';
        conf.WriteValue(TConf::WebsiteSection, "long", value);
        QCOMPARE(conf.ReadValue(TConf::WebsiteSection, "long"), value.left(2047));
        QVERIFY(FileBytes(FPath).contains("long=" + value + "\r\n"));
    }

    void Passwords_data()
    {
        QTest::addColumn<B>("password");
        QTest::newRow("ascii") << B("s3cret!");
        QTest::newRow("empty") << B();
        // Four bytes of double-byte text, to show that a password is handled as bytes and comes
        // back unconverted.
        QTest::newRow("double-byte") << B("\xC3\xDC\xC2\xEB");
        QTest::newRow("blanks around") << B("  pw  ");
        // A password that is itself Base64 text must come back as typed and not decoded.
        QTest::newRow("looks like Base64") << B("QUJD");
        QTest::newRow("long") << B(1400, 'p');
    }
    void Passwords()
    {
        QFETCH(B, password);
        TConf conf(FPath);
        conf.WriteUser(Guest, password);
        QVERIFY(conf.ReadUser(Guest) == password);
        QCOMPARE(conf.GetUsers(), QByteArrayList{Guest});
        const B stored = conf.ReadValue(TConf::UserSection, Guest);
        QVERIFY(!stored.isEmpty());
        // Decoding and encoding again gives the same text only if the stored value is well-formed
        // Base64 with its padding.
        QCOMPARE(B::fromBase64(stored).toBase64(), stored);
        // Leaves out the empty password, because an empty byte array is found in any content.
        if (password.size() > 2)
            QVERIFY(!FileBytes(FPath).contains(password));
        conf.WriteUser(Guest, password);
        QVERIFY(conf.ReadValue(TConf::UserSection, Guest) != stored); // a fresh nonce every time
    }

    // A password whose protected text chat.ini cannot hold is refused as too long, saying
    // how long one may be, before anything is written: no file error, no key file made.
    void PasswordTooLongRefused_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("one byte too long") << int(TConf::MaxPasswordSize + 1);
        QTest::newRow("1,500 bytes") << 1500;
        QTest::newRow("1,600 bytes") << 1600;
        QTest::newRow("1 MB") << (1 << 20);
    }
    void PasswordTooLongRefused()
    {
        QFETCH(int, size);
        // A data folder of its own, with no key in it yet, so that the check for a missing key
        // file below says something about this call.
        QTemporaryDir home;
        qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
        TConf conf(FPath);
        const B before = FileBytes(FPath);
        try {
            conf.WriteUser("bob", B(size, 'p'));
            QFAIL("the password was stored");
        } catch (const EIniFileException& e) {
            // Its own catch, so that a refusal by the file layer counts as a failure: the size has
            // to be noticed before writing is attempted.
            QFAIL(qPrintable("refused as: " + e.Message()));
        } catch (const EInputError& e) {
            QCOMPARE(e.Message(), QStringLiteral("密码太长：最多 1493 个字节（一个汉字占两个"
                                                 "字节），请改短后再试    "));
        }
        QCOMPARE(FileBytes(FPath), before);
        // KeyFilePath still looks in the temporary home here, which is why the variable is put
        // back only afterwards.
        QVERIFY(!QFile::exists(Protection::KeyFilePath()));
        qputenv("XDG_DATA_HOME", FHome.path().toLocal8Bit());
    }

    // The longest password that fits is stored and read back whole.
    void LongestPasswordFits()
    {
        QCOMPARE(TConf::MaxPasswordSize, qsizetype(1493));
        TConf conf(FPath);
        const B password(TConf::MaxPasswordSize, '\xB0');
        conf.WriteUser("bob", password);
        QVERIFY(conf.ReadUser("bob") == password);
        // Protection adds 40 bytes: 1493 + 40 = 1533 bytes, exactly 2044 Base64 characters. One
        // more byte would need 2048 characters, and a read returns no more than 2047, so the
        // password could never be opened again.
        QCOMPARE(conf.ReadValue(TConf::UserSection, "bob").size(), qsizetype(2044));
    }

    // A name of blanks would be stored as no name at all: refused before the key is made.
    void BlankUserNameRefused_data()
    {
        QTest::addColumn<B>("name");
        QTest::newRow("empty") << B();
        QTest::newRow("one blank") << B(" ");
        QTest::newRow("blanks and tabs") << B(" \t  \t");
    }
    void BlankUserNameRefused()
    {
        QFETCH(B, name);
        QTemporaryDir home;
        qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
        TConf conf(FPath);
        const B before = FileBytes(FPath);
        try {
            conf.WriteUser(name, "pw");
            QFAIL("the user was stored");
        } catch (const EIniNameError& e) {
            QCOMPARE(e.Message(), QStringLiteral("名称不能为空，也不能只有空格    "));
        }
        // Rooms and plain values follow the same rule, since a blank name in any section could not
        // be found again.
        QVERIFY_THROWS_EXCEPTION(EIniNameError, conf.WriteRoom(name, "http://r.example/"));
        QVERIFY_THROWS_EXCEPTION(EIniNameError,
                                 conf.WriteValue(TConf::WebsiteSection, name, "http://w.example/"));
        QCOMPARE(FileBytes(FPath), before);
        QVERIFY(!QFile::exists(Protection::KeyFilePath()));
        qputenv("XDG_DATA_HOME", FHome.path().toLocal8Bit());
    }

    // A value that is not in protected form was written by hand: it is the password itself.
    void PlainFallback_data()
    {
        QTest::addColumn<B>("stored");
        QTest::newRow("hand-written") << B("abc");
        QTest::newRow("short Base64 text") << B("QUJD");
        QTest::newRow("not Base64") << B("a+b/c==d");
        QTest::newRow("Base64 with a blank")
            << B("QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlq a2xtbm8=");
        // Shorter than any protected text, or holding what no Base64 holds.
        QTest::newRow("53 letters and digits") << B(B(26, 'x') + "0123456789" + B(17, 'Y'));
        QTest::newRow("long, with punctuation") << B(B(70, 'a') + "!");
        QTest::newRow("long, = inside") << B(B(40, 'a') + "=" + B(40, 'b'));
        QTest::newRow("long, double-byte") << B(B(60, 'a') + "\xC3\xDC");
        QTest::newRow("long, with a dot")
            << B("my.long.hand.written.password.for.the.big.chat.site.ok");
    }
    void PlainFallback()
    {
        QFETCH(B, stored);
        TConf conf(FPath);
        // WriteValue stores the text as it is, without protecting it, which has the same result as
        // editing the file by hand.
        conf.WriteValue(TConf::UserSection, "bob", stored);
        QVERIFY(conf.ReadUser("bob") == stored);
    }

    // A password in protected form that this user's key cannot open is never given out as
    // its Base64 text: the user is told why and to enter it again in the settings.
    void UnopenablePassword_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("why");
        const QString key = Protection::KeyFilePath();
        // One message covers a replaced key and damaged text, because a failed opening cannot tell
        // the two apart.
        const QString other = QStringLiteral("无法用密码密钥文件“%1”中的密钥解开：密钥已经换过，"
                                             "或者密码已损坏")
                                  .arg(key);
        QTest::newRow("key file gone")
            << "remove" << QStringLiteral("密码密钥文件“%1”不存在").arg(key);
        QTest::newRow("key made anew") << "regenerate" << other;
        QTest::newRow("nonce changed") << "nonce" << other;
        QTest::newRow("tag changed") << "tag" << other;
        QTest::newRow("text changed") << "text" << other;
        QTest::newRow("another program's Base64 text") << "foreign" << other;
        QTest::newRow("key open to others")
            << "mode"
            << QStringLiteral("密码密钥文件“%1”的权限是 0640，其他用户也能访问，不能使用；"
                              "请把权限改为 0600")
                   .arg(key);
        QTest::newRow("key is a link")
            << "link" << QStringLiteral("密码密钥文件“%1”是一个符号链接，不能使用").arg(key);
        // Damage that leaves no Base64 of a protected text, though it plainly was one.
        const QString damaged = QStringLiteral("它是加密保存的，但已经损坏");
        QTest::newRow("padding dropped") << "unpadded" << damaged;
        QTest::newRow("one = dropped") << "half padded" << damaged;
        QTest::newRow("one = more") << "padded more" << damaged;
        QTest::newRow("URL-safe alphabet") << "url-safe" << damaged;
        QTest::newRow("a character lost") << "lost" << damaged;
        QTest::newRow("cut short") << "cut" << damaged;
        QTest::newRow("shortest length, unpadded") << "54" << damaged;
        // 56 characters are valid Base64 of the shortest protected length, so this counts as
        // protected and fails at opening. The same text without its last two characters, in the
        // row above, already fails on its form.
        QTest::newRow("shortest length, padded") << "56" << other;
    }
    void UnopenablePassword()
    {
        // First stores a good password, then spoils either the key file or the stored text, and
        // expects ReadUser to throw with the fitting reason. At the end the key file is put right
        // where that is possible, and entering the password again must work in every case.
        QFETCH(QString, change);
        QFETCH(QString, why);
        TConf conf(FPath);
        conf.WriteUser("bob", "secret-password");
        const QString keyPath = Protection::KeyFilePath();
        B stored = conf.ReadValue(TConf::UserSection, "bob");
        if (change == "remove") {
            QVERIFY(QFile::remove(keyPath));
        } else if (change == "regenerate") {
            QVERIFY(QFile::remove(keyPath));
            // With the key file gone, storing a password creates a new key. The text of bob is
            // still sealed with the old one.
            conf.WriteUser("alice", "other"); // makes a new key
        } else if (change == "mode") {
            QVERIFY(QFile::setPermissions(keyPath,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        } else if (change == "link") {
            // The link leads to the right key with the right content, and it is refused all the
            // same because it is a link.
            QVERIFY(QFile::rename(keyPath, keyPath + ".real"));
            QVERIFY(QFile::link(keyPath + ".real", keyPath));
        } else if (change == "foreign") {
            stored = "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm8=";
        } else if (change == "unpadded" || change == "half padded") {
            // 15 password bytes and 40 added ones make 55, which leaves one byte over after groups
            // of three, so the text ends with two "=". The next step relies on both being there.
            QVERIFY(stored.endsWith("=="));
            stored.chop(change == "unpadded" ? 2 : 1);
        } else if (change == "padded more") {
            stored += '=';
        } else if (change == "url-safe") {
            stored = B::fromBase64(stored).toBase64(B::Base64UrlEncoding);
            // The re-encoded text may by chance hold no character that differs between the two
            // alphabets, so one is put in by force.
            stored[0] = '-';
        } else if (change == "lost") {
            // One character fewer leaves a length that is not a multiple of four, though the
            // padding is still in place.
            stored.remove(30, 1);
        } else if (change == "cut") {
            // 61 characters leave one over after groups of four, and a single character cannot
            // stand for a whole byte.
            stored.truncate(61);
        } else if (change == "54" || change == "56") {
            stored = B(change.toInt(), 'A');
        } else {
            // Positions are given in Base64 characters and turned into bytes, three for every four
            // characters: 3 becomes byte 0, 40 becomes byte 30 and 60 becomes byte 45. Those fall
            // in the nonce, the tag and the text.
            const int at = change == "nonce" ? 3 : change == "tag" ? 40 : 60;
            B sealed = B::fromBase64(stored);
            // Flips one bit of the decoded bytes and encodes them again, so the form stays valid
            // and the damage shows only when the text is opened.
            sealed[at / 4 * 3] = char(sealed[at / 4 * 3] ^ 0x01);
            stored = sealed.toBase64();
        }
        conf.WriteValue(TConf::UserSection, "bob", stored);
        const B before = FileBytes(FPath);
        try {
            const B password = conf.ReadUser("bob");
            // Tells the two failures apart without printing a password or the stored text.
            QFAIL(password == stored ? "the stored text was given as the password"
                                     : "a password was given");
        } catch (const EPasswordUnreadable& e) {
            QCOMPARE(e.Message(), QStringLiteral("用户“bob”保存的密码无法解开（%1）。请在“设置”的"
                                                 "“用户名管理”中重新输入这个用户的密码    ")
                                      .arg(why));
        }
        // A failed read leaves the stored text alone, so it can still be opened if the right key
        // returns.
        QCOMPARE(FileBytes(FPath), before);
        // With the key file put right and the password entered again, it opens.
        if (change == "mode") {
            QVERIFY(QFile::setPermissions(keyPath, QFile::ReadOwner | QFile::WriteOwner));
        } else if (change == "link") {
            // The link has to go first, because QFile::rename does not replace an existing file.
            QVERIFY(QFile::remove(keyPath));
            QVERIFY(QFile::rename(keyPath + ".real", keyPath));
        }
        // In the rows where the key file was removed and not replaced, this call also creates a
        // new key.
        conf.WriteUser("bob", "secret-password");
        QVERIFY(conf.ReadUser("bob") == B("secret-password"));
    }

    // A key file that cannot be used stops the password from being stored (never in the
    // clear), with a message that names the key file and what is wrong with it.
    void UnusableKeyFileNamed_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("what");
        QTest::newRow("open to the group")
            << "0640"
            << "的权限是 0640，其他用户也能访问，不能使用；请把权限改为 0600";
        QTest::newRow("open to all")
            << "0644"
            << "的权限是 0644，其他用户也能访问，不能使用；请把权限改为 0600";
        QTest::newRow("short") << "short"
                               << "的大小是 31 字节，应为 32 字节，不能使用";
        QTest::newRow("long") << "long"
                              << "的大小是 33 字节，应为 32 字节，不能使用";
        QTest::newRow("a link") << "link"
                                << "是一个符号链接，不能使用";
        QTest::newRow("a folder") << "folder"
                                  << "不是普通文件，不能使用";
        QTest::newRow("another user's") << "owner"
                                        << "属于另一个用户（用户号 65534），不能使用";
        QTest::newRow("cannot be made") << "blocked"
                                        << "";
    }
    void UnusableKeyFileNamed()
    {
        QFETCH(QString, change);
        QFETCH(QString, what);
        // Only the row about another user's file needs the superuser; the other rows run for
        // everybody.
        if (change == "owner" && ::geteuid() != 0)
            QSKIP("only the superuser can give a file away");
        QTemporaryDir home;
        qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
        TConf conf(FPath);
        QString message;
        if (change == "blocked") {
            // A file where the key's folder should be: no key can be made.
            QVERIFY(WriteFileBytes(home.filePath("quorvex"), "x"));
            message = QStringLiteral("无法创建密码密钥文件“%1”：Not a directory")
                          .arg(Protection::KeyFilePath());
        } else {
            // The first write makes a valid key file, which is then spoiled in one way. The
            // expected message can therefore be about that one change.
            conf.WriteUser("bob", "secret");
            const QString keyPath = Protection::KeyFilePath();
            const QByteArray native = QFile::encodeName(keyPath);
            const B key = FileBytes(keyPath);
            if (change.startsWith('0')) {
                // The row's text is read as octal, so "0640" becomes the mode 0640 and appears in
                // the message in the same form.
                QCOMPARE(::chmod(native.constData(), mode_t(change.toInt(nullptr, 8))), 0);
            } else if (change == "short" || change == "long") {
                // One byte under and one byte over the 32 a key must have.
                QVERIFY(WriteFileBytes(keyPath, change == "short" ? key.left(31) : key + 'x'));
            } else if (change == "link") {
                QVERIFY(QFile::rename(keyPath, keyPath + ".real"));
                QVERIFY(QFile::link(keyPath + ".real", keyPath));
            } else if (change == "folder") {
                QVERIFY(QFile::remove(keyPath));
                QVERIFY(QDir().mkdir(keyPath));
            } else if (change == "owner") {
                QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
            }
            message = QStringLiteral("密码密钥文件“%1”").arg(keyPath) + what;
        }
        const B before = FileBytes(FPath);
        try {
            // Another write with the spoiled key in place. It may neither fall back to storing the
            // plain text nor silently replace the key, which would make the passwords stored
            // earlier unreadable.
            conf.WriteUser("bob", "other");
            QFAIL("the password was stored");
        } catch (const EKeyFileError& e) {
            QCOMPARE(e.Message(), message);
        }
        QCOMPARE(FileBytes(FPath), before);
        qputenv("XDG_DATA_HOME", FHome.path().toLocal8Bit());
    }

    void ReadOnlyFile_data()
    {
        QTest::addColumn<int>("operation");
        QTest::newRow("WriteValue") << 0;
        QTest::newRow("WriteRoom") << 1;
        QTest::newRow("WriteUser") << 2;
    }
    void ReadOnlyFile()
    {
        QFETCH(int, operation);
        TConf conf(FPath);
        // Only the file loses its write permission. The folder still takes new files, so a write
        // that replaced the file without looking at its permissions would succeed here.
        QVERIFY(
            QFile::setPermissions(FPath, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const B before = FileBytes(FPath);
        try {
            if (operation == 0)
                conf.WriteValue(TConf::SystemSection, TConf::TrayKey, "1");
            else if (operation == 1)
                conf.WriteRoom("r", "http://r.example/");
            else
                conf.WriteUser(Guest, "pw");
            QFAIL("the write was not refused");
        } catch (const EIniFileException& e) {
            QCOMPARE(e.Message(), "Unable to write to " + FPath);
        }
        // Deleting is quieter than writing: on a read-only file it throws nothing and leaves every
        // byte in place.
        conf.DeleteRoom(conf.GetRooms().first());
        QCOMPARE(FileBytes(FPath), before);
    }

    // A writer killed in the middle of a write leaves the file whole: the old version or the
    // new one, never a mix or a cut. The kill lands at a different point of a round each time.
    // In a folder that takes no new files, the file is rewritten in place: what every reader
    // of the program sees is still one whole round, and the next write leaves it clean.
    void KilledWriterLeavesWholeFile_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<bool>("confined");
        for (bool confined : {false, true}) {
            // Seven points of a round in each of two kinds of folder, 14 rows in all.
            for (double fraction : {0.0, 0.15, 0.3, 0.45, 0.6, 0.75, 0.9})
                QTest::addRow("%s, %.2f into a round",
                              confined ? "folder taking no new files" : "own folder", fraction)
                    << fraction << confined;
        }
    }
    void KilledWriterLeavesWholeFile()
    {
        QFETCH(double, fraction);
        QFETCH(bool, confined);
        constexpr int rounds = 3;
        // The file exists and is empty, so the constructor in the child adds no default content
        // and the result can be compared with ChurnFile alone.
        QVERIFY(WriteFileBytes(FPath, B()));
        if (confined)
            LockFolder();
        if (QTest::currentTestFailed())
            return;
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    QStringList{"--churn", FPath} +
                        (confined ? QStringList{Confined} : QStringList{}));
        QVERIFY(child.waitForStarted());
        QElapsedTimer clock;
        // Despite its name it ends up as the time from the first report to the last, here two
        // rounds. Divided by rounds - 1 it gives the mean length of a round, and by 1000 it turns
        // from nanoseconds into microseconds. If two rounds took 40 ms, a fraction of 0.45 waits
        // 9000 microseconds before the kill.
        qint64 firstDone = 0;
        for (int seen = 0; seen < rounds;) {
            QVERIFY2(child.waitForReadyRead(60000), "the writer made no progress");
            while (child.canReadLine() && seen < rounds) {
                child.readLine();
                // The clock starts at the first report, so the time the child needs to start up
                // does not stretch the measured round.
                if (++seen == 1)
                    clock.start();
                else
                    firstDone = clock.nsecsElapsed();
            }
        }
        // Not a timed check: only spreads the kill over the writer's round.
        QThread::usleep(static_cast<unsigned long>(fraction * firstDone / (rounds - 1) / 1000));
        child.kill();
        QVERIFY(child.waitForFinished());
        // Shows that the kill ended the child; a writer that had stopped by itself with an error
        // would make the rest of the test meaningless.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        const B raw = FileBytes(FPath);
        // After an interrupted rewrite in place, the raw file may still hold the journal. Resolve
        // turns the raw bytes into the content that readers of the program get.
        const B bytes = SafeFile::Resolve(raw);
        const qsizetype colon = bytes.indexOf(':');
        QVERIFY(bytes.startsWith("[big]\r\npad=") && colon > 0);
        bool ok = false;
        // "[big]" with its line end takes 7 bytes and "pad=" another 4, so the round number begins
        // at byte 11 and runs up to the colon.
        const qint64 n = bytes.mid(11, colon - 11).toLongLong(&ok);
        QVERIFY(ok);
        // Rounds 0, 1 and 2 were reported as finished, so an older round than 2 would mean that a
        // completed write was lost.
        QVERIFY(n >= rounds - 1);
        QVERIFY(bytes == ChurnFile(n));
        // Where new files can be made, the content on disk is whole as it stands and needs no
        // resolving.
        if (!confined)
            QVERIFY(raw == bytes);
        TConf conf(FPath);
        QCOMPARE(conf.GetKeys("big"), QByteArrayList{PadKey});

        // The killed writer's lock does not stop the next one, which leaves a clean file.
        WriteAsChild({"big", "after", "1"}, confined);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(conf.GetKeys("big"), (QByteArrayList{PadKey, "after"}));
        // Compares the raw bytes, not the resolved ones: after a completed write no trace of the
        // interrupted one may be left.
        QVERIFY(FileBytes(FPath) == ChurnFile(n) + "after=1\r\n");
    }

    // A site's address may hold any text, the old bookkeeping's included: it is content, the
    // lists stay whole, and the next write keeps every account and room.
    void BookkeepingTextInAValueIsContent_data()
    {
        QTest::addColumn<B>("address");
        QTest::addColumn<bool>("confined");
        for (bool confined : {false, true}) {
            const char* where = confined ? "folder taking no new files" : "own folder";
            QTest::addRow("empty commit record, %s", where) << FakeCommit << confined;
            QTest::addRow("short commit record, %s", where) << FakeCommitShort << confined;
        }
    }
    void BookkeepingTextInAValueIsContent()
    {
        QFETCH(B, address);
        QFETCH(bool, confined);
        // Constructed before the folder is locked, since creating the default file needs a folder
        // that takes new files.
        TConf conf(FPath);
        if (confined)
            LockFolder();
        if (QTest::currentTestFailed())
            return;
        WriteAsChild({"website", "zz", QString::fromLatin1(address)}, confined);
        // Reads the lists while the odd-looking address is in the file. If it were taken for a
        // record of the writer, the entries around it would go missing.
        QCOMPARE(conf.GetUsers(), QByteArrayList{Guest});
        QCOMPARE(conf.GetRooms(), KeysOf(5, 8));
        QCOMPARE(conf.GetKeys(TConf::WebsiteSection), KeysOf(9, 21) + QByteArrayList{"zz"});
        QCOMPARE(conf.ReadValue(TConf::WebsiteSection, "zz"), address);
        // A second write has to read and carry over the content with the address in it.
        WriteAsChild({"system", "tray", "1"}, confined);
        // The expected file is the default one with a single line changed and one added at its
        // end, because the website section is the last.
        QList<B> lines = DefaultLines;
        lines[1] = "tray=1";
        lines.append("zz=" + address);
        QVERIFY(FileBytes(FPath) == lines.join("\r\n") + "\r\n");
    }

    // Writers killed again and again, at every point of their rewrites, with the old
    // bookkeeping's text in a value: what is read is always one whole round, the file never
    // grows beyond two rounds and the journal, and the next write leaves only chat.ini.
    void KilledWritersNeitherGrowNorLeaveFiles_data()
    {
        QTest::addColumn<bool>("confined");
        QTest::newRow("own folder") << false;
        QTest::newRow("folder taking no new files") << true;
    }
    void KilledWritersNeitherGrowNorLeaveFiles()
    {
        QFETCH(bool, confined);
        const B seed = "[website]\r\nu=" + FakeCommitShort + "\r\n";
        QVERIFY(WriteFileBytes(FPath, seed));
        if (confined)
            LockFolder();
        if (QTest::currentTestFailed())
            return;
        // The size of the file after an even, long round. VariedValue(0) has a round number of one
        // digit, and the 8 leaves room for longer ones.
        const qsizetype longest =
            seed.size() + B("[big]\r\npad=\r\n").size() + VariedValue(0).size() + 8;
        // Every new writer starts from what the killed one left. Remains that were not cleared
        // away would pile up over the 40 kills and break the size limit below.
        for (int kill = 0; kill < 40; ++kill) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        QStringList{"--varied", FPath} +
                            (confined ? QStringList{Confined} : QStringList{}));
            QVERIFY(child.waitForStarted());
            // Killed after a varying number of finished rounds, somewhere in the next one.
            for (int seen = 0; seen <= kill % 3;) {
                QVERIFY2(child.waitForReadyRead(60000), "the writer made no progress");
                while (child.canReadLine())
                    child.readLine(), ++seen;
            }
            // Spreads the kills over 0 to 4 ms in a fixed order that can be repeated: kill 0 waits
            // 0 microseconds, kill 1 waits 3919 and kill 2 waits 3838.
            QThread::usleep(static_cast<unsigned long>((kill * 7919) % 4000));
            child.kill();
            QVERIFY(child.waitForFinished());

            const B raw = FileBytes(FPath);
            // During a rewrite in place the old and the new content can both be in the file, so
            // twice the longest content plus the journal is the upper limit.
            QVERIFY2(raw.size() <= 2 * longest + SafeFile::JournalOverhead,
                     qPrintable(QStringLiteral("kill %1: %2 bytes").arg(kill).arg(raw.size())));
            const B bytes = SafeFile::Resolve(raw);
            QVERIFY2(bytes.startsWith(seed + "[big]\r\npad="), qPrintable(QString::number(kill)));
            // The 11 bytes of "[big]", its line end and "pad=" follow the seed, and the round
            // number starts after them.
            const qsizetype from = seed.size() + 11;
            bool ok = false;
            const qint64 n = bytes.mid(from, bytes.indexOf(':', from) - from).toLongLong(&ok);
            QVERIFY(ok);
            QVERIFY2(bytes == seed + "[big]\r\npad=" + VariedValue(n) + "\r\n",
                     qPrintable(QString::number(kill)));
        }
        WriteAsChild({"big", "after", "1"}, confined);
        if (QTest::currentTestFailed())
            return;
        const B raw = FileBytes(FPath);
        QVERIFY(raw.startsWith(seed + "[big]\r\npad=") && raw.endsWith("\r\nafter=1\r\n"));
        // The content written here has no zero byte, so one in the file would come from a journal.
        QVERIFY(!raw.contains('\0'));
        QCOMPARE(Leftovers(FDir->Path()), QStringList{});
    }

    // Two processes writing at once lose nothing, and two that need the password key for
    // the first time at once end up with one key.
    void ConcurrentWritersLoseNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("confined");
        QTest::newRow("rooms") << QStringLiteral("rooms") << 100 << false;
        QTest::newRow("users, first use of the key") << QStringLiteral("users") << 20 << false;
        QTest::newRow("rooms, folder taking no new files")
            << QStringLiteral("rooms") << 100 << true;
    }
    void ConcurrentWritersLoseNothing()
    {
        QFETCH(QString, kind);
        QFETCH(int, count);
        QFETCH(bool, confined);
        const bool users = kind == "users";
        QTemporaryDir home;
        // A home without a key, so that both children find none and have to agree on one. The
        // variable is set before they start, because they inherit it.
        if (users)
            qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
        // Writes the default file before the children start, so they compete over later writes and
        // not over creating the file.
        TConf conf(FPath);
        if (confined)
            LockFolder();
        if (QTest::currentTestFailed())
            return;
        QProcess a;
        QProcess b;
        for (auto [child, prefix] : {std::pair{&a, "a"}, std::pair{&b, "b"}})
            child->start(QCoreApplication::applicationFilePath(),
                         QStringList{"--keys", FPath, prefix, QString::number(count), kind} +
                             (confined ? QStringList{Confined} : QStringList{}));
        // Both must be running before the go is sent, or one could finish its work before the
        // other begins.
        QVERIFY(a.waitForStarted() && b.waitForStarted());
        // Both are released together, so their writes interleave.
        a.write("go\n");
        b.write("go\n");
        QVERIFY(a.waitForBytesWritten() && b.waitForBytesWritten());
        QVERIFY(a.waitForFinished(120000) && b.waitForFinished(120000));
        QCOMPARE(a.exitCode(), 0);
        QCOMPARE(b.exitCode(), 0);

        const QByteArrayList names = users ? conf.GetUsers() : conf.GetRooms();
        // 100 rooms from each child and the 3 default ones make 203; 20 users from each and the
        // default guest make 41.
        QCOMPARE(names.size(), (users ? 1 : 3) + 2 * count);
        for (int i = 0; i < count; ++i) {
            for (const B prefix : {"a", "b"}) {
                const B name = prefix + B::number(i);
                QVERIFY(names.contains(name));
                // Opens each password with the key now on disk. Had each child kept a key of its
                // own, the passwords of one of them would fail here.
                if (users)
                    QVERIFY(conf.ReadUser(name) == "pw-" + name);
                else
                    QCOMPARE(conf.ReadRoom(name), "http://" + prefix + ".example/");
            }
        }
        // Sections that neither child wrote to must also come through all the interleaved
        // rewrites.
        QCOMPARE(conf.GetKeys("website"), KeysOf(9, 21));
        QCOMPARE(conf.ReadValue("system", "tray"), B("0"));
        QVERIFY(!FileBytes(FPath).contains('\0')); // no journal left behind
        qputenv("XDG_DATA_HOME", FHome.path().toLocal8Bit());
    }
};

// One executable plays both parts. A job name followed by at least one more argument makes it a
// child writer; anything else goes to the test framework as its own options.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 2 && (args[1] == "--churn" || args[1] == "--varied" || args[1] == "--keys" ||
                            args[1] == "--one"))
        return RunChild(args);
    TestConf test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_conf.moc"
