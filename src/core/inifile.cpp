#include "core/inifile.h"

#include "core/cp936.h"
#include "core/errors.h"
#include "core/iniencoding.h"
#include "core/safefile.h"

#include <QSet>

#include <cstring>
#include <functional>
#include <optional>

namespace {

const QByteArray Eol = QByteArrayLiteral("\r\n");
const QByteArray Utf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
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
        const qsizetype len = Cp936::CharLength(out, i);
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
        const QByteArrayView text(p, line.End);
        for (qsizetype j = i + 1; j < line.End; j += Cp936::CharLength(text, j)) {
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

namespace {

// The line as the store would parse it, placed after a line break so that a
// byte-order-mark look-alike at the start cannot matter.
TParsed ParseLine(const QByteArray& text, QByteArray& buffer)
{
    buffer = Eol + text;
    return Parse(buffer, LineAt(buffer, Eol.size()));
}

bool HasLineBreak(const QByteArray& text)
{
    return text.contains('\r') || text.contains('\n');
}

} // namespace

TIniFault TIniText::Check(const QByteArray& section, const QByteArray& key, const QByteArray& value)
{
    QByteArray line;
    const TParsed header = ParseLine('[' + section + ']', line);
    if (HasLineBreak(section) || section.contains('\0') || header.Kind != TKind::Section ||
        header.Name != Trimmed(section))
        return TIniFault::SectionName;

    if (Trimmed(key).isEmpty())
        return TIniFault::BlankName;
    if (HasLineBreak(key))
        return TIniFault::LineBreakInName;
    if (key.contains('\0'))
        return TIniFault::NulInName;
    if (key.contains('='))
        return TIniFault::EqualsInName;
    if (ParseLine(key, line).Kind == TKind::Section)
        return TIniFault::NameLooksLikeSection;
    if (HasLineBreak(value))
        return TIniFault::LineBreakInValue;
    if (value.contains('\0'))
        return TIniFault::NulInValue;

    const TParsed entry = ParseLine(key + '=' + value, line);
    if (entry.Kind == TKind::Section)
        return TIniFault::BracketInValue;
    // What remains cannot happen by the rules above; kept so that nothing is ever written
    // that would not read back.
    if (entry.Kind != TKind::Entry || entry.Name != Trimmed(key) ||
        Trimmed(QByteArrayView(line).sliced(entry.ValueStart)) != Trimmed(value))
        return TIniFault::SectionName;
    return TIniFault::None;
}

bool TIniText::CanStore(const QByteArray& section, const QByteArray& key, const QByteArray& value)
{
    return Check(section, key, value) == TIniFault::None;
}

QString FaultMessage(TIniFault fault)
{
    switch (fault) {
    case TIniFault::None:
        break;
    case TIniFault::BlankName:
        return QStringLiteral("名称不能为空，也不能只有空格    ");
    case TIniFault::LineBreakInName:
        return QStringLiteral("名称中不能有换行    ");
    case TIniFault::NulInName:
        return QStringLiteral("名称中不能有空字符    ");
    case TIniFault::EqualsInName:
        return QStringLiteral("名称中不能有“=”    ");
    case TIniFault::NameLooksLikeSection:
        return QStringLiteral("名称不能写成“[…]”的样子    ");
    case TIniFault::LineBreakInValue:
        return QStringLiteral("网址中不能有换行    ");
    case TIniFault::NulInValue:
        return QStringLiteral("网址中不能有空字符    ");
    case TIniFault::BracketInValue:
        return QStringLiteral("名称以“[”开头时，网址中不能有“]”    ");
    case TIniFault::SectionName:
        return QStringLiteral("这个名称不能存入配置文件    ");
    }
    return QString();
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

TIniFile::TIniFile(const QString& fileName)
    : FFileName(fileName)
{
}

QByteArray TIniFile::Load() const
{
    return SafeFile::Read(FFileName).Bytes;
}

QByteArray TIniFile::ReadString(const QByteArray& section, const QByteArray& key) const
{
    return TIniText(Load()).ReadString(section, key);
}

QByteArrayList TIniFile::ReadSection(const QByteArray& section) const
{
    return TIniText(Load()).ReadSection(section);
}

namespace {

// Edits the file's bytes under the write lock, unless they are in another encoding: code page
// 936 bytes written into them would spoil the file. The check is made on the bytes the edit
// is given, so that a file saved anew meanwhile is not missed. Returns what Update returns.
bool EditCp936(const QString& path, bool createMissing,
               const std::function<bool(TIniText& text)>& edit)
{
    QString foreign;
    const bool updated = SafeFile::Update(path, createMissing, [&](QByteArray& bytes) {
        if (IniEncoding::Guess(bytes) != IniEncoding::TEncoding::Cp936) {
            foreign = IniEncoding::Warning(path, bytes);
            return false;
        }
        TIniText text(bytes);
        if (!edit(text))
            return false;
        bytes = text.Bytes();
        return true;
    });
    if (!foreign.isEmpty())
        throw EIniEncodingError(foreign);
    return updated;
}

} // namespace

void TIniFile::WriteString(const QByteArray& section, const QByteArray& key,
                           const QByteArray& value)
{
    // What is wrong with a name is told as such; the file's own error is kept for the file.
    if (const TIniFault fault = TIniText::Check(section, key, value); fault != TIniFault::None)
        throw EIniNameError(FaultMessage(fault));
    const bool written = EditCp936(
        FFileName, true, [&](TIniText& text) { return text.WriteString(section, key, value); });
    if (!written)
        throw EIniFileException(FFileName);
}

void TIniFile::DeleteKey(const QByteArray& section, const QByteArray& key)
{
    EditCp936(FFileName, false, [&](TIniText& text) { return text.DeleteKey(section, key); });
}
