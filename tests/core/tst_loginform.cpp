// The login request: its body, each value URL-encoded as the form posts it, its address and
// its header.

#include "core/cp936.h"
#include "core/loginform.h"

#include <QTest>

// Table-driven slots: QTest calls UrlEncode and Body once for each row that the matching _data
// slot adds. The slots share no state, so a row can be added or moved freely.
class TestLoginForm : public QObject {
    Q_OBJECT
private slots:
    void UrlEncode_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("encoded");
        // Letters stay, the space turns into a plus, and the digit is escaped by its byte value: 1
        // is 0x31, so %31.
        QTest::newRow("space and digit") << QByteArray("abc 1") << QByteArray("abc+%31");
        // The text becomes two bytes a character before escaping, so two characters give four
        // escapes.
        QTest::newRow("double-byte")
            << Cp936::Encode(QStringLiteral("聊天")) << QByteArray("%C1%C4%CC%EC");
        QTest::newRow("form delimiters") << QByteArray("x=y&z") << QByteArray("x%3Dy%26z");
        QTest::newRow("kept as they are") << QByteArray("a-b.c_d*e@F") << QByteArray("a-b.c_d*e@F");
        QTest::newRow("other punctuation") << QByteArray("~/ :") << QByteArray("%7E%2F+%3A");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("plus and percent") << QByteArray("+%") << QByteArray("%2B%25");
        QTest::newRow("all digits")
            << QByteArray("0123456789") << QByteArray("%30%31%32%33%34%35%36%37%38%39");
        QTest::newRow("upper-case hex") << QByteArray("\x7f\xab\xff") << QByteArray("%7F%AB%FF");
        // The explicit length keeps the zero byte and what follows it in the input; without it
        // QByteArray itself would end at "ab" and the row would prove nothing.
        QTest::newRow("stops at zero byte") << QByteArray("ab\0cd", 5) << QByteArray("ab");
        QTest::newRow("zero byte first") << QByteArray("\0x", 2) << QByteArray();
        QTest::newRow("control bytes") << QByteArray("\r\n\t") << QByteArray("%0D%0A%09");
    }
    void UrlEncode()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, encoded);
        QCOMPARE(LoginForm::UrlEncode(text), encoded);
    }

    void Body_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("worked example")
            << QByteArray("abc 1") << QByteArray() << QByteArray("USER=abc+%31&PASS=");
        // The & and = inside the user name become %26 and %3D, so the body still splits into just
        // two fields.
        QTest::newRow("a value holding the other field")
            << QByteArray("a&PASS=b") << QByteArray("1+2%")
            << QByteArray("USER=a%26PASS%3Db&PASS=%31%2B%32%25");
    }
    void Body()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, body);
        QCOMPARE(LoginForm::Body(user, password), body);
    }

    // The request goes to the address as it was given, as a form, with the body.
    void Request()
    {
        // The port, query and fragment are there to show that no part of the address is dropped.
        const QUrl address(QStringLiteral("http://127.0.0.1:8080/room?x=1#top"));
        const TPostRequest request = LoginForm::Request(address, "abc 1", "p&q");
        QCOMPARE(request.Address, address);
        // QCOMPARE leaves the slot on failure, so first() below is not reached with an empty list.
        QCOMPARE(request.Headers.size(), 1);
        QCOMPARE(request.Headers.first().first, QByteArray("Content-Type"));
        QCOMPARE(request.Headers.first().second, QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(request.Body, QByteArray("USER=abc+%31&PASS=p%26q"));
    }
};

QTEST_APPLESS_MAIN(TestLoginForm)
#include "tst_loginform.moc"
