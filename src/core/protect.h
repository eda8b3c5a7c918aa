#pragma once
// Password protection: authenticated encryption under a random key that only this user can
// read (a 0600 file in the per-user data folder, made on first use). A protected text is one
// line of standard Base64, so it can stand as a value in chat.ini.

#include <QByteArray>
#include <QString>

#include <optional>

namespace Protection {

constexpr qsizetype KeySize = 32;

// Full path of the user's key file.
QString KeyFilePath();

// Protects the bytes under the user's key, making the key when there is none. Throws
// EQuorvexError when there is no usable key (a key file of another user, or one that others
// may read or write).
QByteArray Protect(const QByteArray& plain);
// The bytes that Protect was given, or nothing when the text is not a protected text made
// under this user's key (plain text, a damaged text, another key, no usable key file).
std::optional<QByteArray> Unprotect(const QByteArray& text);

// The same under a given key of KeySize bytes.
QByteArray ProtectWithKey(const QByteArray& plain, const QByteArray& key);
std::optional<QByteArray> UnprotectWithKey(const QByteArray& text, const QByteArray& key);

} // namespace Protection
