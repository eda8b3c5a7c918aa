#pragma once
// Code page 936 ("narrow texts"). The program keeps every text as code-page-936 bytes;
// these helpers convert only where a text meets a widget or the browser.

#include <QByteArray>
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

// True for a byte that starts a double-byte character (0x81 to 0xFE).
inline bool IsLeadByte(unsigned char b)
{
    return b >= 0x81 && b <= 0xFE;
}

// The first n bytes (all of them when shorter), cutting a double-byte character in two
// when n falls inside one, as a byte-wise cut does.
inline QByteArray Cut(const QByteArray& bytes, qsizetype n)
{
    return bytes.left(n);
}

} // namespace Cp936
