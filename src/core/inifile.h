#pragma once
// The INI store behind TConf. TIniText holds the rules on a byte buffer (parse, read, list,
// edit) so they can be exercised without a file; TIniFile applies them to a file on every
// call, keeping no copy of it.
//
// The rules, for code-page-936 text:
// - Lines end with CR LF, LF or CR; lines the store does not edit keep their bytes.
// - A section line starts, after blanks, with "[" and has a "]"; the name between is
//   trimmed. An entry line holds a "="; the key is the text before the first "=", the value
//   the text after it, both trimmed of blanks (space, tab). Other lines are ignored.
// - Names match without regard to the case of single-byte Latin letters; a double-byte
//   character (a lead and a trail byte of code page 936, cp936.h) is never folded nor split.
// - Duplicates: the first section of a name is the section, later ones are ignored; within
//   it the first entry of a key gives its value and place, and deleting a key removes
//   every line of it, so a deleted key never comes back.
// - A UTF-8 byte-order mark at the start of the file is passed over.

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <utility>

// Why an entry cannot be written as it is: it would not read back as written.
enum class TIniFault {
    None,
    BlankName,            // a key of blanks only, or none: it would be stored as an empty name
    LineBreakInName,      // CR or LF in the key
    NulInName,            // a NUL byte in the key
    EqualsInName,         // "=" in the key: the key would end there
    NameLooksLikeSection, // "[...]": the line would read as a section
    LineBreakInValue,
    NulInValue,
    BracketInValue, // a key starting with "[" and a value holding "]"
    SectionName,    // a section name that no section line can hold
};

// The message for a refused entry, in the words of the settings dialog: a name and its
// address ("网址").
QString FaultMessage(TIniFault fault);

class TIniText {
public:
    static constexpr qsizetype ValueBufferSize = 2048;    // a value is read as 2047 bytes at most
    static constexpr qsizetype SectionBufferSize = 16384; // budget of one key list

    TIniText() = default;
    explicit TIniText(QByteArray bytes)
        : FBytes(std::move(bytes))
    {
    }

    const QByteArray& Bytes() const { return FBytes; }

    // The key's value, trimmed and cut to 2047 bytes; empty when absent.
    QByteArray ReadString(const QByteArray& section, const QByteArray& key) const;
    // The section's keys in file order, within the list budget; empty when absent.
    QByteArrayList ReadSection(const QByteArray& section) const;
    // Replaces the value in place, or appends the entry to its section, or appends the
    // section. Returns false, changing nothing, when the entry could not be read back as
    // written (a line break or NUL anywhere, "=" in the key, "]" in the section name...):
    // Check says why.
    bool WriteString(const QByteArray& section, const QByteArray& key, const QByteArray& value);
    // Removes the key's lines; returns whether anything changed.
    bool DeleteKey(const QByteArray& section, const QByteArray& key);

    // Whether an entry with these names and value would read back as written, and if not, why.
    static TIniFault Check(const QByteArray& section, const QByteArray& key,
                           const QByteArray& value);
    static bool CanStore(const QByteArray& section, const QByteArray& key, const QByteArray& value);

private:
    QByteArray FBytes;
};

class TIniFile {
public:
    explicit TIniFile(const QString& fileName);

    const QString& FileName() const { return FFileName; }

    // Reads never fail: a missing or unreadable file reads as an empty one. The file is read
    // and written as safefile.h describes.
    QByteArray ReadString(const QByteArray& section, const QByteArray& key) const;
    QByteArrayList ReadSection(const QByteArray& section) const;
    // Throws EIniNameError, saying what is wrong, for an entry the file cannot hold,
    // EIniEncodingError, with the warning of iniencoding.h, for a file saved in another
    // encoding, and EIniFileException ("Unable to write to %s") when the file refuses the
    // write; the file is then left as it was.
    void WriteString(const QByteArray& section, const QByteArray& key, const QByteArray& value);
    // A file in another encoding is refused as by WriteString; any other refused delete
    // changes nothing and reports nothing.
    void DeleteKey(const QByteArray& section, const QByteArray& key);

private:
    QByteArray Load() const;

    QString FFileName;
};
