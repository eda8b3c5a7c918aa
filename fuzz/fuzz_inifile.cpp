// Arbitrary bytes as chat.ini: reading, listing, writing and deleting must never crash, and
// must keep the store's promises whatever the file holds.

#include "core/inifile.h"

#include <cstddef>
#include <cstdint>

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

QByteArray Blankless(QByteArray text)
{
    while (text.startsWith(' ') || text.startsWith('\t'))
        text.remove(0, 1);
    while (text.endsWith(' ') || text.endsWith('\t'))
        text.chop(1);
    return text;
}

// Whether two names could be one to the store; double-byte text is left out of the check.
bool MaybeSame(const QByteArray& a, const QByteArray& b)
{
    for (const QByteArray* name : {&a, &b}) {
        for (char c : *name) {
            if (static_cast<unsigned char>(c) >= 0x80)
                return true;
        }
    }
    return Blankless(a).toLower() == Blankless(b).toLower();
}

const QByteArrayList Names = {"system",   "ROOM",     "k",     "",    " s ", "\x81]",
                              "\x81\x41", "\x81\x61", "a\x81", "[x]", "a=b", "\xEF\xBB\xBF"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    // Three bytes choose the names; a line of the rest may name its own; the rest is the file.
    const QByteArray section = Names[data[0] % Names.size()];
    const QByteArray key = Names[data[1] % Names.size()];
    const bool ownNames = data[2] & 1;
    QByteArray text(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3));

    QByteArray ownSection = section;
    QByteArray ownKey = key;
    QByteArray value = "value";
    if (ownNames) {
        const QByteArrayList parts = text.left(text.indexOf('\n')).split('\t');
        ownSection = parts.value(0);
        ownKey = parts.value(1);
        value = parts.value(2);
    }

    const TIniText original(text);
    const QByteArrayList keys = original.ReadSection(section);
    qsizetype used = 1;
    for (const QByteArray& listed : keys) {
        used += listed.size() + 1;
        Check(original.ReadString(section, listed).size() < TIniText::ValueBufferSize);
    }
    Check(used <= TIniText::SectionBufferSize);

    TIniText edited(text);
    if (TIniText::CanStore(section, key, "written")) {
        Check(edited.WriteString(section, key, "written"));
        Check(edited.ReadString(section, key) == "written");
        for (const QByteArray& other : keys) {
            if (!MaybeSame(other, key))
                Check(edited.ReadString(section, other) == original.ReadString(section, other));
        }
    }
    edited.DeleteKey(section, key);
    Check(edited.ReadString(section, key).isEmpty());

    // Whatever CanStore accepts reads back as written.
    TIniText own(text);
    const bool stored = own.WriteString(ownSection, ownKey, value);
    Check(stored == TIniText::CanStore(ownSection, ownKey, value));
    if (stored) {
        const QByteArray back = own.ReadString(ownSection, ownKey);
        Check(back == Blankless(value).left(TIniText::ValueBufferSize - 1));
    } else {
        Check(own.Bytes() == text);
    }
    return 0;
}
