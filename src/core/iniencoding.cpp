#include "core/iniencoding.h"

#include "core/cp936.h"
#include "core/safefile.h"

#include <utility>

namespace IniEncoding {
namespace {

// Length of the UTF-8 sequence at i, or 0 when none starts there (overlong forms, surrogates
// and code points beyond U+10FFFF are no UTF-8).
qsizetype Utf8Length(const QByteArray& bytes, qsizetype i)
{
    const auto at = [&](qsizetype k) {
        return static_cast<unsigned char>(bytes.at(k));
    };
    const unsigned char b = at(i);
    if (b < 0x80)
        return 1;
    qsizetype length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        if (b == 0xE0)
            low = 0xA0;
        else if (b == 0xED)
            high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        if (b == 0xF0)
            low = 0x90;
        else if (b == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (qsizetype k = 1; k < length; ++k) {
        const unsigned char c = at(i + k);
        if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

// Valid UTF-8 holding at least one multi-byte character.
bool IsMultiByteUtf8(const QByteArray& bytes)
{
    bool multiByte = false;
    for (qsizetype i = 0; i < bytes.size();) {
        const qsizetype length = Utf8Length(bytes, i);
        if (length == 0)
            return false;
        multiByte = multiByte || length > 1;
        i += length;
    }
    return multiByte;
}

// Whether the bytes read as code page 936 holding only characters of GB2312, as a Chinese
// chat.ini does. The UTF-8 form of Chinese text almost never does: its continuation bytes
// (0x80-0xBF) fall where GB2312 has no character, or leave a lead byte without its trail.
bool IsGb2312Text(const QByteArray& bytes)
{
    for (qsizetype i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        if (b < 0x80) {
            ++i;
            continue;
        }
        if (Cp936::CharLength(bytes, i) != 2 || b < 0xA1 ||
            static_cast<unsigned char>(bytes.at(i + 1)) < 0xA1)
            return false;
        i += 2;
    }
    return true;
}

// The zero bytes of UTF-16 text at even and at odd offsets.
std::pair<qsizetype, qsizetype> ZerosBySide(const QByteArray& bytes)
{
    qsizetype zeros[2] = {0, 0};
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) == '\0')
            ++zeros[i % 2];
    }
    return {zeros[0], zeros[1]};
}

// UTF-16 without a byte-order mark: the zero high bytes of its ASCII characters (brackets,
// "=", addresses) put NUL bytes on one side far more than on the other. Code page 936 text
// holds no NUL byte at all.
bool LooksLikeUtf16(const QByteArray& bytes)
{
    const auto [even, odd] = ZerosBySide(bytes);
    const qsizetype pairs = bytes.size() / 2;
    const qsizetype more = qMax(even, odd);
    const qsizetype fewer = qMin(even, odd);
    return pairs > 0 && more * 4 >= pairs && more >= fewer * 4;
}

// iconv's name for the file's form of UTF-16. With a byte-order mark "UTF-16" reads either
// order and drops the mark (naming the order would keep the mark, which GBK cannot hold);
// without one, "UTF-16" takes an order of its own choosing, so the order is named.
QString Utf16Name(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QStringLiteral("UTF-16");
    // The zero high bytes of ASCII characters come second in little-endian text.
    const auto [even, odd] = ZerosBySide(bytes);
    return odd >= even ? QStringLiteral("UTF-16LE") : QStringLiteral("UTF-16BE");
}

// The command that gives the GBK text of a UTF-8 chat.ini on its standard output. iconv keeps
// a byte-order mark as a character, which GBK cannot hold, so a mark is cut off first.
QString Utf8Command(const QByteArray& bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF")
               ? QStringLiteral("tail -c +4 chat.ini | iconv -f UTF-8 -t GBK")
               : QStringLiteral("iconv -f UTF-8 -t GBK chat.ini");
}

} // namespace

TEncoding Guess(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || LooksLikeUtf16(bytes))
        return TEncoding::Utf16;
    // A UTF-8 byte-order mark says what the file is; the store passes over it.
    static const QByteArray bom = QByteArrayLiteral("\xEF\xBB\xBF");
    if (bytes.startsWith(bom))
        return IsMultiByteUtf8(bytes.mid(bom.size())) ? TEncoding::Utf8 : TEncoding::Cp936;
    return IsMultiByteUtf8(bytes) && !IsGb2312Text(bytes) ? TEncoding::Utf8 : TEncoding::Cp936;
}

QString Warning(const QString& path)
{
    const SafeFile::TContent content = SafeFile::Read(path);
    if (!content.Readable)
        return QString();
    return Warning(path, content.Bytes);
}

QString Warning(const QString& path, const QByteArray& bytes)
{
    // The last sentence holds whether the message comes at start or for a refused write.
    const QString tail =
        QStringLiteral("然后重新启动本程序。在它改存为 GBK 编码之前，本程序不会改动这个文件，"
                       "设置中的更改也不会保存。    ");
    switch (Guess(bytes)) {
    case TEncoding::Cp936:
        break;
    case TEncoding::Utf8:
        return QStringLiteral("配置文件“%1”是用 UTF-8 编码保存的，而本程序只认 GBK（GB2312）编码，"
                              "所以其中的中文名称会显示成乱码，登录也会失败。\n"
                              "请用文本编辑器把它另存为 GBK 编码，或者在它所在的文件夹里运行：\n"
                              "%2 > chat-gbk.ini && mv chat-gbk.ini chat.ini\n")
                   .arg(path, Utf8Command(bytes)) +
               tail;
    case TEncoding::Utf16:
        return QStringLiteral(
                   "配置文件“%1”是用 UTF-16（Unicode）编码保存的，而本程序只认 GBK（GB2312）"
                   "编码，所以读不出其中的用户、聊天室和网站。\n"
                   "请用文本编辑器把它另存为 GBK 编码，或者在它所在的文件夹里运行：\n"
                   "iconv -f %2 -t GBK chat.ini > chat-gbk.ini && mv chat-gbk.ini chat.ini\n")
                   .arg(path, Utf16Name(bytes)) +
               tail;
    }
    return QString();
}

} // namespace IniEncoding
