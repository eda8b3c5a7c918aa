#include "core/errors.h"
#include "core/paths.h"
#include "core/protect.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using B = QByteArray;

namespace {

const B KeyA(Protection::KeySize, 'A');
const B KeyB(Protection::KeySize, 'B');

int ModeOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

} // namespace

// Opened texts are compared with QVERIFY, so that a failure never prints a password.
class TestProtect : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> FHome;

private slots:
    void init()
    {
        FHome = std::make_unique<QTemporaryDir>();
        QVERIFY(FHome->isValid());
        qputenv("XDG_DATA_HOME", FHome->path().toLocal8Bit());
    }

    void RoundTrip_data()
    {
        QTest::addColumn<B>("plain");
        QTest::newRow("empty") << B();
        QTest::newRow("ascii") << B("password");
        QTest::newRow("code page 936") << B("\xC3\xDC\xC2\xEB");
        QTest::newRow("NUL and newline") << QByteArrayLiteral("a\0b\r\nc");
        QTest::newRow("1 MB") << B(1 << 20, 'x');
    }
    void RoundTrip()
    {
        QFETCH(B, plain);
        const B text = Protection::ProtectWithKey(plain, KeyA);
        static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/]*={0,2}$"));
        QVERIFY(base64.match(QString::fromLatin1(text)).hasMatch());
        QCOMPARE(text.size() % 4, 0);
        QCOMPARE(B::fromBase64(text).size(), plain.size() + 40);
        QVERIFY(Protection::UnprotectWithKey(text, KeyA) == std::optional<B>(plain));
        QVERIFY(Protection::UnprotectWithKey(text, KeyB) == std::nullopt);
        QVERIFY(Protection::ProtectWithKey(plain, KeyA) != text);
    }

    // Every changed byte, in nonce, tag or text, is found out.
    void TamperedText()
    {
        const B sealed = B::fromBase64(Protection::ProtectWithKey("secret", KeyA));
        for (qsizetype i = 0; i < sealed.size(); ++i) {
            for (char bit : {char(0x01), char(0x80)}) {
                B bad = sealed;
                bad[i] = char(bad[i] ^ bit);
                QVERIFY2(!Protection::UnprotectWithKey(bad.toBase64(), KeyA),
                         qPrintable(QString::number(i)));
            }
        }
        QVERIFY(Protection::UnprotectWithKey(sealed.chopped(1).toBase64(), KeyA) == std::nullopt);
        QVERIFY(Protection::UnprotectWithKey((sealed + 'x').toBase64(), KeyA) == std::nullopt);
    }

    void NotProtectedText_data()
    {
        const B good = Protection::ProtectWithKey("pw1", KeyA); // 43 bytes: ends in "=="
        QTest::addColumn<B>("text");
        QTest::newRow("empty") << B();
        QTest::newRow("plain password") << B("258");
        QTest::newRow("too short") << B(B(39, 'z').toBase64());
        QTest::newRow("line break inside") << B(good.left(8) + "\n" + good.mid(8));
        QTest::newRow("blank after") << B(good + " ");
        QTest::newRow("URL alphabet") << B("-" + good.mid(1));
        QTest::newRow("padding dropped") << good.chopped(2);
        QTest::newRow("stray character") << B(good).insert(4, '*');
    }
    void NotProtectedText()
    {
        QFETCH(B, text);
        QVERIFY(Protection::UnprotectWithKey(Protection::ProtectWithKey("pw1", KeyA), KeyA));
        QVERIFY(Protection::UnprotectWithKey(text, KeyA) == std::nullopt);
    }

    void KeyFileMadeOnFirstUse()
    {
        const QString keyPath = Protection::KeyFilePath();
        QCOMPARE(keyPath, Paths::UserDataDir() + "key");
        QVERIFY(keyPath.startsWith(FHome->path() + "/"));
        QVERIFY(Protection::Unprotect(Protection::ProtectWithKey("x", KeyA)) == std::nullopt);
        QVERIFY(!QFile::exists(keyPath)); // opening never makes a key

        const B text = Protection::Protect("secret");
        QCOMPARE(ModeOf(keyPath), 0600);
        QCOMPARE(ModeOf(QFileInfo(keyPath).path()), 0700);
        QFile key(keyPath);
        QVERIFY(key.open(QIODevice::ReadOnly));
        const B bytes = key.readAll();
        QCOMPARE(bytes.size(), Protection::KeySize);
        QVERIFY(Protection::UnprotectWithKey(text, bytes) == std::optional<B>("secret"));
        QVERIFY(Protection::Unprotect(text) == std::optional<B>("secret"));
        QVERIFY(Protection::Unprotect(Protection::Protect("again")) == std::optional<B>("again"));
        QCOMPARE(QDir(QFileInfo(keyPath).path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"key"});
    }

    // A key file that others may use, or that is not a plain 32-byte file of this user's,
    // is no key: nothing is protected or opened with it, and it is left as it is.
    void UnusableKeyFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("mode");
        for (int mode : {0640, 0604, 0620, 0602, 0610, 0601, 0660, 0644})
            QTest::addRow("mode %o", mode) << QStringLiteral("mode") << mode;
        QTest::newRow("short") << QStringLiteral("short") << 0600;
        QTest::newRow("long") << QStringLiteral("long") << 0600;
        QTest::newRow("symbolic link") << QStringLiteral("link") << 0600;
        QTest::newRow("folder") << QStringLiteral("folder") << 0700;
        QTest::newRow("another user's") << QStringLiteral("owner") << 0600;
    }
    void UnusableKeyFile()
    {
        QFETCH(QString, kind);
        QFETCH(int, mode);
        const QString keyPath = Protection::KeyFilePath();
        const B text = Protection::Protect("secret");
        QFile key(keyPath);
        QVERIFY(key.open(QIODevice::ReadOnly));
        const B bytes = key.readAll();
        key.close();

        if (kind == "short" || kind == "long") {
            QVERIFY(key.open(QIODevice::WriteOnly));
            key.write(kind == "short" ? bytes.left(31) : bytes + 'x');
            key.close();
        } else if (kind == "link") {
            QVERIFY(QFile::rename(keyPath, keyPath + ".real"));
            QVERIFY(QFile::link(keyPath + ".real", keyPath));
        } else if (kind == "folder") {
            QVERIFY(QFile::remove(keyPath));
            QVERIFY(QDir().mkdir(keyPath));
        } else if (kind == "owner") {
            if (::geteuid() != 0)
                QSKIP("only the superuser can give a file away");
            QCOMPARE(::chown(QFile::encodeName(keyPath).constData(), 65534, 65534), 0);
        }
        if (kind != "link")
            QCOMPARE(::chmod(QFile::encodeName(keyPath).constData(), mode_t(mode)), 0);
        const int modeBefore = ModeOf(keyPath);

        QVERIFY(Protection::Unprotect(text) == std::nullopt);
        QVERIFY_THROWS_EXCEPTION(EQuorvexError, Protection::Protect("more"));
        QCOMPARE(ModeOf(keyPath), modeBefore);
        if (kind == "mode" || kind == "owner") {
            QVERIFY(key.open(QIODevice::ReadOnly));
            QCOMPARE(key.readAll(), bytes);
        }
    }
};

QTEST_APPLESS_MAIN(TestProtect)
#include "tst_protect.moc"
