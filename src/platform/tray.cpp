/*
 * Shows an icon in the notification area and sends each balloon one of three ways: as the icon's
 * own message, through the desktop's notification service, or as a popup window drawn here.
 * ShowBalloonHint keeps the cut texts, icon kind, time and source in members before it picks the
 * way, so ShowPopup can show the same balloon later if the notifier reports failure. Clicks on the
 * icon's message and on the popup meet in BalloonClick, while the notifier's go straight out as
 * BalloonClicked. The main form, menu and source are held by QPointer, since they may be deleted
 * first.
 */
#include "platform/tray.h"

#include "core/cp936.h"
#include "platform/badge.h"
#include "platform/notifier.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>

namespace {

// The text as far as its first count bytes of code page 936 hold it.
QString CutTo(const QString& text, int count)
{
    // The limit counts bytes, not characters: a Han character takes two in code page 936, so a
    // limit of 63 has room for 31 of them.
    return Cp936::Decode(Cp936::Cut(Cp936::Encode(text), count));
}

} // namespace

// A balloon of our own for desktops without a notification area or service: a small
// frameless window in the bottom-right corner of the screen that closes when its time is
// up, or when it is clicked.
class TBalloonPopup : public QFrame {
    Q_OBJECT
public:
    TBalloonPopup()
        : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                              Qt::WindowDoesNotAcceptFocus)
    {
        setObjectName(QStringLiteral("BalloonPopup"));
        // Together with WindowDoesNotAcceptFocus this leaves the keyboard with the window the user
        // is typing in.
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFrameShape(QFrame::Box);
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::ToolTipBase);

        FIcon = new QLabel(this);
        FIcon->setObjectName(QStringLiteral("BalloonIcon"));
        FTitle = new QLabel(this);
        FTitle->setObjectName(QStringLiteral("BalloonTitle"));
        QFont bold = FTitle->font();
        bold.setBold(true);
        FTitle->setFont(bold);
        FText = new QLabel(this);
        FText->setObjectName(QStringLiteral("BalloonText"));
        FText->setWordWrap(true);
        // A label left at its default format would render text that looks like HTML as markup
        // instead of showing it as written.
        FText->setTextFormat(Qt::PlainText);
        FTitle->setTextFormat(Qt::PlainText);
        FText->setMaximumWidth(320);

        auto* layout = new QGridLayout(this);
        layout->addWidget(FIcon, 0, 0, Qt::AlignTop);
        layout->addWidget(FTitle, 0, 1);
        layout->addWidget(FText, 1, 1);
        layout->setColumnStretch(1, 1);

        FTimer.setSingleShot(true);
        // Hidden, not deleted: the next balloon uses the same window again.
        connect(&FTimer, &QTimer::timeout, this, &QWidget::hide);
    }

    void Show(const QString& title, const QString& text, const QIcon& icon, int msecs,
              QScreen* screen, bool clickable)
    {
        setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        FTitle->setText(title);
        FText->setText(text);
        // Frameless, so the title shows nowhere; it names the window to the desktop.
        setWindowTitle(title);
        FIcon->setVisible(!icon.isNull());
        FIcon->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(32, 32));
        // The size must follow the new texts before the position is worked out from width() and
        // height().
        adjustSize();
        if (screen) {
            const QRect area = screen->availableGeometry();
            // In an area of 1920 by 1040 at the origin, right() is 1919 and bottom() 1039, so a
            // popup of 300 by 80 goes to (1611, 951).
            move(area.right() - width() - 8, area.bottom() - height() - 8);
        }
        show();
        // Starting a running timer restarts it, so a balloon that replaces another gets its full
        // time.
        FTimer.start(msecs);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QFrame::mouseReleaseEvent(event);
        // Letting the button go outside the popup calls the click off.
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
            return;
        // Hidden before the signal, so a balloon shown by whoever receives it is not taken down
        // again here.
        hide();
        emit Clicked();
    }

signals:
    // Sent for a balloon without a source too; TCoolTrayIcon::BalloonClick filters those out.
    void Clicked();

private:
    QLabel* FIcon;
    QLabel* FTitle;
    QLabel* FText;
    QTimer FTimer;
};

TCoolTrayIcon::TCoolTrayIcon(QWidget* mainForm)
    : QObject(mainForm)
    , FMainForm(mainForm)
    , FTrayIcon(new QSystemTrayIcon(this))
{
    connect(FTrayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick)
                    DblClick();
            });
    connect(FTrayIcon, &QSystemTrayIcon::messageClicked, this, &TCoolTrayIcon::BalloonClick);
}

TCoolTrayIcon::~TCoolTrayIcon()
{
    // The popup is a window without a parent, so nothing else deletes it; deleting it while still
    // null does nothing.
    delete FPopup;
}

void TCoolTrayIcon::SetHint(const QString& hint)
{
    // Setting the tooltip reaches the notification area even when nothing changed.
    const QString tip = CutTo(hint, 127);
    // Compared after the cut, so a hint that differs only past the limit changes nothing.
    if (tip != FTrayIcon->toolTip())
        FTrayIcon->setToolTip(tip);
}

QString TCoolTrayIcon::Hint() const
{
    return FTrayIcon->toolTip();
}

void TCoolTrayIcon::SetIcon(const QIcon& icon)
{
    // Kept without the badge, so that each new count is drawn on the plain icon and not over an
    // older badge.
    FIcon = icon;
    FTrayIcon->setIcon(Badge::Icon(FIcon, FBadgeCount));
}

QIcon TCoolTrayIcon::Icon() const
{
    return FIcon;
}

void TCoolTrayIcon::SetBadgeCount(int count)
{
    // A negative count means no badge: -3 while 0 is shown returns below without redrawing.
    count = std::max(count, 0);
    if (count == FBadgeCount)
        return;
    FBadgeCount = count;
    FTrayIcon->setIcon(Badge::Icon(FIcon, FBadgeCount));
}

QIcon TCoolTrayIcon::ShownIcon() const
{
    return FTrayIcon->icon();
}

void TCoolTrayIcon::SetPopupMenu(QMenu* menu)
{
    FPopupMenu = menu;
    // The tray icon does not take ownership of the menu, which must be deleted elsewhere.
    FTrayIcon->setContextMenu(menu);
}

QMenu* TCoolTrayIcon::PopupMenu() const
{
    return FPopupMenu;
}

void TCoolTrayIcon::SetIconVisible(bool visible)
{
    FTrayIcon->setVisible(visible);
}

bool TCoolTrayIcon::IconVisible() const
{
    return FTrayIcon->isVisible();
}

void TCoolTrayIcon::ShowBalloonHint(const QString& title, const QString& text, TBalloonIcon icon,
                                    int seconds, QObject* source)
{
    // Take down what is showing first, so the new balloon replaces it.
    if (FPopup)
        FPopup->hide();

    FBalloonTitle = CutTo(title, 63);
    FBalloonText = Balloon::Lines(CutTo(text, 255));
    FBalloonIcon = icon;
    FBalloonMilliseconds = seconds * 1000;
    // Kept apart from the source, whose pointer turns null when the object is deleted: this tells
    // a source that has gone from none given.
    FBalloonClickable = source != nullptr;
    FBalloonSource = source;

    // A hidden icon cannot carry a message, so even with a tray the balloon then goes on to the
    // notifier or the popup.
    if (QSystemTrayIcon::isSystemTrayAvailable() && FTrayIcon->isVisible()) {
        switch (icon) {
        case TBalloonIcon::Information:
            FTrayIcon->showMessage(FBalloonTitle, FBalloonText, QSystemTrayIcon::Information,
                                   FBalloonMilliseconds);
            break;
        case TBalloonIcon::Warning:
            FTrayIcon->showMessage(FBalloonTitle, FBalloonText, QSystemTrayIcon::Warning,
                                   FBalloonMilliseconds);
            break;
        case TBalloonIcon::Error:
            FTrayIcon->showMessage(FBalloonTitle, FBalloonText, QSystemTrayIcon::Critical,
                                   FBalloonMilliseconds);
            break;
        case TBalloonIcon::Own:
            FTrayIcon->showMessage(FBalloonTitle, FBalloonText, FIcon, FBalloonMilliseconds);
            break;
        case TBalloonIcon::None:
            FTrayIcon->showMessage(FBalloonTitle, FBalloonText, QSystemTrayIcon::NoIcon,
                                   FBalloonMilliseconds);
            break;
        }
        return;
    }

    // Made on first need: a desktop with a notification area never touches the bus.
    if (!FNotifier) {
        FNotifier = new TDesktopNotifier(this);
        connect(FNotifier, &TDesktopNotifier::Clicked, this, &TCoolTrayIcon::BalloonClicked);
        // ShowPopup shows the balloon last stored in the members, whichever one the failure was
        // about.
        connect(FNotifier, &TDesktopNotifier::Failed, this, &TCoolTrayIcon::ShowPopup);
        connect(FNotifier, &TDesktopNotifier::MuteAsked, this, &TCoolTrayIcon::BalloonMuteAsked);
        connect(FNotifier, &TDesktopNotifier::Closed, this, &TCoolTrayIcon::BalloonClosed);
    }
    if (FNotifier->IsAvailable()) {
        const QImage own = icon == TBalloonIcon::Own ? FIcon.pixmap(48, 48).toImage() : QImage();
        FNotifier->Show(FBalloonTitle, FBalloonText, icon, own, FBalloonMilliseconds, source);
        return;
    }
    ShowPopup();
}

void TCoolTrayIcon::ShowPopup()
{
    QIcon icon;
    QStyle* style = QApplication::style();
    switch (FBalloonIcon) {
    case TBalloonIcon::Information:
        icon = style->standardIcon(QStyle::SP_MessageBoxInformation);
        break;
    case TBalloonIcon::Warning:
        icon = style->standardIcon(QStyle::SP_MessageBoxWarning);
        break;
    case TBalloonIcon::Error:
        icon = style->standardIcon(QStyle::SP_MessageBoxCritical);
        break;
    case TBalloonIcon::Own:
        icon = FIcon;
        break;
    case TBalloonIcon::None:
        break;
    }
    if (!FPopup) {
        // Made and connected once, so one click is reported once however many balloons it has
        // shown.
        FPopup = new TBalloonPopup;
        connect(FPopup, &TBalloonPopup::Clicked, this, &TCoolTrayIcon::BalloonClick);
    }
    QScreen* screen = FMainForm ? FMainForm->screen() : QGuiApplication::primaryScreen();
    FPopup->Show(FBalloonTitle, FBalloonText, icon, FBalloonMilliseconds, screen,
                 FBalloonClickable);
}

void TCoolTrayIcon::BalloonClick()
{
    if (FBalloonClickable)
        emit BalloonClicked(FBalloonSource.data());
}

void TCoolTrayIcon::WithdrawBalloons(QObject* source)
{
    // A null source would otherwise equal the pointer of a source since deleted, and hide a
    // balloon that is not the caller's.
    if (!source)
        return;
    if (FNotifier)
        FNotifier->Withdraw(source);
    if (FPopup && FBalloonClickable && FBalloonSource == source)
        FPopup->hide();
}

QWidget* TCoolTrayIcon::BalloonPopup() const
{
    return FPopup;
}

void TCoolTrayIcon::ShowMainForm()
{
    if (!FMainForm)
        return;
    // show() alone would leave a minimised window minimised, while showNormal() on the others
    // would undo a maximised one.
    if (FMainForm->isMinimized())
        FMainForm->showNormal();
    else
        FMainForm->show();
    FMainForm->raise();
    FMainForm->activateWindow();
}

bool TCoolTrayIcon::HandleMinimize()
{
    // Each condition guards the way back: without a visible icon the hidden window could not be
    // reached, so false leaves the caller with a plain minimise.
    if (!MinimizeToTray || !FMainForm || !QSystemTrayIcon::isSystemTrayAvailable() ||
        !FTrayIcon->isVisible())
        return false;
    emit MinimizingToTray();
    // Hiding a window from inside its own state change confuses some window managers;
    // it goes as soon as the event is done.
    QPointer<QWidget> form = FMainForm;
    // The form may be deleted before the event loop gets here, hence the guarded copy; with this
    // object as context, the call is dropped if the icon object goes first.
    QTimer::singleShot(0, this, [form] {
        if (form)
            form->hide();
    });
    return true;
}

void TCoolTrayIcon::DblClick()
{
    // Emitted first, so the menu and its default action are looked up as the receivers leave them.
    emit DoubleClicked();
    if (FPopupMenu && FPopupMenu->defaultAction())
        FPopupMenu->defaultAction()->trigger();
}

#include "tray.moc"
