/*
 * Checks the conversion between QString text and code page 936 bytes, together with the byte rules
 * that go with it: how long a character is and where a byte string may be cut. Most tests are
 * pairs of slots: the one ending in `_data` fills a table, and its namesake runs once for each
 * row, fetching the columns by name. Codec and byte rules are first tested apart and then against
 * each other, so that a change to one which the other does not follow is noticed.
 */
#include "core/cp936.h"

#include <QTest>

#include <initializer_list>

namespace {

// A text given by its UTF-16 code units, so that a surrogate can stand alone.
QString Units(std::initializer_list<char16_t> units)
{
    // QChar and char16_t are both 16 bits wide, which makes the cast work. The constructor copies
    // the units, so the string outlives the list, and with the length given it looks for no
    // terminator.
    return QString(reinterpret_cast<const QChar*>(units.begin()), qsizetype(units.size()));
}

} // namespace

class TestCp936 : public QObject {
    Q_OBJECT
private slots:
    void Encode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QStringLiteral("abc 1") << QByteArray("abc 1");
        QTest::newRow("double-byte") << QStringLiteral("聊天") << QByteArray("\xC1\xC4\xCC\xEC");
        // U+1F600 takes two UTF-16 units in the QString, yet it is one character and must give one
        // "?", not two.
        QTest::newRow("unmappable becomes ?")
            << QStringLiteral("a\U0001F600b") << QByteArray("a?b");
        QTest::newRow("question mark kept") << QStringLiteral("?") << QByteArray("?");
        QTest::newRow("empty") << QString() << QByteArray();
        // A surrogate without its partner is one unmappable character of its own.
        QTest::newRow("lone high surrogate before a letter")
            << Units({u'a', 0xD800, u'b'}) << QByteArray("a?b");
        // The unit after the lone surrogate must not be swallowed with it: 0x804A is 聊 and still
        // has to come out as C1 C4.
        QTest::newRow("lone high surrogate before a double-byte character")
            << Units({0xD83D, 0x804A}) << QByteArray("?\xC1\xC4");
        QTest::newRow("lone high surrogate at the end")
            << Units({u'a', 0xD83D}) << QByteArray("a?");
        QTest::newRow("lone low surrogate") << Units({0xDE00, u'b'}) << QByteArray("?b");
        // The first 0xD83D has no partner and gives one "?"; the second joins 0xDE00 and gives
        // another. Four units thus become three bytes.
        QTest::newRow("two high surrogates, then a pair")
            << Units({0xD83D, 0xD83D, 0xDE00, u'c'}) << QByteArray("??c");
    }
    void Encode()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(Cp936::Encode(text), bytes);
    }
    void CanEncode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("can");
        QTest::newRow("ascii") << QStringLiteral("abc 1") << true;
        QTest::newRow("Chinese") << QStringLiteral("游客(碧聊)想你") << true;
        // A real "?" can be encoded, so finding a "?" in the encoded bytes does not prove that a
        // character was lost.
        QTest::newRow("question mark") << QStringLiteral("?") << true;
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("emoji") << QStringLiteral("\U0001F600") << false;
        QTest::newRow("emoji among text") << QStringLiteral("张\U0001F601三") << false;
        QTest::newRow("character outside the code page") << QStringLiteral("a\u0D9Ab") << false;
        QTest::newRow("lone surrogate") << Units({u'a', 0xD800, u'b'}) << false;
    }
    void CanEncode()
    {
        QFETCH(QString, text);
        QFETCH(bool, can);
        QCOMPARE(Cp936::CanEncode(text), can);
        // What can be encoded comes back whole; what cannot, does not.
        QCOMPARE(Cp936::Decode(Cp936::Encode(text)) == text, can);
    }
    void Decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("double-byte") << QByteArray("\xC1\xC4\xCC\xEC") << QStringLiteral("聊天");
        QTest::newRow("half character at the end")
            << QByteArray("a\xC1\xC4\xCC") << QStringLiteral("a聊\uFFFD");
        QTest::newRow("lone lead byte") << QByteArray("\xC1") << QStringLiteral("\uFFFD");
        // A space is 0x20, below the lowest trail byte 0x40, so it is not drawn into a pair and
        // survives behind the replacement character.
        QTest::newRow("lead byte before a space")
            << QByteArray("\xC1 ") << QStringLiteral("\uFFFD ");
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void Decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(Cp936::Decode(bytes), text);
    }
    // One definition of a double-byte character: a lead byte 0x81-0xFE and a trail byte
    // 0x40-0xFE other than 0x7F, the pairs that the codec itself reads as one character.
    void ByteClasses_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("length");
        QTest::newRow("ASCII") << QByteArray("ab") << 1;
        QTest::newRow("lowest pair") << QByteArray("\x81\x40") << 2;
        QTest::newRow("highest pair") << QByteArray("\xFE\xFE") << 2;
        QTest::newRow("trail ]") << QByteArray("\x81]") << 2;
        QTest::newRow("trail A") << QByteArray("\x81\x41") << 2;
        QTest::newRow("trail 0x7E") << QByteArray("\x81\x7E") << 2;
        QTest::newRow("trail 0x80") << QByteArray("\x81\x80") << 2;
        QTest::newRow("0x7F is no trail") << QByteArray("\x81\x7F") << 1;
        QTest::newRow("0xFF is no trail") << QByteArray("\x81\xFF") << 1;
        QTest::newRow("0x3F is no trail") << QByteArray("\x81?") << 1;
        QTest::newRow("0x80 is no lead") << QByteArray("\x80\x41") << 1;
        QTest::newRow("0xFF is no lead") << QByteArray("\xFF\x41") << 1;
        QTest::newRow("lead at the end") << QByteArray("\x81") << 1;
    }
    void ByteClasses()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, length);
        QCOMPARE(Cp936::CharLength(bytes, 0), qsizetype(length));
    }

    void CodecAgreesWithByteClasses()
    {
        // Goes through all 126 lead bytes with 224 following bytes each, including those below
        // 0x40 and the bytes 0x7F and 0xFF, which cannot be trail bytes.
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int next = 0x20; next <= 0xFF; ++next) {
                // The "x" marks where the pair ends. Read as one character, the three bytes give
                // two QChars with "x" second; if the lead byte stands alone, the byte after it
                // takes a place of its own.
                const QByteArray bytes = QByteArray(1, char(lead)) + char(next) + 'x';
                const QString text = Cp936::Decode(bytes);
                const bool one = text.size() == 2 && text.at(1) == u'x';
                // The loop has no row names, so the message gives the failing pair in hexadecimal.
                QVERIFY2(one == (Cp936::CharLength(bytes, 0) == 2),
                         qPrintable(QString::number(lead, 16) + ' ' + QString::number(next, 16)));
            }
        }
    }

    // A cut keeps whole characters only: one that would not fit is left out, never halved.
    void CutKeepsWholeCharacters_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QByteArray>("kept");
        const QByteArray han = "\xC1\xC4"; // 聊
        QTest::newRow("shorter") << QByteArray("abc") << 5 << QByteArray("abc");
        QTest::newRow("ASCII cut") << QByteArray("abcdef") << 4 << QByteArray("abcd");
        QTest::newRow("between characters") << han.repeated(3) << 4 << han.repeated(2);
        // "a" and one 聊 take 3 bytes; a second 聊 would need 5, over the limit of 4, so the result
        // is shorter than the limit.
        QTest::newRow("inside a character") << "a" + han.repeated(3) << 4 << "a" + han;
        QTest::newRow("only half fits") << han << 1 << QByteArray();
        QTest::newRow("a lone lead byte stands alone")
            << QByteArray("ab\x81") << 3 << QByteArray("ab\x81");
        // The literals are split because a hex escape takes in every hex digit that follows, and
        // "a" and "b" are hex digits. As 0x61 is a valid trail byte, 81 61 is one character that
        // exactly fills the limit of 2.
        QTest::newRow("a lead byte before ASCII") << QByteArray("\x81"
                                                                "ab")
                                                  << 2
                                                  << QByteArray("\x81"
                                                                "a");
    }
    void CutKeepsWholeCharacters()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, limit);
        QFETCH(QByteArray, kept);
        QCOMPARE(Cp936::Cut(bytes, limit), kept);
        // A cut may not bring in a replacement character that the whole input did not have. The
        // second half lets through rows whose input already holds a lone lead byte.
        QVERIFY(!Cp936::Decode(Cp936::Cut(bytes, limit)).contains(QChar(0xFFFD)) ||
                Cp936::Decode(bytes).contains(QChar(0xFFFD)));
    }

    void RoundTrip()
    {
        const QString text = QStringLiteral("首页    (碧聊)想你是一种习惯");
        QCOMPARE(Cp936::Decode(Cp936::Encode(text)), text);
    }
};

QTEST_APPLESS_MAIN(TestCp936)
#include "tst_cp936.moc"
