/*
 * Tests the sealing of short texts under a 32-byte key, either one passed in by the test or the
 * one kept in the user's key file. Most tests seal a text, change it or the key file, and check
 * that opening yields the exact plain text or an empty optional. Before each test row a new
 * temporary folder becomes the data home, so a row starts without a key file and the first Protect
 * call makes one. Tests that pass their own key need no file at all.
 */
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

// Uses lstat, so a symbolic link is examined itself and not its target. The mask drops the file
// type and keeps the permission bits with setuid, setgid and sticky. A failed call gives -1, which
// equals no real mode.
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
    // Owns the current data home. Replacing it in init() deletes the previous folder with the key
    // in it.
    std::unique_ptr<QTemporaryDir> FHome;

private slots:
    void init()
    {
        FHome = std::make_unique<QTemporaryDir>();
        QVERIFY(FHome->isValid());
        // Must be set before anything asks for the key path, or the test would work in the data
        // folder of whoever runs it.
        qputenv("XDG_DATA_HOME", FHome->path().toLocal8Bit());
    }

    void RoundTrip_data()
    {
        QTest::addColumn<B>("plain");
        QTest::newRow("empty") << B();
        QTest::newRow("ascii") << B("password");
        QTest::newRow("code page 936") << B("\xC3\xDC\xC2\xEB");
        // The literal macro keeps all six bytes; building it from a plain C string would stop at
        // the NUL.
        QTest::newRow("NUL and newline") << QByteArrayLiteral("a\0b\r\nc");
        QTest::newRow("1 MB") << B(1 << 20, 'x');
    }
    void RoundTrip()
    {
        QFETCH(B, plain);
        const B text = Protection::ProtectWithKey(plain, KeyA);
        static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/]*={0,2}$"));
        QVERIFY(base64.match(QString::fromLatin1(text)).hasMatch());
        // The pattern alone would accept lengths that are no multiple of four, such as a text with
        // one "=" missing.
        QCOMPARE(text.size() % 4, 0);
        // The 40 extra bytes are the nonce and the tag, so even an empty text seals to 40 bytes.
        QCOMPARE(B::fromBase64(text).size(), plain.size() + 40);
        // Comparing with a filled optional tells an opened empty text from a failure to open.
        QVERIFY(Protection::UnprotectWithKey(text, KeyA) == std::optional<B>(plain));
        QVERIFY(Protection::UnprotectWithKey(text, KeyB) == std::nullopt);
        // Sealing the same text twice must differ, which shows that the nonce is not fixed.
        QVERIFY(Protection::ProtectWithKey(plain, KeyA) != text);
    }

    // Every changed byte, in nonce, tag or text, is found out.
    void TamperedText()
    {
        const B sealed = B::fromBase64(Protection::ProtectWithKey("secret", KeyA));
        // "secret" seals to 6 + 40 = 46 bytes, and flipping the lowest and the highest bit of each
        // gives 92 altered texts.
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
        // Qt Test runs a data function before init(), so this uses a fixed key; Protect would need
        // a key file in a home not yet set for this test.
        const B good = Protection::ProtectWithKey("pw1", KeyA); // 43 bytes: ends in "=="
        QTest::addColumn<B>("text");
        QTest::newRow("empty") << B();
        QTest::newRow("plain password") << B("258");
        // One byte less than nonce and tag need, though the Base64 itself is valid.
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
        // The control: the untouched text opens, so a refusal below comes from the row's change.
        QVERIFY(Protection::UnprotectWithKey(Protection::ProtectWithKey("pw1", KeyA), KeyA));
        QVERIFY(Protection::UnprotectWithKey(text, KeyA) == std::nullopt);
    }

    // A stored value is taken as a password written by hand only when it cannot be, or have
    // been, a protected text: shorter than a nonce and a tag in Base64 (54 characters without
    // padding), or holding a character of no Base64 alphabet, or "=" before the end.
    void OpenStoredTellsProtectedFromPlain_data()
    {
        using TKind = Protection::TOpened::TKind;
        QTest::addColumn<QString>("change");
        QTest::addColumn<TKind>("kind");
        QTest::newRow("intact") << "" << TKind::Opened;
        QTest::newRow("padding dropped") << "unpadded" << TKind::Unopenable;
        QTest::newRow("one = dropped") << "chop 1" << TKind::Unopenable;
        QTest::newRow("one = more") << "append =" << TKind::Unopenable;
        QTest::newRow("URL-safe alphabet") << "url-safe" << TKind::Unopenable;
        QTest::newRow("a character lost") << "lose" << TKind::Unopenable;
        QTest::newRow("under another key") << "other key" << TKind::Unopenable;
        QTest::newRow("key file gone") << "no key" << TKind::Unopenable;
        QTest::newRow("54 letters") << "54" << TKind::Unopenable;
        // 56 letters decode to 42 bytes, enough for a nonce and a tag, so the value counts as a
        // protected text that does not open.
        QTest::newRow("56 letters, valid Base64") << "56" << TKind::Unopenable;
        QTest::newRow("53 letters") << "53" << TKind::Plain;
        QTest::newRow("empty") << "empty" << TKind::Plain;
        QTest::newRow("hand-written") << "hand" << TKind::Plain;
        QTest::newRow("a blank inside") << "blank" << TKind::Plain;
        QTest::newRow("= inside") << "inner =" << TKind::Plain;
        QTest::newRow("a stray character") << "stray" << TKind::Plain;
    }
    void OpenStoredTellsProtectedFromPlain()
    {
        using TKind = Protection::TOpened::TKind;
        QFETCH(QString, change);
        QFETCH(TKind, kind);
        // 24 + 40 = 64 bytes is 21 groups of three and one byte over, hence 88 characters with two
        // "=" that the rows can drop.
        const B plain = "twenty-four bytes secret"; // 64 bytes sealed: "==" at the end
        B text = Protection::Protect(plain);
        QVERIFY(text.endsWith("=="));
        if (change == "unpadded")
            text.chop(2);
        else if (change == "chop 1")
            text.chop(1);
        else if (change == "append =")
            text += '=';
        else if (change == "url-safe")
            text = '_' + B::fromBase64(text).toBase64(B::Base64UrlEncoding).mid(1);
        else if (change == "lose")
            text.remove(20, 1);
        else if (change == "other key")
            text = Protection::ProtectWithKey(plain, KeyA);
        else if (change == "no key")
            QVERIFY(QFile::remove(Protection::KeyFilePath()));
        else if (change == "54" || change == "56" || change == "53")
            text = B(change.toInt(), 'Q');
        else if (change == "empty")
            text.clear();
        else if (change == "hand")
            text = "258";
        else if (change == "blank")
            text.insert(30, ' ');
        else if (change == "inner =")
            text.insert(30, '=');
        else if (change == "stray")
            text.insert(4, '*');
        const Protection::TOpened opened = Protection::OpenStored(text);
        QCOMPARE(opened.Kind, kind);
        // Plain is filled only for Opened; for a hand-written value it stays empty and Kind alone
        // gives the answer.
        QVERIFY(opened.Plain == (kind == TKind::Opened ? plain : B()));
        QCOMPARE(opened.Why.isEmpty(), kind != TKind::Unopenable);
    }

    void KeyFileMadeOnFirstUse()
    {
        const QString keyPath = Protection::KeyFilePath();
        QCOMPARE(keyPath, Paths::UserDataDir() + "key");
        // Guards the user's real key: the path must lie inside the temporary home.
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
        // Hidden files are listed too, so a leftover temporary or lock file beside the key would
        // show.
        QCOMPARE(QDir(QFileInfo(keyPath).path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"key"});
    }

    // A key file that others may use, or that is not a plain 32-byte file of this user's,
    // is no key: nothing is protected or opened with it, and it is left as it is.
    void UnusableKeyFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("mode");
        // Each mode gives group or others at least one permission, down to execute alone (0610,
        // 0601).
        for (int mode : {0640, 0604, 0620, 0602, 0610, 0601, 0660, 0644})
            QTest::addRow("mode %o", mode) << QStringLiteral("mode") << mode;
        // From here on the mode is private to the owner, so the refusal must come from length,
        // type or owner.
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
            // Opening for writing truncates the file, leaving 31 or 33 bytes.
            QVERIFY(key.open(QIODevice::WriteOnly));
            key.write(kind == "short" ? bytes.left(31) : bytes + 'x');
            key.close();
        } else if (kind == "link") {
            // The link leads to the genuine key, still with its own mode, so being a link is the
            // only thing wrong.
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
        // chmod follows links and would change the target instead.
        if (kind != "link")
            QCOMPARE(::chmod(QFile::encodeName(keyPath).constData(), mode_t(mode)), 0);
        const int modeBefore = ModeOf(keyPath);

        QVERIFY(Protection::Unprotect(text) == std::nullopt);
        QVERIFY_THROWS_EXCEPTION(EQuorvexError, Protection::Protect("more"));
        QCOMPARE(ModeOf(keyPath), modeBefore);
        if (kind == "mode" || kind == "owner") {
            // Only these two kinds still have the original bytes at this path to compare.
            QVERIFY(key.open(QIODevice::ReadOnly));
            QCOMPARE(key.readAll(), bytes);
        }
    }
};

QTEST_APPLESS_MAIN(TestProtect)
#include "tst_protect.moc"
