// The code-page-936 codec with any text and any bytes: what encodes without a "?" of its own
// decodes back to the same text, the encoder makes a NUL byte only of a NUL character, and
// decoding never crashes nor makes more characters than there are bytes.

#include "core/cp936.h"

#include <cstddef>
#include <cstdint>

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // The input's UTF-16 code units as a text, lone surrogates and all.
    const QString text(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
    const QByteArray encoded = Cp936::Encode(text);
    Check(encoded.count('\0') == text.count(QChar(0)));
    if (Cp936::CanEncode(text))
        Check(Cp936::Decode(encoded) == text);
    else
        Check(encoded.contains('?'));

    const QString decoded = Cp936::Decode(bytes);
    Check(decoded.size() <= bytes.size());
    // Only a NUL byte decodes to a NUL character.
    Check(decoded.count(QChar(0)) == bytes.count('\0'));
    return 0;
}
