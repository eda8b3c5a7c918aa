/*
 * Builds an icon that paints a count badge over a base icon whenever a size is requested. Icon
 * wraps the base and count in an engine, whose paint and pixmap calls work out a square side in
 * device pixels and pass it to Render. Render draws the base first, then the badge and its text on
 * top. Nothing is cached, so each request draws afresh.
 */
#include "platform/badge.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <cmath>

namespace {

// The sizes notification areas and docks ask for; each is drawn for itself.
const QList<QSize> Sizes = {{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}};

class TBadgeEngine : public QIconEngine {
public:
    TBadgeEngine(const QIcon& base, int count)
        : FBase(base)
        , FCount(count)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Render works in device pixels and the painter in logical ones: a 16 by 16 rect at ratio
        // 1.5 gives a side of 24, drawn into a target of 16.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const int side = qRound(std::min(rect.width(), rect.height()) * ratio);
        // Render needs a positive side; an image of zero size has nothing to paint on.
        if (side <= 0)
            return;
        QRect target(QPoint(0, 0), QSize(side, side) / ratio);
        target.moveCenter(rect.center());
        painter->drawImage(target, Badge::Render(FBase, FCount, side, mode, state));
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        // The same square that paint and scaledPixmap draw: 48 by 32 gives 32 by 32.
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        const int side = qRound(std::min(size.width(), size.height()) * scale);
        if (side <= 0)
            return QPixmap();
        QPixmap pixmap = QPixmap::fromImage(Badge::Render(FBase, FCount, side, mode, state));
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return Sizes; }
    QString key() const override { return QStringLiteral("QuorvexBadge"); }
    QIconEngine* clone() const override { return new TBadgeEngine(FBase, FCount); }
    // Even a null base gives something to show, since Render then draws the badge alone.
    bool isNull() override { return false; }

private:
    QIcon FBase;
    int FCount;
};

} // namespace

namespace Badge {

QColor Color()
{
    return QColor(0xE0, 0x1B, 0x24);
}

QString Text(int count)
{
    if (count <= 0)
        return QString();
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

QIcon Icon(const QIcon& base, int count)
{
    if (count <= 0)
        return base;
    // The QIcon takes ownership of the engine.
    return QIcon(new TBadgeEngine(base, count));
}

// Mode and state affect only the base; the badge looks the same on a disabled icon.
QImage Render(const QIcon& base, int count, int side, QIcon::Mode mode, QIcon::State state)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!base.isNull())
        painter.drawPixmap(0, 0, base.pixmap(QSize(side, side), 1.0, mode, state));

    const QString text = Text(count);
    if (text.isEmpty())
        return image;

    // Over half the icon high, so two digits still read at 16 pixels; as wide as the
    // text needs, never wider than the icon.
    const qreal height = std::max(9.0, std::round(side * 0.625));
    // At side 16 the height is 10, the margin 1 and the font 8 pixels; at side 64 they are 40, 5
    // and 30.
    const qreal margin = std::max(1.0, std::round(height / 8));
    QFont font = QGuiApplication::font();
    font.setBold(true);
    font.setPixelSize(int(height - 2 * margin));
    font.setHintingPreference(QFont::PreferFullHinting);
    const QFontMetricsF metrics(font);
    const QRectF ink = metrics.tightBoundingRect(text);
    // The height is the least width, so a single narrow digit sits in a circle.
    const qreal width = std::min<qreal>(side, std::max(height, ink.width() + height / 2));
    const QRectF badge(side - width, side - height, width, height);

    painter.setPen(Qt::NoPen);
    painter.setBrush(Color());
    painter.drawRoundedRect(badge, height / 2, height / 2);

    // Text wider than the badge leaves room for is narrowed to fit, not cut.
    const qreal room = width - 2 * margin;
    // At side 16 and full width the room is 14, so ink 16 wide is scaled by 0.875.
    const qreal squeeze = ink.width() > room ? room / ink.width() : 1.0;
    painter.setFont(font);
    painter.setPen(Qt::white);
    // Moving the origin to the badge's centre before scaling keeps narrowed text centred; the
    // ink's own centre is then drawn at that origin.
    painter.translate(badge.center());
    painter.scale(squeeze, 1.0);
    painter.drawText(QPointF(-ink.center().x(), -ink.center().y()), text);
    return image;
}

} // namespace Badge
