#pragma once
// List rows at least as tall as their font needs, never lower than a given height: a CJK
// font at 12 pixels needs more than 12, and rows cut to less would put the glyphs of
// neighbouring rows against each other.

#include <QStyledItemDelegate>

class TRowHeightDelegate : public QStyledItemDelegate {
public:
    TRowHeightDelegate(int height, QObject* parent);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The height of one line of Chinese and Latin text in the font, what every row needs
    // even where a list measures its first row only.
    static int LineHeight(const QFont& font);

private:
    int FHeight;
};
