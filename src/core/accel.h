#pragma once
// Automatic menu accelerators. Every menu of the program gives its items accelerators
// of their own, and the website menu finds a site again from the caption as shown, so
// the rule lives here, over plain code-page-936 captions, away from any widget.

#include <QByteArray>
#include <QList>

// One item of a menu, top to bottom.
struct TMenuCaption {
    QByteArray Caption; // code page 936; "-" is a separator line
    bool Visible = true;
};

// The captions of one menu with automatic accelerators added, in the items' order.
// Separators, hidden items and empty captions come back unchanged and take no character.
// With doubleByteCodePage a caption holding a double-byte character shows its
// accelerator as a "(&X)" suffix; otherwise only "&" before a letter of its own is added.
// Applying it again to its own result changes nothing.
QList<QByteArray> AutoHotkeys(const QList<TMenuCaption>& items, bool doubleByteCodePage = true);

// Where the caption's own accelerator mark stands: the index of the "&" that marks the
// next character ("&&" is a literal ampersand), or -1 when it marks none.
qsizetype HotkeyMarkPos(const QByteArray& caption, bool doubleByteCodePage = true);
