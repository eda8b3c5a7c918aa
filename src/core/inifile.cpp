#include "core/inifile.h"

#include "core/errors.h"

#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <QSet>

#include <cstring>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray Eol = QByteArrayLiteral("\r\n");
const QByteArray Utf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Length of the character at i: two bytes for a lead byte followed by a trail byte.
qsizetype CharLength(const char* p, qsizetype i, qsizetype end)
{
    const auto lead = static_cast<unsigned char>(p[i]);
    if (lead >= 0x81 && lead <= 0xFE && i + 1 < end) {
        const auto trail = static_cast<unsigned char>(p[i + 1]);
        if (trail >= 0x40 && trail <= 0xFE)
            return 2;
    }
    return 1;
}

QByteArrayView Trimmed(QByteArrayView v)
{
    qsizetype b = 0;
    qsizetype e = v.size();
    while (b < e && IsBlank(v[b]))
        ++b;
    while (e > b && IsBlank(v[e - 1]))
        --e;
    return v.sliced(b, e - b);
}

// The form in which names are compared: trimmed, Latin letters lowered, double-byte
// characters left whole (their trail byte may look like a letter).
QByteArray Folded(QByteArrayView name)
{
    name = Trimmed(name);
    QByteArray out(name.data(), name.size());
    char* p = out.data();
    for (qsizetype i = 0; i < out.size();) {
        const qsizetype len = CharLength(p, i, out.size());
        if (len == 1 && p[i] >= 'A' && p[i] <= 'Z')
            p[i] = static_cast<char>(p[i] - 'A' + 'a');
        i += len;
    }
    return out;
}

struct TLine {
    qsizetype Start = 0;
    qsizetype End = 0;  // end of the text, before the line break
    qsizetype Next = 0; // start of the following line
    bool HasBreak() const { return Next > End; }
};

TLine LineAt(const QByteArray& bytes, qsizetype pos)
{
    const char* p = bytes.constData();
    const qsizetype size = bytes.size();
    TLine line;
    line.Start = pos;
    qsizetype i = pos;
    while (i < size && p[i] != '\r' && p[i] != '\n')
        ++i;
    line.End = i;
    if (i < size)
        i += (p[i] == '\r' && i + 1 < size && p[i + 1] == '\n') ? 2 : 1;
    line.Next = i;
    return line;
}

enum class TKind { Other, Section, Entry };

struct TParsed {
    TKind Kind = TKind::Other;
    QByteArrayView Name;      // section name or key, trimmed
    qsizetype ValueStart = 0; // just after "=" of an entry
};

TParsed Parse(const QByteArray& bytes, const TLine& line)
{
    const char* p = bytes.constData();
    qsizetype text = line.Start;
    if (text == 0 && bytes.startsWith(Utf8Bom) && line.End >= Utf8Bom.size())
        text = Utf8Bom.size();

    TParsed parsed;
    qsizetype i = text;
    while (i < line.End && IsBlank(p[i]))
        ++i;
    if (i < line.End && p[i] == '[') {
        for (qsizetype j = i + 1; j < line.End; j += CharLength(p, j, line.End)) {
            if (p[j] == ']') {
                parsed.Kind = TKind::Section;
                parsed.Name = Trimmed(QByteArrayView(p + i + 1, j - i - 1));
                return parsed;
            }
        }
    }
    // No trail byte is "=" (0x3D), so a byte search cannot split a character.
    const void* eq = memchr(p + text, '=', static_cast<size_t>(line.End - text));
    if (eq) {
        const qsizetype at = static_cast<const char*>(eq) - p;
        parsed.Kind = TKind::Entry;
        parsed.Name = Trimmed(QByteArrayView(p + text, at - text));
        parsed.ValueStart = at + 1;
    }
    return parsed;
}

struct TSection {
    TLine Header;
    qsizetype BodyEnd = 0; // start of the next section line, or the end of the text
};

std::optional<TSection> FindSection(const QByteArray& bytes, const QByteArray& section)
{
    const QByteArray wanted = Folded(section);
    std::optional<TSection> found;
    for (qsizetype pos = 0; pos < bytes.size();) {
        const TLine line = LineAt(bytes, pos);
        const TParsed parsed = Parse(bytes, line);
        if (parsed.Kind == TKind::Section) {
            if (found) {
                found->BodyEnd = line.Start;
                return found;
            }
            if (Folded(parsed.Name) == wanted)
                found = TSection{line, bytes.size()};
        }
        pos = line.Next;
    }
    return found;
}

// Calls f(line, parsed) for each entry of the section, in file order, while f returns true.
template <typename F> void ForEachEntry(const QByteArray& bytes, const TSection& section, F f)
{
    for (qsizetype pos = section.Header.Next; pos < section.BodyEnd;) {
        const TLine line = LineAt(bytes, pos);
        const TParsed parsed = Parse(bytes, line);
        if (parsed.Kind == TKind::Entry && !f(line, parsed))
            return;
        pos = line.Next;
    }
}

} // namespace

QByteArray TIniText::ReadString(const QByteArray& section, const QByteArray& key) const
{
    const std::optional<TSection> found = FindSection(FBytes, section);
    if (!found)
        return {};
    const QByteArray wanted = Folded(key);
    QByteArray value;
    ForEachEntry(FBytes, *found, [&](const TLine& line, const TParsed& parsed) {
        if (Folded(parsed.Name) != wanted)
            return true;
        const QByteArrayView text = Trimmed(
            QByteArrayView(FBytes.constData() + parsed.ValueStart, line.End - parsed.ValueStart));
        value = text.first(qMin(text.size(), ValueBufferSize - 1)).toByteArray();
        return false;
    });
    return value;
}

QByteArrayList TIniText::ReadSection(const QByteArray& section) const
{
    QByteArrayList keys;
    const std::optional<TSection> found = FindSection(FBytes, section);
    if (!found)
        return keys;
    // Each key takes its length and a terminator; one more byte ends the list. The key that
    // overflows the budget is listed cut short and ends the list.
    qsizetype room = SectionBufferSize - 1;
    QSet<QByteArray> seen;
    ForEachEntry(FBytes, *found, [&](const TLine&, const TParsed& parsed) {
        if (!seen.contains(Folded(parsed.Name))) {
            seen.insert(Folded(parsed.Name));
            if (parsed.Name.size() + 1 <= room) {
                keys.append(parsed.Name.toByteArray());
                room -= parsed.Name.size() + 1;
            } else {
                if (room > 1)
                    keys.append(parsed.Name.first(room - 1).toByteArray());
                return false;
            }
        }
        return true;
    });
    return keys;
}

bool TIniText::CanStore(const QByteArray& section, const QByteArray& key, const QByteArray& value)
{
    for (const QByteArray* text : {&section, &key, &value}) {
        if (text->contains('\r') || text->contains('\n'))
            return false;
    }
    // Parse the two lines that would be written, each placed after a line break so that a
    // byte-order-mark look-alike at the start cannot matter.
    const QByteArray header = Eol + '[' + section + ']';
    const TParsed h = Parse(header, LineAt(header, Eol.size()));
    if (h.Kind != TKind::Section || h.Name != Trimmed(section))
        return false;
    const QByteArray entry = Eol + key + '=' + value;
    const TParsed e = Parse(entry, LineAt(entry, Eol.size()));
    return e.Kind == TKind::Entry && e.Name == Trimmed(key) &&
           Trimmed(QByteArrayView(entry).sliced(e.ValueStart)) == Trimmed(value);
}

bool TIniText::WriteString(const QByteArray& section, const QByteArray& key,
                           const QByteArray& value)
{
    if (!CanStore(section, key, value))
        return false;
    const QByteArray entry = key + '=' + value;
    const std::optional<TSection> found = FindSection(FBytes, section);
    if (!found) {
        if (!FBytes.isEmpty() && !FBytes.endsWith('\n') && !FBytes.endsWith('\r'))
            FBytes += Eol;
        FBytes += '[' + section + ']' + Eol + entry + Eol;
        return true;
    }

    const QByteArray wanted = Folded(key);
    TLine last = found->Header;
    std::optional<std::pair<TLine, TParsed>> same;
    ForEachEntry(FBytes, *found, [&](const TLine& line, const TParsed& parsed) {
        if (Folded(parsed.Name) == wanted) {
            same = std::make_pair(line, parsed);
            return false;
        }
        last = line;
        return true;
    });
    if (same) {
        const qsizetype from = same->second.ValueStart;
        FBytes.replace(from, same->first.End - from, value);
        return true;
    }
    // After the section's last entry, so blank or comment lines before the next section
    // stay where they are.
    if (last.HasBreak())
        FBytes.insert(last.Next, entry + Eol);
    else
        FBytes.insert(last.End, Eol + entry + Eol);
    return true;
}

bool TIniText::DeleteKey(const QByteArray& section, const QByteArray& key)
{
    const std::optional<TSection> found = FindSection(FBytes, section);
    if (!found)
        return false;
    const QByteArray wanted = Folded(key);
    QList<TLine> doomed;
    ForEachEntry(FBytes, *found, [&](const TLine& line, const TParsed& parsed) {
        if (Folded(parsed.Name) == wanted)
            doomed.append(line);
        return true;
    });
    if (doomed.isEmpty())
        return false;
    // One pass, so that a file full of repeats of one key does not take quadratic time.
    QByteArray kept;
    kept.reserve(FBytes.size());
    qsizetype from = 0;
    for (const TLine& line : doomed) {
        kept.append(QByteArrayView(FBytes).sliced(from, line.Start - from));
        from = line.Next;
    }
    kept.append(QByteArrayView(FBytes).sliced(from));
    FBytes = kept;
    return true;
}

namespace {

// What the file at a path holds; Exists is false when there is nothing there.
struct TContent {
    bool Exists = false;
    bool Readable = false;
    QByteArray Bytes;
};

TContent LoadFile(const QString& fileName)
{
    TContent content;
    struct stat st {};
    const QByteArray native = QFile::encodeName(fileName);
    if (::stat(native.constData(), &st) != 0)
        return content;
    content.Exists = true;
    QFile file(fileName);
    if (S_ISREG(st.st_mode) && file.open(QIODevice::ReadOnly)) {
        content.Bytes = file.readAll();
        content.Readable = file.error() == QFileDevice::NoError;
    }
    return content;
}

// A file the user may not write, or one marked read-only by having no write bit at all
// (honoured even for the superuser, as a read-only file is elsewhere).
bool IsWritable(const QString& fileName)
{
    const QByteArray native = QFile::encodeName(fileName);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return false;
    return S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
           ::access(native.constData(), W_OK) == 0;
}

// Read-modify-write under the lock beside the file, so that writers in other objects or
// processes never lose each other's entries, and written whole through a temporary file, so
// that no reader ever sees a half-written file. Returns false when the write was refused.
template <typename F> bool Update(const QString& fileName, bool createMissing, F edit)
{
    QLockFile lock(fileName + QStringLiteral(".lock"));
    if (!lock.tryLock(30000) && lock.error() == QLockFile::LockFailedError)
        return false;
    // Any other lock error means no lock file can be made beside chat.ini (a read-only
    // folder); the write then goes ahead unlocked, and the save below decides.

    const TContent content = LoadFile(fileName);
    if (content.Exists && (!content.Readable || !IsWritable(fileName)))
        return false;
    if (!content.Exists && !createMissing)
        return true;
    TIniText text(content.Bytes);
    if (!edit(text) || (content.Exists && text.Bytes() == content.Bytes))
        return true;

    QSaveFile file(fileName);
    // A folder that takes no new files still lets a writable chat.ini be rewritten in place.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(text.Bytes()) != text.Bytes().size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

TIniFile::TIniFile(const QString& fileName)
    : FFileName(fileName)
{
}

QByteArray TIniFile::Load() const
{
    return LoadFile(FFileName).Bytes;
}

QByteArray TIniFile::ReadString(const QByteArray& section, const QByteArray& key) const
{
    return TIniText(Load()).ReadString(section, key);
}

QByteArrayList TIniFile::ReadSection(const QByteArray& section) const
{
    return TIniText(Load()).ReadSection(section);
}

void TIniFile::WriteString(const QByteArray& section, const QByteArray& key,
                           const QByteArray& value)
{
    if (!TIniText::CanStore(section, key, value) || !Update(FFileName, true, [&](TIniText& text) {
            return text.WriteString(section, key, value);
        }))
        throw EIniFileException(FFileName);
}

void TIniFile::DeleteKey(const QByteArray& section, const QByteArray& key)
{
    Update(FFileName, false, [&](TIniText& text) { return text.DeleteKey(section, key); });
}
