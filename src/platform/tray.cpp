#include "platform/tray.h"

#include "core/cp936.h"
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
#include <functional>

namespace {

// The program ends a balloon's lines with CR alone, pages with LF or CR LF; the shell and
// Qt's labels break lines at LF only. The break that ends the last line starts no empty
// line after it.
QString BalloonLines(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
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
        FText->setTextFormat(Qt::PlainText);
        FTitle->setTextFormat(Qt::PlainText);
        FText->setMaximumWidth(320);

        auto* layout = new QGridLayout(this);
        layout->addWidget(FIcon, 0, 0, Qt::AlignTop);
        layout->addWidget(FTitle, 0, 1);
        layout->addWidget(FText, 1, 1);
        layout->setColumnStretch(1, 1);

        FTimer.setSingleShot(true);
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
        adjustSize();
        if (screen) {
            const QRect area = screen->availableGeometry();
            move(area.right() - width() - 8, area.bottom() - height() - 8);
        }
        show();
        FTimer.start(msecs);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QFrame::mouseReleaseEvent(event);
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
            return;
        hide();
        emit Clicked();
    }

signals:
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
    delete FPopup;
}

void TCoolTrayIcon::SetHint(const QString& hint)
{
    FTrayIcon->setToolTip(Cp936::Decode(Cp936::Cut(Cp936::Encode(hint), 127)));
}

QString TCoolTrayIcon::Hint() const
{
    return FTrayIcon->toolTip();
}

void TCoolTrayIcon::SetIcon(const QIcon& icon)
{
    FTrayIcon->setIcon(icon);
}

QIcon TCoolTrayIcon::Icon() const
{
    return FTrayIcon->icon();
}

void TCoolTrayIcon::SetPopupMenu(QMenu* menu)
{
    FPopupMenu = menu;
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

void TCoolTrayIcon::ShowBalloonHint(const QByteArray& title, const QByteArray& text, int iconKind,
                                    int seconds, QObject* source)
{
    // Take down what is showing first, so the new balloon replaces it.
    if (FPopup)
        FPopup->hide();

    FBalloonTitle = Cp936::Cut(title, 63);
    FBalloonText = Cp936::Cut(text, 255);
    FBalloonIconKind = iconKind;
    FBalloonMilliseconds = seconds * 1000;
    FBalloonClickable = source != nullptr;
    FBalloonSource = source;
    const QString wideTitle = Cp936::Decode(FBalloonTitle);
    const QString wideText = BalloonLines(Cp936::Decode(FBalloonText));

    if (QSystemTrayIcon::isSystemTrayAvailable() && FTrayIcon->isVisible()) {
        switch (iconKind) {
        case 1:
            FTrayIcon->showMessage(wideTitle, wideText, QSystemTrayIcon::Information,
                                   FBalloonMilliseconds);
            break;
        case 2:
            FTrayIcon->showMessage(wideTitle, wideText, QSystemTrayIcon::Warning,
                                   FBalloonMilliseconds);
            break;
        case 3:
            FTrayIcon->showMessage(wideTitle, wideText, QSystemTrayIcon::Critical,
                                   FBalloonMilliseconds);
            break;
        case 4:
            FTrayIcon->showMessage(wideTitle, wideText, FTrayIcon->icon(), FBalloonMilliseconds);
            break;
        default:
            FTrayIcon->showMessage(wideTitle, wideText, QSystemTrayIcon::NoIcon,
                                   FBalloonMilliseconds);
            break;
        }
        return;
    }

    // Made on first need: a desktop with a notification area never touches the bus.
    if (!FNotifier) {
        FNotifier = new TDesktopNotifier(this);
        connect(FNotifier, &TDesktopNotifier::Clicked, this, &TCoolTrayIcon::BalloonClicked);
        connect(FNotifier, &TDesktopNotifier::Failed, this, &TCoolTrayIcon::ShowPopup);
    }
    if (FNotifier->IsAvailable()) {
        QString iconName;
        QImage image;
        switch (iconKind) {
        case 1:
            iconName = QStringLiteral("dialog-information");
            break;
        case 2:
            iconName = QStringLiteral("dialog-warning");
            break;
        case 3:
            iconName = QStringLiteral("dialog-error");
            break;
        case 4:
            image = FTrayIcon->icon().pixmap(48, 48).toImage();
            break;
        default:
            break;
        }
        FNotifier->Show(wideTitle, wideText, iconName, image, FBalloonMilliseconds, source);
        return;
    }
    ShowPopup();
}

void TCoolTrayIcon::ShowPopup()
{
    QIcon icon;
    QStyle* style = QApplication::style();
    switch (FBalloonIconKind) {
    case 1:
        icon = style->standardIcon(QStyle::SP_MessageBoxInformation);
        break;
    case 2:
        icon = style->standardIcon(QStyle::SP_MessageBoxWarning);
        break;
    case 3:
        icon = style->standardIcon(QStyle::SP_MessageBoxCritical);
        break;
    case 4:
        icon = FTrayIcon->icon();
        break;
    default:
        break;
    }
    if (!FPopup) {
        FPopup = new TBalloonPopup;
        connect(FPopup, &TBalloonPopup::Clicked, this, &TCoolTrayIcon::BalloonClick);
    }
    QScreen* screen = FMainForm ? FMainForm->screen() : QGuiApplication::primaryScreen();
    FPopup->Show(Cp936::Decode(FBalloonTitle), BalloonLines(Cp936::Decode(FBalloonText)), icon,
                 FBalloonMilliseconds, screen, FBalloonClickable);
}

void TCoolTrayIcon::BalloonClick()
{
    if (FBalloonClickable)
        emit BalloonClicked(FBalloonSource.data());
}

QWidget* TCoolTrayIcon::BalloonPopup() const
{
    return FPopup;
}

void TCoolTrayIcon::ShowMainForm()
{
    if (!FMainForm)
        return;
    if (FMainForm->isMinimized())
        FMainForm->showNormal();
    else
        FMainForm->show();
    FMainForm->raise();
    FMainForm->activateWindow();
}

bool TCoolTrayIcon::HandleMinimize()
{
    if (!MinimizeToTray || !FMainForm || !QSystemTrayIcon::isSystemTrayAvailable() ||
        !FTrayIcon->isVisible())
        return false;
    emit MinimizingToTray();
    // Hiding a window from inside its own state change confuses some window managers;
    // it goes as soon as the event is done.
    QPointer<QWidget> form = FMainForm;
    QTimer::singleShot(0, this, [form] {
        if (form)
            form->hide();
    });
    return true;
}

void TCoolTrayIcon::DblClick()
{
    emit DoubleClicked();
    if (FPopupMenu && FPopupMenu->defaultAction())
        FPopupMenu->defaultAction()->trigger();
}

#include "tray.moc"
