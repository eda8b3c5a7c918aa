// Room and site addresses as the user enters them: what chat.ini can hold and the browser
// can go to is taken, anything else is refused with what is wrong.

#include "core/address.h"

#include <QTest>

// Each row pairs an address with the fault that Check must report for it, None meaning that it is
// accepted as entered.
class TestAddress : public QObject {
    Q_OBJECT
private slots:
    void Check_data()
    {
        using F = Address::TFault;
        QTest::addColumn<QString>("text");
        QTest::addColumn<F>("fault");
        QTest::newRow("room with port and path")
            << QStringLiteral("http://chat.example:2898/") << F::None;
        QTest::newRow("query of the default room")
            << QStringLiteral(
                   "http://chat.example/loginchat.php?USER=F&PASS=&FIRSTLOGIN=1&roomid=1")
            << F::None;
        QTest::newRow("https") << QStringLiteral("https://x.example") << F::None;
        QTest::newRow("upper-case scheme") << QStringLiteral("HTTP://X.EXAMPLE/") << F::None;
        QTest::newRow("Chinese path") << QStringLiteral("http://x.example/聊天室") << F::None;
        QTest::newRow("blank in the path") << QStringLiteral("http://x.example/a b") << F::None;
        // Neither ß nor ö has a form in code page 936, so such an address could not be stored,
        // while the Chinese path above can.
        QTest::newRow("sharp s in the host")
            << QStringLiteral("http://straße.example/") << F::CannotHold;
        QTest::newRow("umlaut at the end") << QStringLiteral("http://x.example/ö") << F::CannotHold;
        QTest::newRow("emoji") << QStringLiteral("http://x.example/\U0001F600") << F::CannotHold;
        QTest::newRow("words") << QStringLiteral("abc def") << F::NotWeb;
        // A missing scheme is refused; none is put in front for the user.
        QTest::newRow("no scheme") << QStringLiteral("x.example/room") << F::NotWeb;
        QTest::newRow("ftp") << QStringLiteral("ftp://x.example/") << F::NotWeb;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << F::NotWeb;
        QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << F::NotWeb;
        // The scheme alone is not enough, as an address without a host names no place to go to.
        QTest::newRow("no host") << QStringLiteral("http:///room") << F::NotWeb;
        QTest::newRow("broken host") << QStringLiteral("http://[") << F::NotWeb;
        const QString base = QStringLiteral("http://x.example/");
        // The base is 17 bytes long, so 2030 letters reach the longest length accepted, 2047, and
        // one more goes over it.
        QTest::newRow("2047 bytes") << base + QString(2047 - base.size(), u'a') << F::None;
        QTest::newRow("2048 bytes") << base + QString(2048 - base.size(), u'a') << F::TooLong;
        // Adds 1016 characters of two bytes each: 17 + 2032 = 2049 bytes from only 1033
        // characters, which a limit counted in characters would let through.
        QTest::newRow("2048 bytes of double-byte text")
            << base + QString((2048 - base.size()) / 2 + 1, QChar(0x804A)) << F::TooLong;
    }
    void Check()
    {
        QFETCH(QString, text);
        QFETCH(Address::TFault, fault);
        QCOMPARE(Address::Check(text), fault);
    }
};

QTEST_APPLESS_MAIN(TestAddress)
#include "tst_address.moc"
