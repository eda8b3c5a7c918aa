#include "core/protect.h"

#include "core/errors.h"
#include "core/filewrite.h"
#include "core/paths.h"

#include <QFile>

#include <sodium.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Protection {
namespace {

static_assert(Overhead == qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES));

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

// What became of an attempt to read the user's key.
struct TKeyState {
    bool Usable = false;
    bool Missing = false;
    QString Problem; // names the key file and says what is wrong with it
};

QString KeyFileProblem(const QString& what)
{
    return QStringLiteral("密码密钥文件“%1”%2").arg(KeyFilePath(), what);
}

// Reads the key file, refusing one that is not a plain file of KeySize bytes owned by this
// user and closed to everyone else.
TKeyState ReadKey(const QByteArray& path, TKey& key)
{
    TKeyState state;
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // No folder where the key should be is no key either; making one says why not.
        state.Missing = error == ENOENT || error == ENOTDIR;
        if (state.Missing)
            state.Problem = KeyFileProblem(QStringLiteral("不存在"));
        else if (error == ELOOP)
            state.Problem = KeyFileProblem(QStringLiteral("是一个符号链接，不能使用"));
        else
            state.Problem =
                KeyFileProblem(QStringLiteral("无法打开：%1").arg(qt_error_string(error)));
        return state;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        state.Problem = KeyFileProblem(QStringLiteral("无法读取：%1").arg(qt_error_string(errno)));
    } else if (!S_ISREG(st.st_mode)) {
        state.Problem = KeyFileProblem(QStringLiteral("不是普通文件，不能使用"));
    } else if (st.st_uid != ::geteuid()) {
        state.Problem = KeyFileProblem(
            QStringLiteral("属于另一个用户（用户号 %1），不能使用").arg(qulonglong(st.st_uid)));
    } else if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        state.Problem = KeyFileProblem(
            QStringLiteral("的权限是 %1，其他用户也能访问，不能使用；请把权限改为 0600")
                .arg(QString::number(st.st_mode & 07777, 8).rightJustified(4, u'0')));
    } else if (st.st_size != KeySize) {
        state.Problem = KeyFileProblem(QStringLiteral("的大小是 %1 字节，应为 %2 字节，不能使用")
                                           .arg(qlonglong(st.st_size))
                                           .arg(KeySize));
    } else {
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
        state.Usable = got == KeySize;
        if (!state.Usable)
            state.Problem = KeyFileProblem(QStringLiteral("无法读取"));
    }
    ::close(fd);
    return state;
}

// Makes a new key file. It is written whole under a temporary name and then linked into
// place, so a second process making one at the same moment keeps the first one's key.
// Returns 0 or the error that stopped it.
int CreateKey(const QByteArray& path)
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
        return errno;
    int error = FileWrite::WriteAndSync(fd, key.Bytes) ? 0 : errno;
    ::close(fd);
    if (error == 0 && ::link(temp.constData(), path.constData()) != 0 && errno != EEXIST)
        error = errno;
    ::unlink(temp.constData());
    return error;
}

TKeyState LoadKey(TKey& key, bool create)
{
    if (!SodiumReady()) {
        TKeyState state;
        state.Problem = QStringLiteral("密码保护不可用：加密库无法启动");
        return state;
    }
    const QByteArray path = QFile::encodeName(KeyFilePath());
    TKeyState state = ReadKey(path, key);
    if (state.Usable || !create || !state.Missing)
        return state;
    if (const int error = CreateKey(path); error != 0) {
        state.Problem = QStringLiteral("无法创建密码密钥文件“%1”：%2")
                            .arg(KeyFilePath(), qt_error_string(error));
        return state;
    }
    return ReadKey(path, key);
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

// Whether a stored value is, or was, a protected text rather than a password written by
// hand: at least as many characters as the shortest protected text without its padding (a
// nonce and a tag, 54 characters), all of the Base64 alphabet, standard or URL-safe, and
// any "=" only at the end. A protected text that lost or gained padding, lost characters
// or had some changed within the alphabet stays one and is refused, never posted as its own
// text. A password written by hand is plain when it is shorter or holds any other character
// (a blank, other punctuation, a Chinese character); a longer one of letters and digits
// alone has to be entered in the settings, which store it protected.
bool InProtectedForm(const QByteArray& text)
{
    constexpr qsizetype shortest = (Overhead * 4 + 2) / 3;
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == '=')
        --end;
    if (end < shortest)
        return false;
    for (qsizetype i = 0; i < end; ++i) {
        const char c = text.at(i);
        const bool base64 = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '-' || c == '_';
        if (!base64)
            return false;
    }
    return true;
}

// The key's source and, once the keyring gave one, its key.
struct TKeyHome {
    TKeySource Source = TKeySource::File;
    TKey KeyringKey;
};

TKeyHome& KeyHome()
{
    static TKeyHome home;
    return home;
}

void SetKeyringKey(const QByteArray& key)
{
    TKey& held = KeyHome().KeyringKey;
    if (!held.Bytes.isEmpty())
        sodium_memzero(held.Bytes.data(), static_cast<size_t>(held.Bytes.size()));
    held.Bytes = key;
    held.Bytes.detach();
}

const QString KeyringProblem = QStringLiteral("桌面密钥环还没有给出密码密钥，请稍后再试");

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

TKeySource KeySource()
{
    return KeyHome().Source;
}

void KeyAwaited()
{
    KeyHome().Source = TKeySource::Waiting;
    SetKeyringKey(QByteArray());
}

void KeyFromKeyring(const QByteArray& key)
{
    if (key.size() != KeySize)
        throw EQuorvexError(QStringLiteral("Password protection is not available."));
    SetKeyringKey(key);
    KeyHome().Source = TKeySource::Keyring;
}

void KeyFromFile()
{
    KeyHome().Source = TKeySource::File;
    SetKeyringKey(QByteArray());
}

TKeyFileRead ReadKeyFile()
{
    TKeyFileRead read;
    TKey key;
    const TKeyState state = LoadKey(key, false);
    read.Missing = state.Missing;
    read.Problem = state.Problem;
    if (state.Usable)
        read.Key = key.Bytes;
    return read;
}

bool RemoveKeyFile(const QByteArray& key)
{
    TKey held;
    if (!LoadKey(held, false).Usable || held.Bytes != key)
        return false;
    return ::unlink(QFile::encodeName(KeyFilePath()).constData()) == 0;
}

QByteArray NewKey()
{
    if (!SodiumReady())
        throw EQuorvexError(QStringLiteral("Password protection is not available."));
    QByteArray key(KeySize, '\0');
    randombytes_buf(key.data(), static_cast<size_t>(KeySize));
    return key;
}

QByteArray Protect(const QByteArray& plain)
{
    switch (KeySource()) {
    case TKeySource::Keyring:
        return ProtectWithKey(plain, KeyHome().KeyringKey.Bytes);
    case TKeySource::Waiting:
        // A key file made now would fork the key from the keyring's.
        throw EKeyFileError(KeyringProblem);
    case TKeySource::File:
        break;
    }
    TKey key;
    const TKeyState state = LoadKey(key, true);
    if (!state.Usable)
        throw EKeyFileError(state.Problem);
    return ProtectWithKey(plain, key.Bytes);
}

std::optional<QByteArray> Unprotect(const QByteArray& text)
{
    TOpened opened = OpenStored(text);
    if (opened.Kind != TOpened::TKind::Opened)
        return std::nullopt;
    return std::move(opened.Plain);
}

TOpened OpenStored(const QByteArray& text)
{
    TOpened opened;
    if (!InProtectedForm(text))
        return opened;
    opened.Kind = TOpened::TKind::Unopenable;
    const std::optional<QByteArray> sealed = Sealed(text);
    if (!sealed) {
        opened.Why = QStringLiteral("它是加密保存的，但已经损坏");
        return opened;
    }
    if (KeySource() == TKeySource::Keyring) {
        if (std::optional<QByteArray> plain = Open(*sealed, KeyHome().KeyringKey.Bytes)) {
            opened.Kind = TOpened::TKind::Opened;
            opened.Plain = std::move(*plain);
            return opened;
        }
    }
    // A key file stays where it was never moved into the keyring: one made while no keyring
    // answered, or the one whose move is awaited.
    TKey key;
    const TKeyState state = LoadKey(key, false);
    if (state.Usable) {
        if (std::optional<QByteArray> plain = Open(*sealed, key.Bytes)) {
            opened.Kind = TOpened::TKind::Opened;
            opened.Plain = std::move(*plain);
            return opened;
        }
    }
    switch (KeySource()) {
    case TKeySource::Keyring:
        opened.Why = QStringLiteral("无法用桌面密钥环中的密码密钥解开：密钥已经换过或者丢失，"
                                    "或者密码已损坏");
        break;
    case TKeySource::Waiting:
        opened.Why = state.Usable || state.Missing ? KeyringProblem : state.Problem;
        break;
    case TKeySource::File:
        opened.Why =
            state.Usable
                ? QStringLiteral("无法用密码密钥文件“%1”中的密钥解开：密钥已经换过，或者密码已损坏")
                      .arg(KeyFilePath())
                : state.Problem;
        break;
    }
    return opened;
}

} // namespace Protection
