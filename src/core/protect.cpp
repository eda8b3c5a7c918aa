#include "core/protect.h"

#include "core/errors.h"
#include "core/paths.h"

#include <QFile>

#include <sodium.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Protection {
namespace {

bool SodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Clears the key from memory when it goes out of use.
struct TKey {
    QByteArray Bytes;
    TKey() = default;
    TKey(const TKey&) = delete;
    TKey& operator=(const TKey&) = delete;
    ~TKey()
    {
        if (!Bytes.isEmpty())
            sodium_memzero(Bytes.data(), static_cast<size_t>(Bytes.size()));
    }
};

// Reads the key file, refusing one that is not a plain file of KeySize bytes owned by this
// user and closed to everyone else. Returns errno-like failure through error.
bool ReadKey(const QByteArray& path, TKey& key, int& error)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
              (st.st_mode & (S_IRWXG | S_IRWXO)) == 0 && st.st_size == KeySize;
    if (ok) {
        key.Bytes = QByteArray(KeySize, '\0');
        qsizetype got = 0;
        while (got < KeySize) {
            const ssize_t n =
                ::read(fd, key.Bytes.data() + got, static_cast<size_t>(KeySize - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        ok = got == KeySize;
    }
    ::close(fd);
    error = ok ? 0 : EACCES;
    return ok;
}

bool WriteAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Makes a new key file. It is written whole under a temporary name and then linked into
// place, so a second process making one at the same moment keeps the first one's key.
void CreateKey(const QByteArray& path)
{
    TKey key;
    key.Bytes = QByteArray(KeySize, '\0');
    randombytes_buf(key.Bytes.data(), static_cast<size_t>(KeySize));
    unsigned char tag[8];
    randombytes_buf(tag, sizeof tag);
    const QByteArray temp =
        path + '.' + QByteArray(reinterpret_cast<const char*>(tag), sizeof tag).toHex() + ".new";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        return;
    const bool written = WriteAll(fd, key.Bytes.constData(), KeySize) && ::fsync(fd) == 0;
    ::close(fd);
    if (written)
        (void)::link(temp.constData(), path.constData());
    ::unlink(temp.constData());
}

bool LoadKey(TKey& key, bool create)
{
    if (!SodiumReady())
        return false;
    const QByteArray path = QFile::encodeName(KeyFilePath());
    int error = 0;
    if (ReadKey(path, key, error))
        return true;
    if (!create || error != ENOENT)
        return false;
    CreateKey(path);
    return ReadKey(path, key, error);
}

// The sealed bytes of a protected text: canonical Base64 of at least a nonce and a tag.
std::optional<QByteArray> Sealed(const QByteArray& text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.toBase64() != text)
        return std::nullopt;
    if (decoded.decoded.size() < qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return std::nullopt;
    return decoded.decoded;
}

std::optional<QByteArray> Open(const QByteArray& sealed, const QByteArray& key)
{
    if (!SodiumReady() || key.size() != KeySize)
        return std::nullopt;
    const auto nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    const auto cipher = nonce + crypto_secretbox_NONCEBYTES;
    const auto cipherSize =
        static_cast<unsigned long long>(sealed.size()) - crypto_secretbox_NONCEBYTES;
    QByteArray plain(static_cast<qsizetype>(cipherSize - crypto_secretbox_MACBYTES), '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), cipher,
                                   cipherSize, nonce,
                                   reinterpret_cast<const unsigned char*>(key.constData())) != 0)
        return std::nullopt;
    return plain;
}

} // namespace

QString KeyFilePath()
{
    return Paths::UserDataDir() + QStringLiteral("key");
}

QByteArray ProtectWithKey(const QByteArray& plain, const QByteArray& key)
{
    if (!SodiumReady() || key.size() != KeySize)
        throw EQuorvexError(QStringLiteral("Password protection is not available."));
    QByteArray sealed(
        qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(), '\0');
    auto nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.constData()),
                          static_cast<unsigned long long>(plain.size()), nonce,
                          reinterpret_cast<const unsigned char*>(key.constData()));
    return sealed.toBase64();
}

std::optional<QByteArray> UnprotectWithKey(const QByteArray& text, const QByteArray& key)
{
    const std::optional<QByteArray> sealed = Sealed(text);
    if (!sealed)
        return std::nullopt;
    return Open(*sealed, key);
}

QByteArray Protect(const QByteArray& plain)
{
    TKey key;
    if (!LoadKey(key, true))
        throw EQuorvexError(
            QStringLiteral("Cannot use the password key file \"%1\".").arg(KeyFilePath()));
    return ProtectWithKey(plain, key.Bytes);
}

std::optional<QByteArray> Unprotect(const QByteArray& text)
{
    const std::optional<QByteArray> sealed = Sealed(text);
    if (!sealed)
        return std::nullopt;
    TKey key;
    if (!LoadKey(key, false))
        return std::nullopt;
    return Open(*sealed, key.Bytes);
}

} // namespace Protection
