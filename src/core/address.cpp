/*
 * Judges an entered address by its encoded code-page-936 bytes, so new text and stored values meet
 * the same IsWebAddress rule.
 */
#include "core/address.h"

#include "core/cp936.h"
#include "core/inifile.h"

#include <QUrl>

namespace Address {

qsizetype MaxSize()
{
    return TIniText::ValueBufferSize - 1;
}

bool IsWebAddress(const QByteArray& stored)
{
    const QUrl url(Cp936::Decode(stored), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

TFault Check(const QString& text)
{
    // Tested before encoding: a "?" put in for a lost character could still pass as a web address.
    if (!Cp936::CanEncode(text))
        return TFault::CannotHold;
    const QByteArray bytes = Cp936::Encode(text);
    if (!IsWebAddress(bytes))
        return TFault::NotWeb;
    // Counts encoded bytes, so a Chinese character takes two.
    if (bytes.size() > MaxSize())
        return TFault::TooLong;
    return TFault::None;
}

} // namespace Address
