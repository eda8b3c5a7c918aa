/*
 * Checks how entries of INI text are read, listed, written and deleted as raw bytes, and then the
 * same operations carried through to a file on disk. The earlier tests drive TIniText, which works
 * in memory and hands its result back through Bytes(). The later ones drive TIniFile, which is
 * given a path and reports a refused write by an exception. Many slots come as a table and a body
 * that runs once per row. The file tests make a fresh folder on each run, so nothing carries over
 * between rows, and some are skipped depending on whether the superuser runs them.
 */
#include "core/errors.h"
#include "core/inifile.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using B = QByteArray;

class TestIniFile : public QObject {
    Q_OBJECT
private slots:
    // An absent key and a key with an empty value both read as empty bytes, so the rows that
    // expect B() cover both cases without telling them apart.
    void ReadString_data()
    {
        QTest::addColumn<B>("text");
        QTest::addColumn<B>("section");
        QTest::addColumn<B>("key");
        QTest::addColumn<B>("value");
        const B basic = "[system]\r\ntray=1\r\n[room]\r\nA=http://a.example/\r\n";
        QTest::newRow("plain") << basic << B("room") << B("A") << B("http://a.example/");
        QTest::newRow("other section") << basic << B("system") << B("tray") << B("1");
        QTest::newRow("missing key") << basic << B("room") << B("B") << B();
        QTest::newRow("missing section") << basic << B("website") << B("A") << B();
        QTest::newRow("key of another section") << basic << B("system") << B("A") << B();
        QTest::newRow("empty text") << B() << B("room") << B("A") << B();
        // Spaces and tabs are dropped at both ends of the value, while the blank between "v" and
        // "w" stays.
        QTest::newRow("blanks around value")
            << B("[s]\r\nk = \t v w \t\r\n") << B("s") << B("k") << B("v w");
        QTest::newRow("blanks around names")
            << B(" [ s ] \r\n  k  =v\r\n") << B("s") << B("k") << B("v");
        QTest::newRow("blanks in asked names")
            << B("[s]\r\nk=v\r\n") << B(" s ") << B("\tk ") << B("v");
        QTest::newRow("section case")
            << B("[SyStEm]\r\ntray=1\r\n") << B("system") << B("tray") << B("1");
        QTest::newRow("key case") << B("[s]\r\nTRAY=1\r\n") << B("S") << B("tray") << B("1");
        QTest::newRow("value with =") << B("[s]\r\nk=a=b\r\n") << B("s") << B("k") << B("a=b");
        // An empty value ends at its own line break; the read must not run on into k2.
        QTest::newRow("empty value") << B("[s]\r\nk=\r\nk2=x\r\n") << B("s") << B("k") << B();
        QTest::newRow("text after ]") << B("[s] ; note\r\nk=v\r\n") << B("s") << B("k") << B("v");
        QTest::newRow("entry before any section") << B("k=v\r\n[s]\r\n") << B("s") << B("k") << B();
        // A line without "=" is no entry, so the bare "k" does not hide the real one below it.
        QTest::newRow("line without =") << B("[s]\r\nk\r\nk=v\r\n") << B("s") << B("k") << B("v");
        // Without a closing bracket the first line opens no section, which leaves k=v outside any
        // section and out of reach.
        QTest::newRow("no closing bracket") << B("[s\r\nk=v\r\n") << B("s") << B("k") << B();
        QTest::newRow("LF lines") << B("[a]\nk=1\n[s]\nk=2\n") << B("s") << B("k") << B("2");
        QTest::newRow("CR lines") << B("[a]\rk=1\r[s]\rk=2\r") << B("s") << B("k") << B("2");
        // CR LF, CR and LF may be mixed in one text, and the last line needs no break at all.
        QTest::newRow("mixed lines") << B("[a]\r\nk=1\r[s]\nk=2") << B("s") << B("k") << B("2");
        QTest::newRow("CR LF is one break")
            << B("[s]\r\n\r\nk=v\r\n") << B("s") << B("k") << B("v");
        QTest::newRow("byte-order mark")
            << B("\xEF\xBB\xBF[s]\r\nk=v\r\n") << B("s") << B("k") << B("v");
        QTest::newRow("NUL in value") << QByteArrayLiteral("[s]\r\nk=a\0b\r\n") << B("s") << B("k")
                                      << QByteArrayLiteral("a\0b");
        // A line of NUL bytes is passed over like any other line that is no entry; it does not end
        // the text.
        QTest::newRow("NUL line before")
            << QByteArrayLiteral("\0\0\r\n[s]\r\nk=v") << B("s") << B("k") << B("v");
        QTest::newRow("lone lead byte at end")
            << B("[s]\r\nk=v\x81") << B("s") << B("k") << B("v\x81");
        // CR cannot be a trail byte, so 0x81 stays alone and the line still ends there. With no
        // closing bracket, the section does not exist.
        QTest::newRow("lone lead byte in section")
            << B("[s\x81\r\nk=v\r\n") << B("s\x81") << B("k") << B();
        QTest::newRow("first section wins")
            << B("[s]\r\nk=1\r\n[S]\r\nk=2\r\nj=3\r\n") << B("s") << B("k") << B("1");
        // [S] is the same name as [s], and only the first of the two is read; their entries are
        // not merged, so j is not found.
        QTest::newRow("later duplicate section ignored")
            << B("[s]\r\nk=1\r\n[S]\r\nj=3\r\n") << B("s") << B("j") << B();
        QTest::newRow("first key wins") << B("[s]\r\nk=1\r\nK=2\r\n") << B("s") << B("k") << B("1");
        // Double-byte names: the trail byte is never folded or taken for a delimiter.
        QTest::newRow("trail byte ] in section")
            << B("[\x81]]\r\nk=v\r\n") << B("\x81]") << B("k") << B("v");
        // 81 5D is one character, so the section name ends at the last bracket and is made up of
        // 81 5D and "x".
        QTest::newRow("trail byte ] then text")
            << B("[\x81]x]\r\nk=v\r\n") << B("\x81]x") << B("k") << B("v");
        // 0x41 and 0x61 are "A" and "a" only when they stand alone. Behind 0x81 they make two
        // different characters, so folding the case byte by byte would confuse two names.
        QTest::newRow("trail A is not a")
            << B("[s]\r\n\x81\x41=up\r\n") << B("s") << B("\x81\x61") << B();
        QTest::newRow("trail a is not A")
            << B("[s]\r\n\x81\x61=low\r\n") << B("s") << B("\x81\x41") << B();
        // The lower-case trail byte comes first on purpose: a lookup that folded it would return
        // "low".
        QTest::newRow("trail A exact")
            << B("[s]\r\n\x81\x61=low\r\n\x81\x41=up\r\n") << B("s") << B("\x81\x41") << B("up");
        QTest::newRow("trail Z in section")
            << B("[\x81Z]\r\nk=v\r\n") << B("\x81z") << B("k") << B();
        // The single letters on both sides of the pair are folded while C1 C4 is compared as it
        // is.
        QTest::newRow("letters around double-byte fold")
            << B("[s]\r\nA\xC1\xC4Z=v\r\n") << B("s") << B("a\xC1\xC4z") << B("v");
        QTest::newRow("GBK key") << B("[username]\r\n\xD3\xCE\xBF\xCD=258\r\n") << B("username")
                                 << B("\xD3\xCE\xBF\xCD") << B("258");
    }
    void ReadString()
    {
        QFETCH(B, text);
        QFETCH(B, section);
        QFETCH(B, key);
        QFETCH(B, value);
        QCOMPARE(TIniText(text).ReadString(section, key), value);
    }

    // A read gives at most 2047 bytes of a value: 2047 come back whole, and of 2048 the last one
    // is lost.
    void LongValueIsCut_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("read");
        QTest::newRow("3000") << 3000 << 2047;
        QTest::newRow("2048") << 2048 << 2047;
        QTest::newRow("2047") << 2047 << 2047;
        QTest::newRow("10 MB line") << 10 * 1024 * 1024 << 2047;
    }
    void LongValueIsCut()
    {
        QFETCH(int, length);
        QFETCH(int, read);
        B value(length, 'x');
        // Every seventh byte is changed (a at 0, h at 7, o at 14, v at 21, c at 28), so a slice of
        // the right length taken from the wrong place does not compare equal.
        for (int i = 0; i < length; i += 7)
            value[i] = char('a' + i % 26);
        TIniText text("[s]\r\nk=" + value + "\r\nnext=1\r\n");
        QCOMPARE(text.ReadString("s", "k"), value.left(read));
        // The cut affects only what is returned. The scan must still go to the end of the long
        // line, or this next entry would be missed.
        QCOMPARE(text.ReadString("s", "next"), B("1"));
    }

    void ReadSection_data()
    {
        QTest::addColumn<B>("text");
        QTest::addColumn<B>("section");
        QTest::addColumn<QByteArrayList>("keys");
        // Keys come in the order of the file, not sorted, and the list stops at the next section.
        QTest::newRow("file order") << B("[s]\r\nb=1\r\na=2\r\nc=3\r\n[t]\r\nd=4\r\n") << B("s")
                                    << QByteArrayList{"b", "a", "c"};
        QTest::newRow("last section")
            << B("[s]\r\nb=1\r\n[t]\r\nd=4") << B("T") << QByteArrayList{"d"};
        // "; note" is left out because it has no "=", not because of the semicolon. A key with an
        // empty value, like y, is listed.
        QTest::newRow("names trimmed, others skipped")
            << B("[s]\r\n  x =1\r\n; note\r\n\r\ny=\r\n") << B("s") << QByteArrayList{"x", "y"};
        // K is the same key as k, so it is not listed again, and the spelling met first is the one
        // returned.
        QTest::newRow("duplicate keys once")
            << B("[s]\r\nk=1\r\nj=2\r\nK=3\r\n") << B("s") << QByteArrayList{"k", "j"};
        QTest::newRow("duplicate section ignored")
            << B("[s]\r\nk=1\r\n[s]\r\nj=2\r\n") << B("s") << QByteArrayList{"k"};
        QTest::newRow("empty section") << B("[s]\r\n[t]\r\nk=1\r\n") << B("s") << QByteArrayList{};
        QTest::newRow("missing section") << B("[t]\r\nk=1\r\n") << B("s") << QByteArrayList{};
        QTest::newRow("double-byte keys not merged")
            << B("[s]\r\n\x81\x41=1\r\n\x81\x61=2\r\n") << B("s")
            << QByteArrayList{"\x81\x41", "\x81\x61"};
    }
    void ReadSection()
    {
        QFETCH(B, text);
        QFETCH(B, section);
        QFETCH(QByteArrayList, keys);
        QCOMPARE(TIniText(text).ReadSection(section), keys);
    }

    // The key list fits a 16384-byte buffer: each key takes its length plus one, and one
    // byte ends the list.
    void KeyListBudget_data()
    {
        QTest::addColumn<QList<int>>("lengths");
        QTest::addColumn<QList<int>>("listed");
        // 1023 keys of 15 bytes take 16368 bytes, leaving 16 for the rest of the list.
        QList<int> full(1023, 15);
        // The last key takes 14 + 1 bytes and the end of the list one more: 16368 + 15 + 1 =
        // 16384.
        QTest::newRow("exact fit") << (full + QList<int>{14}) << (full + QList<int>{14});
        // Here the last key would need 15 + 1 + 1 = 17 bytes where 16 are left, so it is cut to 14
        // rather than dropped.
        QTest::newRow("one byte over: cut") << (full + QList<int>{15}) << (full + QList<int>{14});
        QTest::newRow("long key cut, rest dropped")
            << (full + QList<int>{500, 3}) << (full + QList<int>{14});
        // After the key of 14 only the byte that ends the list is left, so the next key vanishes
        // instead of appearing as an empty name.
        QTest::newRow("no room left") << (full + QList<int>{14, 1}) << (full + QList<int>{14});
        // A single key may fill the buffer but for its own extra byte and the one that ends the
        // list: 16384 - 2 = 16382.
        QTest::newRow("one single key too long") << QList<int>{20000} << QList<int>{16382};
    }
    void KeyListBudget()
    {
        QFETCH(QList<int>, lengths);
        QFETCH(QList<int>, listed);
        B text = "[s]\r\n";
        QByteArrayList names;
        for (qsizetype i = 0; i < lengths.size(); ++i) {
            // The index at the end of each name keeps the names distinct, since equal keys would
            // be listed once. A width smaller than the number does not shorten it: the 3 at index
            // 1024 gives the name "1024", which has to be dropped in any case.
            B name = B::number(i).rightJustified(lengths[i], 'k');
            names.append(name);
            text += name + "=v\r\n";
        }
        QByteArrayList expected;
        // `listed` may be shorter than `lengths`; the keys beyond it are expected to be missing
        // from the result.
        for (qsizetype i = 0; i < listed.size(); ++i)
            expected.append(names[i].left(listed[i]));
        QCOMPARE(TIniText(text).ReadSection("s"), expected);
    }

    void WriteString_data()
    {
        QTest::addColumn<B>("before");
        QTest::addColumn<B>("section");
        QTest::addColumn<B>("key");
        QTest::addColumn<B>("value");
        QTest::addColumn<B>("after");
        QTest::newRow("replace in place") << B("[s]\r\na=1\r\nk=old\r\nb=2\r\n") << B("s") << B("k")
                                          << B("new") << B("[s]\r\na=1\r\nk=new\r\nb=2\r\n");
        // Only what follows "=" is replaced, blanks included: "Tray = 0 " becomes "Tray =1". The
        // spelling of the key, the blank before "=" and the LF stay.
        QTest::newRow("replace keeps the line's key and ending")
            << B("[s]\nTray = 0 \nx=1\r") << B("S") << B("tray") << B("1")
            << B("[s]\nTray =1\nx=1\r");
        // The first duplicate has to change because it is the one a read returns.
        QTest::newRow("replace first duplicate") << B("[s]\r\nk=1\r\nk=2\r\n") << B("s") << B("k")
                                                 << B("3") << B("[s]\r\nk=3\r\nk=2\r\n");
        // The new line goes right behind a=1, ahead of the blank line and the note, not at the
        // very end of the section.
        QTest::newRow("new key after last entry")
            << B("[s]\r\na=1\r\n\r\n; c\r\n[t]\r\nb=2\r\n") << B("s") << B("k") << B("v")
            << B("[s]\r\na=1\r\nk=v\r\n\r\n; c\r\n[t]\r\nb=2\r\n");
        QTest::newRow("new key in empty section") << B("[s]\r\n[t]\r\nb=2\r\n") << B("s") << B("k")
                                                  << B("v") << B("[s]\r\nk=v\r\n[t]\r\nb=2\r\n");
        // The unended line first gets a CR LF; otherwise the new entry would be joined to the
        // value of a.
        QTest::newRow("new key, last line unended")
            << B("[s]\r\na=1") << B("s") << B("k") << B("v") << B("[s]\r\na=1\r\nk=v\r\n");
        // An added line ends in CR LF even among LF lines, and the old endings are left alone.
        QTest::newRow("new key after LF line")
            << B("[s]\na=1\n[t]\n") << B("s") << B("k") << B("v") << B("[s]\na=1\nk=v\r\n[t]\n");
        QTest::newRow("new key after CR line")
            << B("[s]\ra=1\r[t]\r") << B("s") << B("k") << B("v") << B("[s]\ra=1\rk=v\r\n[t]\r");
        QTest::newRow("new section at end") << B("[s]\r\na=1\r\n") << B("website") << B("k")
                                            << B("v") << B("[s]\r\na=1\r\n[website]\r\nk=v\r\n");
        QTest::newRow("new section, last line unended")
            << B("[s]\r\na=1") << B("t") << B("k") << B("v") << B("[s]\r\na=1\r\n[t]\r\nk=v\r\n");
        QTest::newRow("empty text") << B() << B("s") << B("k") << B("v") << B("[s]\r\nk=v\r\n");
        // b exists only in the second [s], which reads ignore, so it counts as new and is added to
        // the first one.
        QTest::newRow("into first of duplicate sections")
            << B("[s]\r\na=1\r\n[s]\r\nb=2\r\n") << B("s") << B("b") << B("3")
            << B("[s]\r\na=1\r\nb=3\r\n[s]\r\nb=2\r\n");
        // Writing an empty value keeps the key with nothing behind "="; removing the line is the
        // work of DeleteKey.
        QTest::newRow("empty value")
            << B("[s]\r\nk=1\r\n") << B("s") << B("k") << B() << B("[s]\r\nk=\r\n");
        QTest::newRow("trail byte A is a new key")
            << B("[s]\r\n\x81\x41=1\r\n") << B("s") << B("\x81\x61") << B("2")
            << B("[s]\r\n\x81\x41=1\r\n\x81\x61=2\r\n");
        QTest::newRow("section with trail byte ]")
            << B("[\x81]]\r\nk=1\r\n") << B("\x81]") << B("k") << B("2") << B("[\x81]]\r\nk=2\r\n");
        QTest::newRow("byte-order mark kept") << B("\xEF\xBB\xBF[s]\r\nk=1\r\n") << B("s") << B("k")
                                              << B("2") << B("\xEF\xBB\xBF[s]\r\nk=2\r\n");
        // A NUL already in the text is carried along, although a new value containing one is
        // refused.
        QTest::newRow("NUL bytes kept")
            << QByteArrayLiteral("[s]\r\nj=\0\r\nk=1\r\n") << B("s") << B("k") << B("2")
            << QByteArrayLiteral("[s]\r\nj=\0\r\nk=2\r\n");
    }
    void WriteString()
    {
        QFETCH(B, before);
        QFETCH(B, section);
        QFETCH(B, key);
        QFETCH(B, value);
        QFETCH(B, after);
        TIniText text(before);
        QVERIFY(text.WriteString(section, key, value));
        // The whole text is compared, so a change to any byte outside the entry fails too.
        QCOMPARE(text.Bytes(), after);
        QCOMPARE(text.ReadString(section, key), value);
    }

    // Names and values that would not read back as written are refused, and nothing changes.
    void RefusedWrite_data()
    {
        QTest::addColumn<B>("section");
        QTest::addColumn<B>("key");
        QTest::addColumn<B>("value");
        // Written as it is, this value would start a new line that reads as the section [t].
        QTest::newRow("LF in value") << B("s") << B("k") << B("a\n[t]");
        QTest::newRow("CR in value") << B("s") << B("k") << B("a\rb");
        QTest::newRow("LF in key") << B("s") << B("k\nx") << B("v");
        // The name would end at its first "=", and the entry would read back as "a" with the value
        // "b=v".
        QTest::newRow("= in key") << B("s") << B("a=b") << B("v");
        // The line would be "[x]=v", which reads as a section header because text after the
        // bracket is ignored.
        QTest::newRow("key reads as section") << B("s") << B("[x]") << B("v");
        QTest::newRow("] in section") << B("a]b") << B("k") << B("v");
        QTest::newRow("CR in section") << B("a\rb") << B("k") << B("v");
        // The bracket written behind the name would become the trail byte of 0x81, and the header
        // would have no end.
        QTest::newRow("section ends in lead byte") << B("s\x81") << B("k") << B("v");
        QTest::newRow("NUL in key") << B("s") << QByteArrayLiteral("a\0b") << B("v");
        QTest::newRow("NUL in value") << B("s") << B("k") << QByteArrayLiteral("a\0b");
        QTest::newRow("NUL in section") << QByteArrayLiteral("s\0") << B("k") << B("v");
    }
    void RefusedWrite()
    {
        QFETCH(B, section);
        QFETCH(B, key);
        QFETCH(B, value);
        // k is already there, so a refused value that got through would show as a changed line.
        const B before = "[s]\r\nk=1\r\n";
        TIniText text(before);
        QVERIFY(!text.WriteString(section, key, value));
        QCOMPARE(text.Bytes(), before);
    }

    void DeleteKey_data()
    {
        QTest::addColumn<B>("before");
        QTest::addColumn<B>("section");
        QTest::addColumn<B>("key");
        QTest::addColumn<B>("after");
        // The line goes together with its own LF, while the CR LF before it and the CR after it
        // stay as they were.
        QTest::newRow("removes the line")
            << B("[s]\r\na=1\r\nk=2\nb=3\r") << B("S") << B("K") << B("[s]\r\na=1\r\nb=3\r");
        QTest::newRow("last line unended")
            << B("[s]\r\na=1\r\nk=2") << B("s") << B("k") << B("[s]\r\na=1\r\n");
        QTest::newRow("section line stays")
            << B("[s]\r\nk=2\r\n[t]\r\n") << B("s") << B("k") << B("[s]\r\n[t]\r\n");
        // If only the first k went, the second would come to light at the next read and the key
        // would seem to have survived.
        QTest::newRow("every duplicate goes")
            << B("[s]\r\nk=1\r\nj=0\r\nK=2\r\n") << B("s") << B("k") << B("[s]\r\nj=0\r\n");
        QTest::newRow("absent key")
            << B("[s]\r\nk=1\r\n") << B("s") << B("x") << B("[s]\r\nk=1\r\n");
        QTest::newRow("absent section")
            << B("[s]\r\nk=1\r\n") << B("t") << B("k") << B("[s]\r\nk=1\r\n");
        QTest::newRow("other section untouched")
            << B("[t]\r\nk=1\r\n[s]\r\nk=2\r\n") << B("s") << B("k") << B("[t]\r\nk=1\r\n[s]\r\n");
        QTest::newRow("trail byte not folded") << B("[s]\r\n\x81\x41=1\r\n\x81\x61=2\r\n") << B("s")
                                               << B("\x81\x61") << B("[s]\r\n\x81\x41=1\r\n");
    }
    void DeleteKey()
    {
        QFETCH(B, before);
        QFETCH(B, section);
        QFETCH(B, key);
        QFETCH(B, after);
        TIniText text(before);
        // The return value tells whether anything was removed, so it is derived from the row: true
        // exactly when the text before and after differ.
        QCOMPARE(text.DeleteKey(section, key), before != after);
        QCOMPARE(text.Bytes(), after);
        QCOMPARE(text.ReadString(section, key), B());
    }

    // Whatever the text holds, a write reads back, other entries keep their values and a
    // delete leaves the key absent.
    void GarbageText_data()
    {
        QTest::addColumn<B>("text");
        // The fixed seed gives the same texts in every run, so a failing row can be repeated by
        // its name.
        QRandomGenerator random(936);
        // The alphabet is made of delimiters, line breaks, NUL, lead and trail bytes and the
        // letters of the names asked for, so that random texts often hold half-formed sections and
        // entries.
        const B alphabet = QByteArrayLiteral("[]=; \t\r\n\0\x81\x41\x5D\xFEskK\xEF\xBB\xBF");
        for (int row = 0; row < 40; ++row) {
            B text;
            const int size = random.bounded(400);
            // About one byte in four can have any value at all; the others come from the alphabet.
            for (int i = 0; i < size; ++i)
                text += random.bounded(4) == 0 ? char(random.bounded(256))
                                               : alphabet[random.bounded(alphabet.size())];
            QTest::addRow("random %d", row) << text;
        }
        // 0x81 is both a lead and a trail byte, so this is one line of 5242880 double-byte
        // characters.
        QTest::newRow("10 MB without a break") << B(10 * 1024 * 1024, '\x81');
        QTest::newRow("only a lead byte") << B("\x81");
        QTest::newRow("only a byte-order mark") << B("\xEF\xBB\xBF");
    }
    void GarbageText()
    {
        QFETCH(B, text);
        // "s" and "S" name the same section, "\x81]" ends in a trail byte that looks like a
        // bracket, and the last name is empty. Each one starts from the unedited text.
        const QByteArrayList sections = {"s", "S", "k", "\x81]", ""};
        for (const B& section : sections) {
            // Stays unedited as the yardstick for what the other entries held before the write.
            const TIniText original(text);
            const QByteArrayList keys = original.ReadSection(section);
            TIniText edited(text);
            QVERIFY(edited.WriteString(section, "k", "written"));
            QCOMPARE(edited.ReadString(section, "k"), B("written"));
            for (const B& other : keys) {
                // Skips k and K, since both are the key just written and its value is meant to
                // differ.
                if (other.toLower() != "k")
                    QCOMPARE(edited.ReadString(section, other),
                             original.ReadString(section, other));
            }
            edited.DeleteKey(section, "k");
            QCOMPARE(edited.ReadString(section, "k"), B());
        }
    }

    // The file behind the store.
    void FileMissing()
    {
        TIniFolder dir;
        const QString path = dir.IniPath();
        TIniFile ini(path);
        QCOMPARE(ini.ReadString("s", "k"), B());
        QCOMPARE(ini.ReadSection("s"), QByteArrayList{});
        // Deleting from a missing file does nothing and must not create an empty one; only the
        // write below creates it.
        ini.DeleteKey("s", "k");
        QVERIFY(!QFile::exists(path));
        ini.WriteString("s", "k", "v");
        QCOMPARE(FileBytes(path), B("[s]\r\nk=v\r\n"));
    }

    void FileModeKept()
    {
        TIniFolder dir;
        const QString path = dir.IniPath();
        QVERIFY(WriteFileBytes(path, "[s]\r\nk=1\r\n"));
        // These three flags together are mode 0640, the number compared below.
        const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(path, mode));
        TIniFile(path).WriteString("s", "k", "2");
        QCOMPARE(FileBytes(path), B("[s]\r\nk=2\r\n"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // The mask drops the file type bits, which st_mode holds as well.
        QCOMPARE(st.st_mode & 0777, 0640u);
    }

    void RefusedFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("read-only file") << QStringLiteral("read-only");
        QTest::newRow("directory") << QStringLiteral("directory");
        QTest::newRow("missing folder") << QStringLiteral("no folder");
    }
    void RefusedFile()
    {
        QFETCH(QString, kind);
        TIniFolder dir;
        QString path = dir.IniPath();
        const B before = "[s]\r\nk=1\r\n";
        // The folder stays writable, so a new file could still be renamed over this one. The
        // refusal therefore has to come from the mode of the file itself.
        if (kind == "read-only") {
            QVERIFY(WriteFileBytes(path, before));
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
        } else if (kind == "directory") {
            QVERIFY(QDir(dir.Path()).mkdir("chat.ini"));
        } else if (kind == "no folder") {
            // The write must not create the folder "gone". The changed path is also the one the
            // message has to name.
            path = dir.FilePath("gone/chat.ini");
        }
        TIniFile ini(path);
        try {
            ini.WriteString("s", "k", "2");
            // QFAIL records the failure and returns from the slot, so a write that goes through by
            // mistake cannot reach the checks below.
            QFAIL("the write was not refused");
        } catch (const EIniFileException& e) {
            QCOMPARE(e.Message(), "Unable to write to " + path);
        }
        if (kind == "read-only")
            QCOMPARE(FileBytes(path), before);
        ini.DeleteKey("s", "k"); // refused silently
        if (kind == "read-only")
            QCOMPARE(FileBytes(path), before);
        // Only the read-only file still has something to read; the directory and the missing
        // folder give an empty value, not an exception.
        QCOMPARE(ini.ReadString("s", "k"), kind == "read-only" ? B("1") : B());
    }

    // A name or address the file cannot hold is refused with what is wrong with it, never
    // with the file's error; the file is left as it was.
    void RefusedName_data()
    {
        QTest::addColumn<B>("key");
        QTest::addColumn<B>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("= in name")
            << B("a=b") << B("http://a.example/") << QStringLiteral("名称中不能有“=”    ");
        QTest::newRow("name in brackets") << B("[room]") << B("http://a.example/")
                                          << QStringLiteral("名称不能写成“[…]”的样子    ");
        // Leading blanks are trimmed and text behind the bracket is ignored, so this line would
        // still read as the section [x].
        QTest::newRow("name in brackets, blanks around")
            << B(" [x] y") << B("v") << QStringLiteral("名称不能写成“[…]”的样子    ");
        QTest::newRow("[ in name, ] in address")
            << B("[a") << B("http://a.example/]")
            << QStringLiteral("名称以“[”开头时，网址中不能有“]”    ");
        QTest::newRow("line break in name")
            << B("k\r\n[t]") << B("v") << QStringLiteral("名称中不能有换行    ");
        QTest::newRow("LF in name")
            << B("k\nj") << B("v") << QStringLiteral("名称中不能有换行    ");
        QTest::newRow("NUL in name")
            << QByteArrayLiteral("a\0b") << B("v") << QStringLiteral("名称中不能有空字符    ");
        // The address would put a line "[system]" into the file, and the entries after it would
        // change sections.
        QTest::newRow("line break in address") << B("k") << B("http://a.example/\r\n[system]")
                                               << QStringLiteral("网址中不能有换行    ");
        QTest::newRow("NUL in address") << B("k") << QByteArrayLiteral("http://a\0")
                                        << QStringLiteral("网址中不能有空字符    ");
        // Trimmed, such a name would be stored as none at all.
        const QString blank = QStringLiteral("名称不能为空，也不能只有空格    ");
        QTest::newRow("empty name") << B() << B("http://a.example/") << blank;
        QTest::newRow("name of blanks") << B("   ") << B("http://a.example/") << blank;
        QTest::newRow("name of a tab and blanks") << B(" \t ") << B("v") << blank;
    }
    void RefusedName()
    {
        QFETCH(B, key);
        QFETCH(B, value);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath("chat.ini");
        const B before = "[room]\r\nk=1\r\n";
        QVERIFY(WriteFileBytes(path, before));
        TIniFile ini(path);
        try {
            ini.WriteString("room", key, value);
            QFAIL("the entry was not refused");
        } catch (const EIniNameError& e) {
            QCOMPARE(e.Message(), message);
        } catch (const EQuorvexError& e) {
            // Reached when the entry was refused with another type of error; its text goes into
            // the failure message.
            QFAIL(qPrintable("refused as: " + e.Message()));
        }
        QCOMPARE(FileBytes(path), before);
        // Check must come to the same verdict from the three strings alone, without a file.
        QVERIFY(TIniText::Check("room", key, value) != TIniFault::None);
    }

    // Names that only look odd are stored and read back: a "]" or letter that is the second
    // byte of a double-byte character, a "[" with nothing to close it, ";" and blanks.
    void OddNamesStored_data()
    {
        QTest::addColumn<B>("key");
        QTest::addColumn<B>("value");
        // 81 5D is one character, so the line "[\x81]=v" has no closing bracket and is an ordinary
        // entry.
        QTest::newRow("trail byte ]") << B("[\x81]") << B("v");
        QTest::newRow("[ alone") << B("[a") << B("http://a.example/");
        // A "]" matters only on a line that starts with "[", so it may stand in this name and in
        // its value.
        QTest::newRow("] alone") << B("a]") << B("v]");
        // A semicolon in front does not turn a line with "=" into a comment.
        QTest::newRow("; first") << B(";k") << B("v");
        QTest::newRow("= in value") << B("k") << B("http://a.example/?a=b");
    }
    void OddNamesStored()
    {
        QFETCH(B, key);
        QFETCH(B, value);
        QTemporaryDir dir;
        // No file exists yet, so the entry written next is the only one, and the key list below
        // must hold exactly that name.
        TIniFile ini(dir.filePath("chat.ini"));
        ini.WriteString("room", key, value);
        QCOMPARE(ini.ReadString("room", key), value);
        QCOMPARE(ini.ReadSection("room"), QByteArrayList{key});
    }

    // Written through a symbolic link, the file it names is updated in place of its old self
    // and keeps its owner, group and mode; the link stays a link.
    void LinkKeepsTargetOwnerAndMode_data()
    {
        QTest::addColumn<QString>("link");    // where chat.ini points, "" for no link
        QTest::addColumn<bool>("otherOwner"); // the target belongs to another user
        QTest::newRow("link in the same folder") << QStringLiteral("real.ini") << true;
        // "<abs>" stands for a path that is known only once the temporary folder exists; the body
        // fills it in.
        QTest::newRow("absolute link to another folder") << QStringLiteral("<abs>") << true;
        QTest::newRow("relative link to another folder")
            << QStringLiteral("other/real.ini") << true;
        QTest::newRow("link to a link") << QStringLiteral("<chain>") << true;
        QTest::newRow("own file behind a link") << QStringLiteral("real.ini") << false;
        QTest::newRow("another user's file, no link") << QString() << true;
    }
    void LinkKeepsTargetOwnerAndMode()
    {
        QFETCH(QString, link);
        QFETCH(bool, otherOwner);
        if (otherOwner && ::geteuid() != 0)
            QSKIP("only the superuser can give a file away");
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("other"));
        const QString path = dir.filePath("chat.ini");
        QString target = path;
        QString linkText;
        if (link == "<abs>") {
            target = dir.filePath("other/real.ini");
            linkText = target;
        } else if (link == "<chain>") {
            target = dir.filePath("other/real.ini");
            // A relative link is resolved from the folder it lies in, so hop.ini leads to
            // other/real.ini. The chain runs from chat.ini through hop.ini to real.ini.
            QCOMPARE(::symlink("real.ini", QFile::encodeName(dir.filePath("other/hop.ini"))), 0);
            linkText = QStringLiteral("other/hop.ini");
        } else if (!link.isEmpty()) {
            target = dir.filePath(link);
            linkText = link;
        }
        QVERIFY(WriteFileBytes(target, "[s]\r\nk=1\r\n"));
        if (!linkText.isEmpty())
            QCOMPARE(::symlink(QFile::encodeName(linkText).constData(),
                               QFile::encodeName(path).constData()),
                     0);
        const QByteArray native = QFile::encodeName(target);
        if (otherOwner)
            QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
        // 0646 gives others more than the group, which a newly created file would hardly get by
        // default, so a mode that was not carried over is noticed.
        QCOMPARE(::chmod(native.constData(), 0646), 0);
        struct stat before {};
        QCOMPARE(::stat(native.constData(), &before), 0);

        // Writes once and deletes once, so the owner, the mode and the link have to survive two
        // updates in a row.
        TIniFile ini(path);
        ini.WriteString("s", "j", "2");
        ini.DeleteKey("s", "k");

        QCOMPARE(FileBytes(target), B("[s]\r\nj=2\r\n"));
        struct stat after {};
        QCOMPARE(::stat(native.constData(), &after), 0);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        // The wider mask takes in the set-ID and sticky bits, none of which may appear.
        QCOMPARE(after.st_mode & 07777, 0646u);
        if (!linkText.isEmpty()) {
            char text[4096];
            // readlink adds no terminating NUL, so the returned length has to bound the text.
            const ssize_t n = ::readlink(QFile::encodeName(path).constData(), text, sizeof text);
            QCOMPARE(QString::fromLocal8Bit(text, n), linkText);
        }
        // Hidden and system entries are listed too, so that a leftover temporary file or a
        // dangling link would show up.
        QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden);
        left += QDir(dir.filePath("other")).entryList(QDir::Files | QDir::System | QDir::Hidden);
        left.sort();
        QStringList want{"chat.ini"};
        // The names from both folders are put into one sorted list. For the chain it is chat.ini,
        // hop.ini and real.ini.
        if (target != path)
            want += QFileInfo(target).fileName();
        if (link == "<chain>")
            want += QStringLiteral("hop.ini");
        want.sort();
        QCOMPARE(left, want);
    }

    // An unreadable file must not be rewritten from nothing.
    void UnreadableFileNotReplaced()
    {
        if (::geteuid() == 0)
            QSKIP("the superuser reads every file");
        TIniFolder dir;
        const QString path = dir.IniPath();
        QVERIFY(WriteFileBytes(path, "[s]\r\nk=1\r\n"));
        // The file can now be written but not read. A write that took the failed read for an empty
        // text would lose k=1.
        QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
        QVERIFY_THROWS_EXCEPTION(EIniFileException, TIniFile(path).WriteString("s", "j", "2"));
        // Reading is allowed again, as the test itself must be able to look at the bytes.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(FileBytes(path), B("[s]\r\nk=1\r\n"));
    }

    // A folder that takes no new files: a writable chat.ini in it is rewritten in place.
    void ReadOnlyFolder()
    {
        if (::geteuid() == 0)
            QSKIP("the superuser writes into every folder");
        TIniFolder dir;
        const QString path = dir.IniPath();
        QVERIFY(WriteFileBytes(path, "[s]\r\nk=1\r\n"));
        // Without write permission on the folder no temporary file can be created or renamed in
        // it; the execute bit is still needed to reach chat.ini.
        QVERIFY(QFile::setPermissions(dir.Path(), QFile::ReadOwner | QFile::ExeOwner));
        TIniFile ini(path);
        ini.WriteString("s", "k", "2");
        QCOMPARE(ini.ReadString("s", "k"), B("2"));
        // Write permission is given back so that the temporary folder and its contents can be
        // removed afterwards.
        QVERIFY(QFile::setPermissions(dir.Path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QCOMPARE(FileBytes(path), B("[s]\r\nk=2\r\n"));
        QCOMPARE(QDir(dir.Path()).entryList(QDir::Files), QStringList{"chat.ini"});
    }
};

QTEST_APPLESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
