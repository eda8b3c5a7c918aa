// What a chat.ini was saved as: code page 936, or UTF-8 or UTF-16 from an editor, and the
// message that tells the user how to convert it; the file itself is never touched.

#include "core/cp936.h"
#include "core/iniencoding.h"
#include "core/safefile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using B = QByteArray;
using IniEncoding::TEncoding;

namespace {

// A chat.ini of a Chinese user, as text.
const QString Sample = QStringLiteral("[system]\r\ntray=0\r\n[username]\r\n游客=258\r\n张三=1\r\n"
                                      "[room]\r\n(碧聊)想你是一种习惯=http://chat.example/\r\n"
                                      "[website]\r\n学聊=http://www.example/\r\n");

// Gives the code units in the byte order asked for, without a byte-order mark; rows that want one
// put it in front. 聊 (U+804A) becomes 80 4A big-endian and 4A 80 little-endian.
B Utf16(const QString& text, bool bigEndian)
{
    B out;
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        // The sum starts from a one-byte array because adding two plain chars would be integer
        // addition.
        out += bigEndian ? B(1, high) + low : B(1, low) + high;
    }
    return out;
}

} // namespace

class TestIniEncoding : public QObject {
    Q_OBJECT
private slots:
    void Guess_data()
    {
        QTest::addColumn<B>("bytes");
        QTest::addColumn<TEncoding>("encoding");
        QTest::newRow("code page 936") << Cp936::Encode(Sample) << TEncoding::Cp936;
        QTest::newRow("the default file's names")
            << Cp936::Encode(QStringLiteral("[room]\r\n(网聊)男人天下=http://a/\r\n"
                                            "(学聊)一见钟情=http://b/\r\n"))
            << TEncoding::Cp936;
        QTest::newRow("empty") << B() << TEncoding::Cp936;
        QTest::newRow("ASCII") << B("[room]\r\nr=http://r.example/\r\n") << TEncoding::Cp936;
        // The mark alone does not make the answer UTF-8: the rest is ASCII, whose bytes are the
        // same in code page 936.
        QTest::newRow("ASCII with a UTF-8 mark")
            << B("\xEF\xBB\xBF[room]\r\nr=http://r.example/\r\n") << TEncoding::Cp936;
        QTest::newRow("UTF-8") << Sample.toUtf8() << TEncoding::Utf8;
        QTest::newRow("UTF-8 with a mark") << "\xEF\xBB\xBF" + Sample.toUtf8() << TEncoding::Utf8;
        // 客 is E5 AE A2 in UTF-8. As code page 936, E5 AE makes a pair, but A2 is left before "=",
        // which is no trail byte.
        QTest::newRow("UTF-8, one short name")
            << QStringLiteral("[username]\r\n客=1\r\n").toUtf8() << TEncoding::Utf8;
        // The six bytes E5 BC A0 E4 B8 89 do fall into three double-byte pairs, but A0 E4 and B8
        // 89 lie outside GB2312, where both bytes are at least 0xA1.
        QTest::newRow("UTF-8, two-character name")
            << QStringLiteral("[username]\r\n张三=1\r\n").toUtf8() << TEncoding::Utf8;
        // Valid UTF-8 that reads as plain GB2312 too ("é" is "茅"): it may well be meant so.
        QTest::newRow("could be either")
            << QStringLiteral("[username]\r\nJosé=1\r\n").toUtf8() << TEncoding::Cp936;
        // Code page 936 names that happen to be valid UTF-8 hold only GB2312 characters.
        QTest::newRow("GB2312 that is valid UTF-8")
            << B("[username]\r\n\xC3\xA9\xC2\xB7=1\r\n") << TEncoding::Cp936;
        // E5 opens a three-byte sequence, which "=" breaks off after two bytes, so this is not
        // valid UTF-8.
        QTest::newRow("broken UTF-8") << B("[username]\r\n\xE5\xAE=1\r\n") << TEncoding::Cp936;
        QTest::newRow("overlong UTF-8") << B("[s]\r\n\xC0\xAF=1\r\n") << TEncoding::Cp936;
        QTest::newRow("UTF-16 LE with mark")
            << "\xFF\xFE" + Utf16(Sample, false) << TEncoding::Utf16;
        QTest::newRow("UTF-16 BE with mark")
            << "\xFE\xFF" + Utf16(Sample, true) << TEncoding::Utf16;
        // With no mark, only the pattern of the bytes is left to go by: "[" is 5B 00 here and 00
        // 5B in the big-endian row.
        QTest::newRow("UTF-16 LE without mark") << Utf16(Sample, false) << TEncoding::Utf16;
        QTest::newRow("UTF-16 BE without mark") << Utf16(Sample, true) << TEncoding::Utf16;
        // QByteArrayLiteral takes the length from the literal, while B(...) on a plain string
        // would stop at the NUL. A single NUL must not turn the answer into UTF-16.
        QTest::newRow("a stray NUL") << QByteArrayLiteral("[s]\r\nk=a\0b\r\n") << TEncoding::Cp936;
    }
    void Guess()
    {
        QFETCH(B, bytes);
        QFETCH(TEncoding, encoding);
        QCOMPARE(IniEncoding::Guess(bytes), encoding);
    }

    void WarningNamesFileAndFix()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("chat.ini");
        // No file exists at this point, and a missing file gives an empty warning.
        QCOMPARE(IniEncoding::Warning(path), QString());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Sample.toUtf8());
        file.close();
        const QString warning = IniEncoding::Warning(path);
        QVERIFY(warning.startsWith(QStringLiteral("配置文件“%1”是用 UTF-8 编码保存的").arg(path)));
        QVERIFY(warning.contains(QStringLiteral("iconv -f UTF-8 -t GBK")));
        // Compares the end of the message to the last character, the four trailing spaces
        // included.
        QVERIFY(warning.endsWith(QStringLiteral("在它改存为 GBK 编码之前，本程序不会改动这个文件，"
                                                "设置中的更改也不会保存。    ")));
        // Reads the file again after the warning was made, to prove that asking for it changed no
        // byte.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), Sample.toUtf8());
    }

    // The command the warning gives, run as the user runs it in the file's folder, leaves
    // the file in code page 936 with nothing lost, whatever form of UTF-8 or UTF-16 it was.
    void SuggestedCommandConverts_data()
    {
        QTest::addColumn<B>("bytes");
        QTest::addColumn<QString>("text");
        // Ends with "！" (U+FF01) and no line break: little-endian, its last byte is 0xFF.
        const QString bang = Sample + QStringLiteral("[setting]\r\nx=好！");
        QTest::newRow("UTF-8") << Sample.toUtf8() << Sample;
        QTest::newRow("UTF-8 with a mark") << "\xEF\xBB\xBF" + Sample.toUtf8() << Sample;
        QTest::newRow("UTF-16 LE with mark") << "\xFF\xFE" + Utf16(Sample, false) << Sample;
        QTest::newRow("UTF-16 BE with mark") << "\xFE\xFF" + Utf16(Sample, true) << Sample;
        QTest::newRow("UTF-16 LE without mark") << Utf16(Sample, false) << Sample;
        QTest::newRow("UTF-16 BE without mark") << Utf16(Sample, true) << Sample;
        // "！" is 01 FF in little-endian order and FF 01 in big-endian order, so these two rows end
        // in bytes that look like part of a mark.
        QTest::newRow("UTF-16 LE without mark, last byte 0xFF") << Utf16(bang, false) << bang;
        QTest::newRow("UTF-16 BE without mark, ending in 0xFF 0x01") << Utf16(bang, true) << bang;
    }
    void SuggestedCommandConverts()
    {
        QFETCH(B, bytes);
        QFETCH(QString, text);
        if (QStandardPaths::findExecutable(QStringLiteral("iconv")).isEmpty())
            QSKIP("no iconv here");
        QTemporaryDir dir;
        const QString path = dir.filePath("chat.ini");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const QString warning = IniEncoding::Warning(path);
        // Picks the command out of the message by looking for lines with "iconv " in them. There
        // must be exactly one, or first() below might not be the line the user is meant to run.
        const QStringList commands = warning.split(u'\n').filter(QStringLiteral("iconv "));
        QCOMPARE(commands.size(), 1);
        QProcess shell;
        shell.setWorkingDirectory(dir.path());
        // The whole line goes to the shell as one argument, so operators and quotes in it work as
        // they would when typed.
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), commands.first()});
        QVERIFY(shell.waitForFinished(30000));
        // The exit code means something only after a normal exit, so the status is tested first.
        // On failure the command and its output are shown.
        QVERIFY2(shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0,
                 qPrintable(commands.first() + u'\n' + QString::fromLocal8Bit(shell.readAll())));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The expected text carries no byte-order mark, so a mark that survived the conversion
        // fails here, as does a character that was lost.
        QCOMPARE(file.readAll(), Cp936::Encode(text));
        // The command may leave no helper file behind in the user's folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"chat.ini"});
    }

    // A reader is given the whole file, down to a last byte of 0xFF, which a UTF-16 file
    // may end with.
    void WholeFileRead_data()
    {
        QTest::addColumn<B>("bytes");
        QTest::newRow("UTF-16 LE ending in U+FF01")
            << Utf16(Sample + QStringLiteral("[setting]\r\nx=好！"), false);
        QTest::newRow("UTF-16 LE ending in U+FFFD")
            << Utf16(QStringLiteral("[s]\r\nk=\uFFFD"), false);
        QTest::newRow("UTF-16 BE ending in U+00FF")
            << Utf16(QStringLiteral("[s]\r\nk=\u00FF"), true);
    }
    void WholeFileRead()
    {
        QFETCH(B, bytes);
        // Guards the table itself: a row that does not end in 0xFF would pass without testing the
        // case.
        QVERIFY(bytes.endsWith('\xFF'));
        QTemporaryDir dir;
        const QString path = dir.filePath("chat.ini");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const SafeFile::TContent content = SafeFile::Read(path);
        QVERIFY(content.Readable);
        QCOMPARE(content.Bytes, bytes);
        QCOMPARE(IniEncoding::Guess(content.Bytes), TEncoding::Utf16);
        // The warning made from the path alone must equal the one made from the full bytes, which
        // shows that the path form also sees the whole file.
        QCOMPARE(IniEncoding::Warning(path), IniEncoding::Warning(path, bytes));
    }
};

// The slots that start a QProcess run under a QCoreApplication; no GUI is needed.
QTEST_GUILESS_MAIN(TestIniEncoding)
#include "tst_iniencoding.moc"
