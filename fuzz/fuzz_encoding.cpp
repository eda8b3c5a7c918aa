// What a chat.ini was saved as, for any bytes: never a crash, and the promises the guess makes
// about the files it must not get wrong. A byte-order mark of UTF-16 says UTF-16; code page 936
// text (ASCII and GB2312 characters, no NUL byte) is never taken for anything else; a file
// without NUL bytes is never taken for UTF-16 without its mark; UTF-16 of ASCII text is UTF-16
// with or without the mark; and after a UTF-8 mark, text that is ASCII only is code page 936.

#include "core/iniencoding.h"

#include <cstddef>
#include <cstdint>

using IniEncoding::TEncoding;

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

const QByteArray Utf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// ASCII without NUL, one character per byte of the input.
QByteArray Ascii(const QByteArray& bytes)
{
    QByteArray text;
    for (const char c : bytes)
        text += char(static_cast<unsigned char>(c) % 0x7F + 1);
    return text;
}

// Code page 936 text of ASCII and GB2312 characters: a byte below 0x80 stands for itself
// (NUL aside), any other byte with the next one makes a GB2312 character.
QByteArray Gb2312(const QByteArray& bytes)
{
    QByteArray text;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        if (b < 0x80) {
            text += b == 0 ? ' ' : char(b);
        } else if (i + 1 < bytes.size()) {
            text += char(0xA1 + b % 94);
            text += char(0xA1 + static_cast<unsigned char>(bytes.at(++i)) % 94);
        }
    }
    return text;
}

QByteArray Utf16(const QByteArray& ascii, bool bigEndian)
{
    QByteArray text;
    for (const char c : ascii) {
        text += bigEndian ? '\0' : c;
        text += bigEndian ? c : '\0';
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const TEncoding guess = IniEncoding::Guess(bytes);
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        Check(guess == TEncoding::Utf16);
    if (!bytes.contains('\0') && !bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF"))
        Check(guess != TEncoding::Utf16);

    const QByteArray gb = Gb2312(bytes);
    if (!gb.startsWith(Utf8Bom))
        Check(IniEncoding::Guess(gb) == TEncoding::Cp936);

    const QByteArray ascii = Ascii(bytes);
    Check(IniEncoding::Guess(ascii) == TEncoding::Cp936);
    Check(IniEncoding::Guess(Utf8Bom + ascii) == TEncoding::Cp936);
    if (!ascii.isEmpty()) {
        for (const bool bigEndian : {false, true}) {
            const QByteArray utf16 = Utf16(ascii, bigEndian);
            Check(IniEncoding::Guess(utf16) == TEncoding::Utf16);
            const QByteArray bom = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
            Check(IniEncoding::Guess(bom + utf16) == TEncoding::Utf16);
        }
    }
    return 0;
}
