// The automatic accelerators of a menu with any captions: each of the 36 characters marks at
// most one item, the items that take none keep their captions, and the rule is stable: the
// menu applies it again, to the captions it shows, at every opening, and nothing changes.
// That holds on the bytes themselves and as the menu keeps them, through the wide text of
// its items.

#include "core/accel.h"
#include "core/cp936.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

constexpr char Hotkeys[] = "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ";

bool Eligible(const TMenuCaption& item)
{
    return item.Visible && !item.Caption.isEmpty() && item.Caption != "-";
}

QList<TMenuCaption> WithCaptions(QList<TMenuCaption> items, const QList<QByteArray>& captions)
{
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i].Caption = captions.at(i);
    return items;
}

// The rule's result for the items, checked: one caption per item, captions of items that
// take part in nothing unchanged, and no character marking two shown items.
QList<QByteArray> Apply(const QList<TMenuCaption>& items, bool dbcs)
{
    const QList<QByteArray> out = AutoHotkeys(items, dbcs);
    Check(out.size() == items.size());
    std::array<bool, 36> taken{};
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!Eligible(items.at(i))) {
            Check(out.at(i) == items.at(i).Caption);
            continue;
        }
        const qsizetype pos = HotkeyMarkPos(out.at(i), dbcs);
        if (pos < 0)
            continue;
        char key = out.at(i).at(pos + 1);
        if (key >= 'a' && key <= 'z')
            key = char(key - 'a' + 'A');
        const char* at = key == '\0' ? nullptr : std::strchr(Hotkeys, key);
        if (!at)
            continue;
        Check(!taken[at - Hotkeys]);
        taken[at - Hotkeys] = true;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const bool dbcs = in.ConsumeBool();
    QList<TMenuCaption> items;
    const int count = in.ConsumeIntegralInRange(0, 48);
    for (int i = 0; i < count && in.remaining_bytes() > 0; ++i) {
        const std::string caption = in.ConsumeRandomLengthString(24);
        items.append({QByteArray(caption.data(), qsizetype(caption.size())), in.ConsumeBool()});
    }

    // On the bytes: a second and a third opening show what the first showed.
    const QList<QByteArray> first = Apply(items, dbcs);
    const QList<QByteArray> second = Apply(WithCaptions(items, first), dbcs);
    Check(second == first);
    Check(Apply(WithCaptions(items, second), dbcs) == first);

    // As the menu keeps them: each caption is a wide text, narrowed for the rule and widened
    // again for the item.
    QList<TMenuCaption> menu = items;
    for (TMenuCaption& item : menu)
        item.Caption = Cp936::Encode(Cp936::Decode(item.Caption));
    QList<QByteArray> shown;
    for (int opening = 0; opening < 3; ++opening) {
        QList<QByteArray> captions = Apply(menu, dbcs);
        for (QByteArray& caption : captions)
            caption = Cp936::Encode(Cp936::Decode(caption));
        if (opening > 0)
            Check(captions == shown);
        shown = captions;
        menu = WithCaptions(menu, captions);
    }
    return 0;
}
