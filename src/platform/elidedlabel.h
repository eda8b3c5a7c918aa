#pragma once
// TElidedLabel: a one-line label for text of any length, such as the status bar's panel
// that page scripts write to. It keeps the whole text but shows only what fits, cut with
// "…", and never asks its window for more room: a long text must not widen the window.

#include <QLabel>
#include <QString>

class TElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit TElidedLabel(QWidget* parent = nullptr);

    // The text as it is drawn at the label's present width.
    QString ShownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
