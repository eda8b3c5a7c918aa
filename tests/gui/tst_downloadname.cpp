// The name a download is first offered under: whatever the page suggests, a bare name.

#include "platform/downloadname.h"

#include <QTest>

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
        QTest::newRow("up twice") << "../.." << false << "download";
        QTest::newRow("a line break") << "a\nb.txt" << false << "a_b.txt";
        QTest::newRow("a NUL character") << QString::fromUtf16(u"a\0b", 3) << false << "a_b";
        QTest::newRow("a page") << "a/b/Room.mhtml" << true << "Room.mhtml";
        QTest::newRow("a page without a name") << ".." << true << "page.mhtml";
        QTest::newRow("a page's title with folders") << "x:y*z.mhtml" << true << "x_y_z.mhtml";
    }
    void Offered()
    {
        QFETCH(QString, suggested);
        QFETCH(bool, page);
        QFETCH(QString, offered);
        QCOMPARE(DownloadName::Offered(suggested, page), offered);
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
