#include "platform/rowheight.h"

#include <QTextLayout>
#include <QTextLine>
#include <algorithm>
#include <cmath>

TRowHeightDelegate::TRowHeightDelegate(int height, QObject* parent)
    : QStyledItemDelegate(parent)
    , FHeight(height)
{
}

QSize TRowHeightDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    const QSize hint = QStyledItemDelegate::sizeHint(option, index);
    return {hint.width(), std::max({FHeight, hint.height(), LineHeight(option.font)})};
}

int TRowHeightDelegate::LineHeight(const QFont& font)
{
    // Han characters come from a fallback font when the requested one has none, and that
    // font may reach higher or lower than the requested one: lay out both kinds.
    QTextLayout layout(QStringLiteral("汉Ag"), font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return static_cast<int>(std::ceil(line.height()));
}
