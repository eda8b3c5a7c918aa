#include "core/cp936.h"

#include <QTest>

class TestCp936 : public QObject {
    Q_OBJECT
private slots:
    void Encode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QStringLiteral("abc 1") << QByteArray("abc 1");
        QTest::newRow("double-byte") << QStringLiteral("聊天") << QByteArray("\xC1\xC4\xCC\xEC");
        QTest::newRow("unmappable becomes ?")
            << QStringLiteral("a\U0001F600b") << QByteArray("a?b");
        QTest::newRow("question mark kept") << QStringLiteral("?") << QByteArray("?");
        QTest::newRow("empty") << QString() << QByteArray();
    }
    void Encode()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(Cp936::Encode(text), bytes);
    }
    void Decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("double-byte") << QByteArray("\xC1\xC4\xCC\xEC") << QStringLiteral("聊天");
        QTest::newRow("half character at the end")
            << QByteArray("a\xC1\xC4\xCC") << QStringLiteral("a聊\uFFFD");
        QTest::newRow("lone lead byte") << QByteArray("\xC1") << QStringLiteral("\uFFFD");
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
    void RoundTrip()
    {
        const QString text = QStringLiteral("首页    (碧聊)想你是一种习惯");
        QCOMPARE(Cp936::Decode(Cp936::Encode(text)), text);
    }
};

QTEST_APPLESS_MAIN(TestCp936)
#include "tst_cp936.moc"
