#include "app/window/statusarea.h"

#include "app/window/loadmeter.h"
#include "app/window/maker.h"
#include "platform/downloads.h"
#include "platform/elidedlabel.h"

#include <QEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStatusBar>

namespace {

constexpr int StatusBarHeight = 23;

} // namespace

TStatusArea::TStatusArea(QMainWindow* window, QTabWidget* pages, TDownloads& downloads)
    : QObject(window)
{
    FBar = new QStatusBar(window);
    FBar->setSizeGripEnabled(false);
    FBar->setFixedHeight(StatusBarHeight);
    // Page scripts set this text: shown as plain text, cut to the window, so that no
    // message of theirs can be markup or make the window wider. It alone is the maker's
    // link: the other parts of the bar (downloads, the load meter) are no link.
    FPanel = new TElidedLabel(FBar);
    FPanel->setCursor(Qt::PointingHandCursor);
    FPanel->setToolTip(QStringLiteral("点击打开链接"));
    FBar->addWidget(FPanel, 1);
    FLoadMeter = new TLoadMeter(pages, FBar);
    FBar->addPermanentWidget(FLoadMeter);
    window->setStatusBar(FBar);
    // Downloads show their progress at the bar's right.
    downloads.SetStatusBar(FBar);
    FPanel->installEventFilter(this);

    FBar->setAccessibleName(QStringLiteral("状态栏"));
    FPanel->setAccessibleName(QStringLiteral("状态消息"));
    FPanel->setAccessibleDescription(QStringLiteral("点击打开链接"));
    FLoadMeter->setAccessibleName(QStringLiteral("载入进度"));
    FLoadMeter->setAccessibleDescription(QStringLiteral("当前标签页面的载入进度"));
    if (auto* bar = FLoadMeter->findChild<QProgressBar*>())
        bar->setAccessibleName(FLoadMeter->accessibleName());
}

void TStatusArea::SetText(const QString& text)
{
    FPanel->setText(text);
}

void TStatusArea::ShowWindowRefused(TEmbeddedWB::TRefusal why)
{
    // Shown in the panel's place for a while; the panel's own text comes back after.
    const QString text =
        why == TEmbeddedWB::TRefusal::TooFast
            ? QStringLiteral("已阻止页面打开新窗口：这个页面和它打开的窗口在 %1 秒内已打开了 %2 "
                             "个窗口，请稍后再试。")
                  .arg(TEmbeddedWB::WindowBurstSpanMs() / 1000)
                  .arg(TEmbeddedWB::WindowBurst())
            : QStringLiteral("已阻止页面打开新窗口：这个页面和它打开的窗口已有 %1 "
                             "个窗口开着，请先关闭一些。")
                  .arg(TEmbeddedWB::MaxFamilyWindows);
    FBar->showMessage(text, RefusalShownMs);
}

void TStatusArea::StatusBarClick()
{
    Maker::OpenPage(Maker::GoPath);
}

bool TStatusArea::eventFilter(QObject* watched, QEvent* event)
{
    // A left click that is let go over the panel; the event goes on to the panel.
    if (watched == FPanel && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            FPanel->rect().contains(mouse->position().toPoint()))
            StatusBarClick();
    }
    return QObject::eventFilter(watched, event);
}
