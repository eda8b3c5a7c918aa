#pragma once
// chat.ini is code page 936. A file saved by an editor in UTF-8 or UTF-16 reads as garbage
// (names garbled, lists empty, logins that post nothing), so the program says so at start and
// when the settings open, and how to put it right. It never converts the file itself, and it
// writes nothing into it while it is in another encoding: code page 936 bytes in a UTF-16 file
// would spoil it for every program.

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
// The same for the bytes of the file at the path, as a writer read them.
QString Warning(const QString& path, const QByteArray& bytes);

} // namespace IniEncoding
