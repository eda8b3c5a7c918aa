#include "app/tabs/tabstrip.h"

#include "app/tabs/tab.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QStringList>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

// The home tab drawn once more, before the row, while the row has scrolled it away.
class THomePin : public QWidget {
public:
    explicit THomePin(QTabWidget* strip)
        : QWidget(strip)
        , FStrip(strip)
    {
        setObjectName(QStringLiteral("HomePin"));
        setAccessibleName(QStringLiteral("首页"));
        setAccessibleDescription(QStringLiteral("首页标签已滚出标签栏，按下回到首页"));
        setAttribute(Qt::WA_Hover);
        hide();
    }

    bool Pinned() const { return FPinned; }

    void SetPinned(bool pinned)
    {
        if (FPinned == pinned)
            return;
        FPinned = pinned;
        setToolTip(pinned ? TTabStrip::AsText(TTabStrip::ToolTip(FStrip, 0)) : QString());
        setVisible(pinned);
        updateGeometry();
        // The strip lays its corners out anew on a layout request.
        QCoreApplication::postEvent(FStrip, new QEvent(QEvent::LayoutRequest));
    }

    // Nothing while the home tab is in sight: the strip then keeps no room for it.
    QSize sizeHint() const override
    {
        if (!FPinned || FStrip->count() == 0)
            return QSize(0, 0);
        return FStrip->tabBar()->tabRect(0).size();
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QTabBar* bar = FStrip->tabBar();
        QStylePainter painter(this);
        QStyleOptionTab option;
        option.initFrom(this);
        option.rect = rect();
        option.shape = bar->shape();
        option.text = bar->tabText(0);
        option.icon = bar->tabIcon(0);
        option.iconSize = bar->iconSize();
        option.documentMode = bar->documentMode();
        option.position = QStyleOptionTab::OnlyOneTab;
        option.selectedPosition = QStyleOptionTab::NotAdjacent;
        option.state &= ~QStyle::State_HasFocus;
        if (FStrip->currentIndex() == 0)
            option.state |= QStyle::State_Selected;
        painter.setFont(bar->font());
        painter.drawControl(QStyle::CE_TabBarTab, option);
    }

    // A left or right press makes the home tab active, as a press on the tab itself does;
    // on the home tab neither closes anything or opens a menu.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
            FStrip->setCurrentIndex(0);
        event->accept();
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }

private:
    QTabWidget* FStrip;
    bool FPinned = false;
};

TTabStrip::TTabStrip(QWidget* window, QTabWidget* strip)
    : QObject(strip)
    , FStrip(strip)
    , FCloseAction(new QAction(window))
    , FHomePin(new THomePin(strip))
{
    QTabBar* bar = strip->tabBar();
    strip->setElideMode(Qt::ElideRight);
    strip->setTabsClosable(true);
    // The home tab never closes, so it gets no button; tabs made later get theirs.
    for (const QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide}) {
        if (QWidget* button = bar->tabButton(0, side)) {
            bar->setTabButton(0, side, nullptr);
            button->deleteLater();
        }
    }
    connect(strip, &QTabWidget::tabCloseRequested, this, &TTabStrip::Close);

    FCloseAction->setObjectName(QStringLiteral("CloseTabAction"));
    FCloseAction->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_F4)});
    FCloseAction->setShortcutContext(Qt::WindowShortcut);
    window->addAction(FCloseAction);
    connect(FCloseAction, &QAction::triggered, this, [this] {
        if (FStrip)
            Close(FStrip->currentIndex());
    });

    NameScrollButtons();

    strip->setCornerWidget(FHomePin, Qt::TopLeftCorner);
    bar->installEventFilter(this);
    connect(strip, &QTabWidget::currentChanged, this, &TTabStrip::CheckHomeInSight);
}

QWidget* TTabStrip::HomePin() const
{
    return FHomePin;
}

void TTabStrip::Close(int index)
{
    if (!FStrip || index <= 0 || index >= FStrip->count())
        return;
    if (QWidget* tab = FStrip->widget(index))
        emit CloseRequested(tab);
}

namespace {

// The caption without the spaces that pad it in the strip.
QString Caption(const QTabWidget* strip, int index)
{
    QString caption = strip->tabText(index);
    while (caption.endsWith(u' '))
        caption.chop(1);
    return caption;
}

} // namespace

QString TTabStrip::AccessibleName(const QTabWidget* strip, int index)
{
    const QString caption = Caption(strip, index);
    const auto* tab = qobject_cast<const TTab*>(strip->widget(index));
    if (!tab)
        return caption;
    QStringList parts;
    if (const std::optional<TLogin>& login = tab->Login()) {
        parts << QStringLiteral("聊天室 %1").arg(caption)
              << QStringLiteral("用户 %1").arg(login->UserNameText);
    } else {
        parts << QStringLiteral("网站 %1").arg(caption);
    }
    // The gravest first: a listener may stop after the first words.
    if (tab->Trouble() == TTab::TTrouble::Hung)
        parts << QStringLiteral("页面没有响应");
    else if (tab->Trouble() != TTab::TTrouble::None && tab->Notice())
        parts << tab->Notice()->Title();
    if (tab->IsUnread())
        parts << QStringLiteral("有新消息");
    if (tab->IsLoading())
        parts << QStringLiteral("正在载入");
    return parts.join(QStringLiteral("，"));
}

QString TTabStrip::ToolTip(const QTabWidget* strip, int index)
{
    QWidget* page = strip->widget(index);
    if (!page)
        return QString();
    const QString caption = Caption(strip, index);
    const auto* tab = qobject_cast<const TTab*>(page);
    if (!tab)
        return caption;
    if (const std::optional<TLogin>& login = tab->Login())
        return QStringLiteral("%1 — 用户：%2").arg(caption, login->UserNameText);
    return caption;
}

QString TTabStrip::AsText(const QString& text)
{
    // On one line: a tool tip would otherwise break a caption after a few characters.
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}

bool TTabStrip::eventFilter(QObject* watched, QEvent* event)
{
    auto* bar = qobject_cast<QTabBar*>(watched);
    if (!bar || !FStrip)
        return false;
    switch (event->type()) {
    case QEvent::ToolTip: {
        // Made when asked for, so it always tells the caption of the moment. Captions come
        // from pages and settings: they show as text, never as markup.
        const int index = bar->tabAt(static_cast<QHelpEvent*>(event)->pos());
        if (index >= 0)
            bar->setTabToolTip(index, AsText(ToolTip(FStrip, index)));
        break;
    }
    case QEvent::LanguageChange:
        NameScrollButtons();
        break;
    case QEvent::Paint:
    case QEvent::Resize:
    case QEvent::Show:
        CheckHomeInSight();
        break;
    default:
        break;
    }
    return false;
}

void TTabStrip::NameScrollButtons()
{
    // Qt names them in whatever language its translations give, English without.
    QTabBar* bar = FStrip->tabBar();
    if (auto* left = bar->findChild<QToolButton*>(QStringLiteral("ScrollLeftButton")))
        left->setAccessibleName(QStringLiteral("向左滚动标签"));
    if (auto* right = bar->findChild<QToolButton*>(QStringLiteral("ScrollRightButton")))
        right->setAccessibleName(QStringLiteral("向右滚动标签"));
}

void TTabStrip::CheckHomeInSight()
{
    // The row's scroll shows in where it draws its tabs. The pin changes the row's width,
    // so it is set from the event loop, never in the middle of the row's own painting.
    if (FCheckQueued)
        return;
    FCheckQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FCheckQueued = false;
            if (!FStrip)
                return;
            const QTabBar* bar = FStrip->tabBar();
            const bool away = bar->count() > 0 && bar->isVisible() && bar->tabRect(0).left() < 0;
            FHomePin->SetPinned(away);
        },
        Qt::QueuedConnection);
}
