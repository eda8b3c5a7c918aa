#include "core/cp936.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace Cp936 {

namespace {

// Encodes character by character so that an unmappable one becomes a plain "?"
// whatever substitute the converter itself would pick; counts those characters.
QByteArray EncodeCounting(const QString& text, qsizetype& unmappable)
{
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    QByteArray out;
    out.reserve(text.size() * 2);
    unmappable = 0;
    for (qsizetype i = 0; i < text.size();) {
        // Only a real pair is one character; a lone surrogate stands for itself alone.
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const qsizetype len = pair ? 2 : 1;
        const QStringView ch = QStringView(text).mid(i, len);
        QByteArray bytes = encoder.encode(ch);
        const bool ok = !encoder.hasError() && !bytes.isEmpty() &&
                        !(bytes.size() == 1 && bytes.at(0) == 0x1A && ch != u"\x1A") &&
                        !(bytes == "?" && ch != u"?");
        if (!ok) {
            encoder = QStringEncoder("GBK", QStringConverter::Flag::Stateless);
            bytes = QByteArrayLiteral("?");
            ++unmappable;
        }
        out += bytes;
        i += len;
    }
    return out;
}

} // namespace

QByteArray Encode(const QString& text)
{
    qsizetype unmappable = 0;
    return EncodeCounting(text, unmappable);
}

bool CanEncode(const QString& text)
{
    qsizetype unmappable = 0;
    EncodeCounting(text, unmappable);
    return unmappable == 0;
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
