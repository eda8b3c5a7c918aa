#include "app/unread.h"

#include "app/tabsheet.h"
#include "platform/tray.h"

#include <QLabel>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

namespace {

// The side of a tab that the close button leaves free.
QTabBar::ButtonPosition DotSide(const QTabBar* bar)
{
    const auto closeSide = QTabBar::ButtonPosition(
        bar->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, bar));
    return closeSide == QTabBar::LeftSide ? QTabBar::RightSide : QTabBar::LeftSide;
}

} // namespace

TUnreadMarks::TUnreadMarks(QTabWidget* strip, TCoolTrayIcon* tray)
    : QObject(strip)
    , FStrip(strip)
    , FTray(tray)
    , FTitle(strip->window()->windowTitle())
    , FHint(tray ? tray->Hint() : QString())
{
    connect(strip, &QTabWidget::currentChanged, this, [this] {
        if (FStrip)
            Clear(FStrip->currentWidget());
    });
}

QColor TUnreadMarks::MarkColor()
{
    return QColor(0xC8, 0x32, 0x00);
}

QString TUnreadMarks::DotName()
{
    return QStringLiteral("UnreadMark");
}

void TUnreadMarks::Mark(QWidget* tab)
{
    if (!FStrip || !TTabSheet::Of(tab) || FStrip->indexOf(tab) < 0 ||
        FStrip->currentWidget() == tab || IsMarked(tab))
        return;
    FMarked.append(tab);
    // A marked tab that goes leaves the count; the window may be going too, so the count
    // is shown again from the event loop, if anybody is still there.
    connect(tab, &QObject::destroyed, this, [this, tab] {
        FMarked.removeIf([tab](const QPointer<QWidget>& marked) {
            return marked.isNull() || marked.data() == tab;
        });
        QMetaObject::invokeMethod(this, &TUnreadMarks::ShowCount, Qt::QueuedConnection);
    });
    Show(tab, true);
    ShowCount();
}

bool TUnreadMarks::IsMarked(QWidget* tab) const
{
    return tab && FMarked.contains(tab);
}

int TUnreadMarks::Count() const
{
    int count = 0;
    for (const QPointer<QWidget>& tab : FMarked)
        count += tab.isNull() ? 0 : 1;
    return count;
}

void TUnreadMarks::Clear(QWidget* tab)
{
    if (!IsMarked(tab))
        return;
    FMarked.removeAll(tab);
    disconnect(tab, &QObject::destroyed, this, nullptr);
    Show(tab, false);
    ShowCount();
}

void TUnreadMarks::Show(QWidget* tab, bool marked)
{
    const int index = FStrip ? FStrip->indexOf(tab) : -1;
    if (index < 0)
        return;
    QTabBar* bar = FStrip->tabBar();
    bar->setTabTextColor(index, marked ? MarkColor() : QColor());
    const QTabBar::ButtonPosition side = DotSide(bar);
    QWidget* there = bar->tabButton(index, side);
    if (marked && !there) {
        auto* dot = new QLabel(QStringLiteral("●"));
        dot->setObjectName(DotName());
        QPalette palette = dot->palette();
        palette.setColor(QPalette::WindowText, MarkColor());
        dot->setPalette(palette);
        bar->setTabButton(index, side, dot);
    } else if (!marked && there && there->objectName() == DotName()) {
        bar->setTabButton(index, side, nullptr);
        there->deleteLater();
    }
}

void TUnreadMarks::ShowCount()
{
    const int count = Count();
    const QString suffix = count > 0 ? QStringLiteral(" (%1)").arg(count) : QString();
    if (FStrip)
        FStrip->window()->setWindowTitle(FTitle + suffix);
    if (FTray)
        FTray->SetHint(FHint + suffix);
}
