#include "cp936.h"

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

QString Decode(const QByteArray& bytes)
{
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

} // namespace Cp936
