// The name a download is first offered under: whatever the page suggests, a bare name.

#include "platform/downloadname.h"

#include <QTest>

// Checks, on strings alone, the two functions that turn what a page suggests into a file name. Qt
// Test runs each slot ending in _data first and then calls the slot of the same name once per row,
// which reads its row back with QFETCH by column name and type. A new row must therefore fill the
// columns in the order they were added.
class TestDownloadName : public QObject {
    Q_OBJECT
private slots:
    void Offered_data()
    {
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<bool>("page");
        QTest::addColumn<QString>("offered");
        QTest::newRow("a name") << "report.pdf" << false << "report.pdf";
        QTest::newRow("a path") << "a/b/c.txt" << false << "c.txt";
        QTest::newRow("a backslash is part of the name") << "a\\b" << false << "a\\b";
        QTest::newRow("empty") << "" << false << "download";
        QTest::newRow("a folder") << "dir/" << false << "download";
        QTest::newRow("this folder") << "." << false << "download";
        QTest::newRow("the folder above") << ".." << false << "download";
        // Only what follows the last slash counts, here "..", which names a folder, so the
        // fallback is used.
        QTest::newRow("up twice") << "../.." << false << "download";
        QTest::newRow("a line break") << "a\nb.txt" << false << "a_b.txt";
        // The length 3 is needed: without it fromUtf16 would stop at the NUL and the row would
        // test just "a".
        QTest::newRow("a NUL character") << QString::fromUtf16(u"a\0b", 3) << false << "a_b";
        QTest::newRow("a page") << "a/b/Room.mhtml" << true << "Room.mhtml";
        QTest::newRow("a page without a name") << ".." << true << "page.mhtml";
        QTest::newRow("a page's title with folders") << "x:y*z.mhtml" << true << "x_y_z.mhtml";
        // A file name holds at most 255 bytes of UTF-8: a longer one is cut before the
        // first character that would not fit, its extension kept.
        const QString han(300, QChar(0x4E2D));
        // This character takes 3 bytes: 83 of them and ".txt" make 249 + 4 = 253, and one more
        // would make 256.
        QTest::newRow("300 Chinese characters")
            << han + ".txt" << false << QString(han.left(83) + ".txt");
        QTest::newRow("300 Chinese characters, no extension") << han << false << han.left(85);
        QTest::newRow("exactly 255 bytes")
            << QString(han.left(83) + "ab.txt") << false << QString(han.left(83) + "ab.txt");
        const QString smile = QString::fromUtf16(u"\U0001F600");
        // Each takes 4 bytes but two QChars, so a cut must not split the pair: 62 * 4 + 4 = 252.
        QTest::newRow("four-byte characters")
            << smile.repeated(100) + ".png" << false << QString(smile.repeated(62) + ".png");
        // The extension alone passes 255 bytes, so the end is simply cut: 2 + 253.
        QTest::newRow("an extension too long to keep")
            << "a." + QString(300, u'x') << false << QString("a." + QString(253, u'x'));
        // 83 characters would still fit (249 + 6 = 255), yet a page's title stops at 80.
        QTest::newRow("a long page title")
            << han + ".mhtml" << true << QString(han.left(80) + ".mhtml");
    }
    void Offered()
    {
        QFETCH(QString, suggested);
        QFETCH(bool, page);
        QFETCH(QString, offered);
        const QString name = DownloadName::Offered(suggested, page);
        QCOMPARE(name, offered);
        QVERIFY(name.toUtf8().size() <= 255);
        // A cut through a character's bytes would decode to U+FFFD.
        QVERIFY(!name.contains(QChar::ReplacementCharacter));
    }

    void FromTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "Room"
                               << "Room";
        QTest::newRow("folders and refused characters") << "a/b\\c:d"
                                                        << "a_b_c_d";
        QTest::newRow("blanks around") << "  x  "
                                       << "x";
        QTest::newRow("dots first") << "..x"
                                    << "x";
        QTest::newRow("nothing left") << "..."
                                      << "page";
        QTest::newRow("long") << QString(100, u'y') << QString(80, u'y');
    }
    void FromTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        QCOMPARE(DownloadName::FromTitle(title), name);
    }
};

QTEST_APPLESS_MAIN(TestDownloadName)
#include "tst_downloadname.moc"
