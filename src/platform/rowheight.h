#pragma once
// List rows of one fixed height, whatever the font would ask for.

#include <QStyledItemDelegate>

class TRowHeightDelegate : public QStyledItemDelegate {
public:
    TRowHeightDelegate(int height, QObject* parent)
        : QStyledItemDelegate(parent)
        , FHeight(height)
    {
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), FHeight};
    }

private:
    int FHeight;
};
