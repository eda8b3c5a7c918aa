#pragma once
// Password protection: authenticated encryption under a random key that only this user can
// read. A protected text is one line of standard Base64, so it can stand as a value in
// chat.ini.
//
// The key lives in the desktop's keyring where one answers; the platform layer asks it at
// start (its answer comes later, on the event loop) and tells this module through the Key*
// calls below. Until it is asked, and where no keyring answers, the key is a 0600 file in the
// per-user data folder, made on first use. While the keyring's answer is awaited nothing new
// is protected and no key file is made, so the key never forks on a race.

#include <QByteArray>
#include <QString>

#include <optional>

namespace Protection {

constexpr qsizetype KeySize = 32;
// What protection adds to the bytes before Base64: a nonce and a tag.
constexpr qsizetype Overhead = 24 + 16;

// The most bytes whose protected text takes at most that many characters.
constexpr qsizetype MaxPlainSize(qsizetype textSize)
{
    return textSize / 4 * 3 - Overhead;
}

// Full path of the user's key file.
QString KeyFilePath();

// Protects the bytes under the user's key, making the key when there is none. Throws
// EKeyFileError, naming the key file and what is wrong with it, when there is no usable key
// (a key file of another user, one that others may read or write, a link, a wrong size...).
QByteArray Protect(const QByteArray& plain);
// The bytes that Protect was given, or nothing when the text is not a protected text made
// under this user's key (plain text, a damaged text, another key, no usable key file).
std::optional<QByteArray> Unprotect(const QByteArray& text);

// A stored value, opened. A value in the form of a protected text is one, even when damaged:
// at least 54 characters (a nonce and a tag) of the Base64 alphabet, standard or URL-safe,
// with "=" only at the end; anything else was written by hand and is plain.
struct TOpened {
    enum class TKind {
        Plain,      // not in protected form: the value is the password itself
        Opened,     // Plain holds what was protected
        Unopenable, // protected, but damaged or not to be opened with this user's key now;
                    // Why says why
    };
    TKind Kind = TKind::Plain;
    QByteArray Plain;
    QString Why;
};
TOpened OpenStored(const QByteArray& text);

// Where the key comes from.
enum class TKeySource {
    File,    // the key file (the start, and where no keyring answers)
    Waiting, // the keyring was asked and has not answered yet
    Keyring, // the key the keyring gave back
};
TKeySource KeySource();
// The keyring was asked for the key.
void KeyAwaited();
// The keyring gave back this key (KeySize bytes): it is the key from now on.
void KeyFromKeyring(const QByteArray& key);
// No keyring answered: the key file is the key, as before.
void KeyFromFile();

// The key file's key, never making one. Missing tells a file that is not there from one
// that cannot be used (Problem says why).
struct TKeyFileRead {
    std::optional<QByteArray> Key;
    bool Missing = false;
    QString Problem;
};
TKeyFileRead ReadKeyFile();
// Removes the key file once its key is safe elsewhere: only while it still holds exactly
// that key. False when it holds another, or could not be removed.
bool RemoveKeyFile(const QByteArray& key);
// A new random key.
QByteArray NewKey();

// The same under a given key of KeySize bytes.
QByteArray ProtectWithKey(const QByteArray& plain, const QByteArray& key);
std::optional<QByteArray> UnprotectWithKey(const QByteArray& text, const QByteArray& key);

} // namespace Protection
