#include "core/accel.h"

#include "core/cp936.h"

#include <array>

namespace {

constexpr char KHotkeys[] = "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int KHotkeyCount = 36;

// Position of a byte in the accelerator list, upper-cased; -1 for anything else (a lead
// or trail byte of a double-byte character is never passed in).
int HotkeyIndex(char c)
{
    if (c >= 'a' && c <= 'z')
        c = char(c - 'a' + 'A');
    for (int i = 0; i < KHotkeyCount; ++i)
        if (KHotkeys[i] == c)
            return i;
    return -1;
}

// Calls f(pos) for every single-byte character of the caption, left to right, skipping
// "&&" pairs and, on a double-byte code page, both bytes of a double-byte character.
template <typename F> void ForEachOwnChar(const QByteArray& caption, bool dbcs, F f)
{
    for (qsizetype i = 0; i < caption.size();) {
        if (dbcs && Cp936::CharLength(caption, i) == 2) {
            i += 2;
        } else if (caption.at(i) == '&' && i + 1 < caption.size() && caption.at(i + 1) == '&') {
            i += 2;
        } else {
            f(i);
            ++i;
        }
    }
}

// The caption with every lone "&" written "&&", so that it shows as itself and marks
// nothing: once the rule gives a caption its mark, no other "&" may compete with it, at this
// opening or the next.
QByteArray EscapeMarks(const QByteArray& caption, bool dbcs)
{
    QByteArray out;
    out.reserve(caption.size() + 2);
    for (qsizetype i = 0; i < caption.size();) {
        const qsizetype len = dbcs ? Cp936::CharLength(caption, i) : 1;
        if (len == 1 && caption.at(i) == '&') {
            out += "&&";
            // A pair stays a pair.
            i += i + 1 < caption.size() && caption.at(i + 1) == '&' ? 2 : 1;
        } else {
            out += caption.mid(i, len);
            i += len;
        }
    }
    return out;
}

bool HasDoubleByteChar(const QByteArray& caption)
{
    for (qsizetype i = 0; i < caption.size(); i += Cp936::CharLength(caption, i))
        if (Cp936::CharLength(caption, i) == 2)
            return true;
    return false;
}

struct TItem {
    QByteArray Text;
    bool Eligible = false;
    bool Unmarked = false;
    bool Dropped = false;  // lost its mark to an item above it
    QList<int> Candidates; // the caption's own accelerator characters, first one first
    int Key = -1;
    bool Own = false; // Key is a character of the caption itself
};

class TAssigner {
public:
    explicit TAssigner(QList<TItem>& items)
        : FItems(items)
    {
        FOwner.fill(-1);
    }

    // Going from the top, kept marks take their characters; a later duplicate mark is
    // dropped and its item competes like any unmarked one.
    void TakeMarks(bool dbcs)
    {
        for (int i = 0; i < FItems.size(); ++i) {
            TItem& item = FItems[i];
            if (!item.Eligible)
                continue;
            const qsizetype pos = HotkeyMarkPos(item.Text, dbcs);
            if (pos < 0) {
                item.Unmarked = true;
                continue;
            }
            const int key = HotkeyIndex(item.Text.at(pos + 1));
            if (key < 0)
                continue; // a mark outside the 36 is kept and takes nothing
            if (FOwner[key] < 0) {
                FOwner[key] = i;
                FFixed[key] = true;
            } else {
                item.Text.remove(pos, 1);
                item.Unmarked = true;
                item.Dropped = true;
            }
        }
    }

    // Unmarked items take a free character of their own, top down. An item left without
    // one may move an item above it to another character of that item's own, so that as
    // many items as possible carry a letter of their own; an item that has a free one
    // never disturbs the others.
    void TakeOwnCharacters()
    {
        for (int i = 0; i < FItems.size(); ++i) {
            if (!FItems[i].Unmarked || FItems[i].Candidates.isEmpty())
                continue;
            std::array<bool, KHotkeyCount> visited{};
            Place(i, visited);
        }
    }

    // Items with nothing of their own are dealt the last free characters, bottom up.
    void Deal()
    {
        int next = KHotkeyCount - 1;
        for (qsizetype i = FItems.size() - 1; i >= 0; --i) {
            TItem& item = FItems[i];
            if (!item.Unmarked || item.Key >= 0)
                continue;
            while (next >= 0 && FOwner[next] >= 0)
                --next;
            if (next < 0)
                return;
            FOwner[next] = int(i);
            item.Key = next;
        }
    }

private:
    bool Place(int i, std::array<bool, KHotkeyCount>& visited)
    {
        TItem& item = FItems[i];
        for (const int key : item.Candidates) {
            if (FOwner[key] < 0) {
                Assign(i, key);
                return true;
            }
        }
        for (const int key : item.Candidates) {
            if (visited[key] || FFixed[key])
                continue;
            visited[key] = true;
            if (Place(FOwner[key], visited)) {
                Assign(i, key);
                return true;
            }
        }
        return false;
    }

    void Assign(int i, int key)
    {
        TItem& item = FItems[i];
        if (item.Key >= 0 && FOwner[item.Key] == i)
            FOwner[item.Key] = -1;
        FOwner[key] = i;
        item.Key = key;
        item.Own = true;
    }

    QList<TItem>& FItems;
    std::array<int, KHotkeyCount> FOwner{};
    std::array<bool, KHotkeyCount> FFixed{};
};

} // namespace

qsizetype HotkeyMarkPos(const QByteArray& caption, bool doubleByteCodePage)
{
    for (qsizetype i = 0; i < caption.size();) {
        if (doubleByteCodePage && Cp936::CharLength(caption, i) == 2) {
            i += 2;
        } else if (caption.at(i) == '&') {
            if (i + 1 >= caption.size())
                return -1; // a final "&" marks nothing
            if (caption.at(i + 1) != '&')
                return i;
            i += 2;
        } else {
            ++i;
        }
    }
    return -1;
}

QList<QByteArray> AutoHotkeys(const QList<TMenuCaption>& items, bool doubleByteCodePage)
{
    const bool dbcs = doubleByteCodePage;
    QList<TItem> work;
    work.reserve(items.size());
    for (const TMenuCaption& in : items) {
        TItem item;
        item.Text = in.Caption;
        item.Eligible = in.Visible && !in.Caption.isEmpty() && in.Caption != "-";
        work.append(item);
    }

    TAssigner assigner(work);
    assigner.TakeMarks(dbcs);
    for (TItem& item : work) {
        if (!item.Unmarked)
            continue;
        ForEachOwnChar(item.Text, dbcs, [&](qsizetype pos) {
            const int key = HotkeyIndex(item.Text.at(pos));
            if (key >= 0 && !item.Candidates.contains(key))
                item.Candidates.append(key);
        });
    }
    assigner.TakeOwnCharacters();
    assigner.Deal();

    QList<QByteArray> out;
    out.reserve(work.size());
    for (TItem& item : work) {
        const bool marked = item.Unmarked && item.Key >= 0;
        const bool suffix = marked && dbcs && HasDoubleByteChar(item.Text);
        const bool own = marked && !suffix && item.Own;
        // A caption that is rewritten keeps no lone "&" of its own: a final one would mark
        // the suffix's "(", and one after a dropped mark would mark its next character at
        // the next opening.
        if (suffix || own || item.Dropped)
            item.Text = EscapeMarks(item.Text, dbcs);
        if (suffix) {
            const QByteArray text = QByteArray("(&") + KHotkeys[item.Key] + ')';
            if (item.Text.endsWith("..."))
                item.Text.insert(item.Text.size() - 3, text);
            else
                item.Text.append(text);
        } else if (own) {
            qsizetype at = -1;
            ForEachOwnChar(item.Text, dbcs, [&](qsizetype pos) {
                if (at < 0 && HotkeyIndex(item.Text.at(pos)) == item.Key)
                    at = pos;
            });
            item.Text.insert(at, '&');
        }
        out.append(item.Text);
    }
    return out;
}
