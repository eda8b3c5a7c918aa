#include "core/cp936.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace Cp936 {

QByteArray Encode(const QString& text)
{
    // Encode character by character so that an unmappable one becomes a plain "?"
    // whatever substitute the converter itself would pick.
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    QByteArray out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QStringView ch = QStringView(text).mid(i, len);
        QByteArray bytes = encoder.encode(ch);
        const bool ok = !encoder.hasError() && !bytes.isEmpty() &&
                        !(bytes.size() == 1 && bytes.at(0) == 0x1A && ch != u"\x1A") &&
                        !(bytes == "?" && ch != u"?");
        if (!ok) {
            encoder = QStringEncoder("GBK", QStringConverter::Flag::Stateless);
            bytes = QByteArrayLiteral("?");
        }
        out += bytes;
        i += len;
    }
    return out;
}

namespace {

// True when the bytes end in the first half of a double-byte character (a cut text).
bool EndsInHalfCharacter(const QByteArray& bytes)
{
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i + 1 < n)
        i += CharLength(bytes, i);
    return i + 1 == n && IsLeadByte(static_cast<unsigned char>(bytes.at(i)));
}

} // namespace

QString Decode(const QByteArray& bytes)
{
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    // The converter drops a half character at the very end without a trace.
    if (EndsInHalfCharacter(bytes))
        return decoder.decode(bytes.chopped(1)) + QChar(QChar::ReplacementCharacter);
    return decoder.decode(bytes);
}

} // namespace Cp936
