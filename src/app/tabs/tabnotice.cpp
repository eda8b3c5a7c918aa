#include "app/tabs/tabnotice.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TTabNotice::TTabNotice(QWidget* tab)
    : QFrame(tab)
{
    setObjectName(QStringLiteral("TabNotice"));
    setAutoFillBackground(true);
    QPalette plain = palette();
    plain.setColor(QPalette::Window, QColor(0xf4, 0xf4, 0xf4));
    setPalette(plain);

    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("TabNoticeBox"));
    box->setFrameShape(QFrame::StyledPanel);
    box->setAutoFillBackground(true);
    QPalette white = box->palette();
    white.setColor(QPalette::Window, Qt::white);
    box->setPalette(white);

    auto* picture = new QLabel(box);
    const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    picture->setPixmap(warning.pixmap(32, 32));
    picture->setAlignment(Qt::AlignTop);

    // The texts come partly from the page's address: shown as text, never as markup.
    FTitle = new QLabel(box);
    FTitle->setTextFormat(Qt::PlainText);
    QFont bold = FTitle->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    FTitle->setFont(bold);
    FText = new QLabel(box);
    FText->setObjectName(QStringLiteral("TabNoticeText"));
    FText->setTextFormat(Qt::PlainText);
    FText->setWordWrap(true);
    // A fixed width gives the wrapped text one height the layout can rely on.
    FText->setFixedWidth(340);
    FText->setTextInteractionFlags(Qt::TextSelectableByMouse);

    FAction = new QPushButton(box);
    FOther = new QPushButton(box);
    for (QPushButton* button : {FAction, FOther}) {
        button->setAutoDefault(false);
        button->setMinimumSize(90, 27);
    }
    connect(FAction, &QPushButton::clicked, this, &TTabNotice::Action);
    connect(FOther, &QPushButton::clicked, this, &TTabNotice::Other);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FAction);
    buttons->addWidget(FOther);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(10);
    texts->addWidget(FTitle);
    texts->addWidget(FText);
    texts->addSpacing(6);
    texts->addLayout(buttons);

    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(20, 18, 20, 16);
    boxLayout->setSpacing(14);
    boxLayout->addWidget(picture);
    boxLayout->addLayout(texts, 1);

    // The box sits a little above the middle, where the eye looks first.
    auto* outer = new QVBoxLayout(this);
    outer->addStretch(2);
    outer->addWidget(box, 0, Qt::AlignHCenter);
    outer->addStretch(3);

    // Tab goes from the notice to its buttons, in the order they read.
    setTabOrder(this, FAction);
    setTabOrder(FAction, FOther);

    hide();
    tab->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { FocusChanged(now); });
}

void TTabNotice::FocusChanged(QWidget* now)
{
    if (isVisible() && now && now != this && !isAncestorOf(now) &&
        parentWidget()->isAncestorOf(now))
        setFocus(Qt::OtherFocusReason);
}

void TTabNotice::ShowNotice(const QString& title, const QString& text, const QString& action,
                            const QString& other)
{
    FTitle->setText(title);
    FText->setText(text);
    // The box is centred, and a centred box is sized by its hint, which knows nothing
    // of wrapping: the text claims the height its fixed width needs.
    FText->setMinimumHeight(FText->heightForWidth(FText->width()));
    FAction->setText(action);
    FOther->setText(other);
    FOther->setVisible(!other.isEmpty());
    setAccessibleName(title);
    setAccessibleDescription(text);
    setGeometry(parentWidget()->rect());
    raise();
    show();
    FocusChanged(QApplication::focusWidget());
}

QString TTabNotice::Title() const
{
    return FTitle->text();
}

QString TTabNotice::Text() const
{
    return FText->text();
}

bool TTabNotice::eventFilter(QObject* watched, QEvent* event)
{
    // Out of the tab's layout, so the notice follows the tab's size itself.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QFrame::eventFilter(watched, event);
}
