// Arbitrary text as a stored password: opening it must never crash nor succeed without the
// key, and whatever is protected opens again.

#include "core/protect.h"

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
    static const QByteArray key(Protection::KeySize, '\x5A');
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));

    Check(!Protection::UnprotectWithKey(input, key));
    Check(!Protection::UnprotectWithKey(input.toBase64(), key));

    const QByteArray text = Protection::ProtectWithKey(input, key);
    Check(!text.contains('\n') && !text.contains('\r'));
    Check(Protection::UnprotectWithKey(text, key) == input);
    return 0;
}
