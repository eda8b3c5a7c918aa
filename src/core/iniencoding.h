#pragma once
// chat.ini is code page 936. A file saved by an editor in UTF-8 or UTF-16 reads as garbage
// (names garbled, lists empty, logins that post nothing), so the program says so once at start,
// and how to put it right; it never converts the file itself.

#include <QByteArray>
#include <QString>

namespace IniEncoding {

enum class TEncoding {
    Cp936, // code page 936, or nothing that says otherwise
    Utf8,  // valid UTF-8 with multi-byte characters that cannot be meant as code page 936
    Utf16, // a UTF-16 byte-order mark, or the NUL bytes of UTF-16 text
};

// What the bytes of a chat.ini were saved as.
TEncoding Guess(const QByteArray& bytes);

// For the file at the path: empty when it can be read as code page 936 (or is not there);
// otherwise a message for the user, in Chinese, naming the file, what is wrong with it and
// how to fix it.
QString Warning(const QString& path);

} // namespace IniEncoding
