#pragma once
// Code page 936 ("narrow texts"). The program keeps every text as code-page-936 bytes;
// these helpers convert only where a text meets a widget or the browser.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace Cp936 {

// Wide to narrow. A character with no code-page-936 form becomes "?", and so does a
// surrogate without its partner, which never takes the character after it along.
QByteArray Encode(const QString& text);
// True when every character of the text has a code-page-936 form, so that Encode keeps
// it as it is. Names and passwords that the user enters must pass this before they are
// stored or posted: a "?" in their place would make another entry of them.
bool CanEncode(const QString& text);
// Narrow to wide. Bytes that form no character decode to U+FFFD.
QString Decode(const QByteArray& bytes);

// The byte classes of code page 936, for every rule that walks narrow text byte by byte (the
// INI store, the codec, the menu accelerators): a double-byte character is a lead byte
// followed by a trail byte; any other byte stands alone.

// True for a byte that starts a double-byte character (0x81 to 0xFE).
inline bool IsLeadByte(unsigned char b)
{
    return b >= 0x81 && b <= 0xFE;
}

// True for a byte that ends a double-byte character (0x40 to 0xFE, except 0x7F). A trail byte
// may look like an ASCII letter or "]", so it is never folded nor taken for a delimiter.
inline bool IsTrailByte(unsigned char b)
{
    return b >= 0x40 && b <= 0xFE && b != 0x7F;
}

// Length of the character that starts at bytes[i]: 2 for a lead byte followed by a trail
// byte, otherwise 1 (a lone lead byte counts as a character of its own).
inline qsizetype CharLength(QByteArrayView bytes, qsizetype i)
{
    if (i + 1 < bytes.size() && IsLeadByte(static_cast<unsigned char>(bytes[i])) &&
        IsTrailByte(static_cast<unsigned char>(bytes[i + 1])))
        return 2;
    return 1;
}

// The first n bytes (all of them when shorter), cut before a double-byte character that
// would not fit whole: half a character would show as a stray mark.
inline QByteArray Cut(const QByteArray& bytes, qsizetype n)
{
    if (bytes.size() <= n)
        return bytes;
    qsizetype end = 0;
    while (end < n) {
        const qsizetype next = end + CharLength(bytes, end);
        if (next > n)
            break;
        end = next;
    }
    return bytes.left(end);
}

} // namespace Cp936
