#include "app/tabs/findbar.h"

#include "platform/browser.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>

TFindBar::TFindBar(TEmbeddedWB* browser, QWidget* parent)
    : QFrame(parent)
    , FBrowser(browser)
{
    setObjectName(QStringLiteral("FindBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setAccessibleName(QStringLiteral("查找栏"));

    FEdit = new QLineEdit(this);
    FEdit->setObjectName(QStringLiteral("FindEdit"));
    FEdit->setAccessibleName(QStringLiteral("查找内容"));
    FEdit->setAccessibleDescription(
        QStringLiteral("在页面中查找；回车查找下一个，Shift+回车查找上一个，Esc 关闭"));
    FEdit->setPlaceholderText(QStringLiteral("在页面中查找"));
    FEdit->setClearButtonEnabled(true);
    FEdit->installEventFilter(this);

    FPrevious = new QPushButton(QStringLiteral("上一个"), this);
    FPrevious->setObjectName(QStringLiteral("FindPrevious"));
    FPrevious->setAccessibleName(QStringLiteral("上一个"));
    FPrevious->setAccessibleDescription(QStringLiteral("查找上一个匹配项"));
    FNext = new QPushButton(QStringLiteral("下一个"), this);
    FNext->setObjectName(QStringLiteral("FindNext"));
    FNext->setAccessibleName(QStringLiteral("下一个"));
    FNext->setAccessibleDescription(QStringLiteral("查找下一个匹配项"));
    for (QPushButton* button : {FPrevious, FNext})
        button->setAutoDefault(false);

    FCount = new QLabel(this);
    FCount->setObjectName(QStringLiteral("FindCount"));
    FCount->setTextFormat(Qt::PlainText);
    FCount->setMinimumWidth(FCount->fontMetrics().horizontalAdvance(QStringLiteral("999/999")));
    ShowCount(QString());

    FClose = new QToolButton(this);
    FClose->setObjectName(QStringLiteral("FindClose"));
    FClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    FClose->setAutoRaise(true);
    FClose->setFocusPolicy(Qt::StrongFocus);
    FClose->setAccessibleName(QStringLiteral("关闭查找栏"));
    FClose->setToolTip(QStringLiteral("关闭查找栏 (Esc)"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 6, 3);
    row->addWidget(FEdit, 1);
    row->addWidget(FPrevious);
    row->addWidget(FNext);
    row->addWidget(FCount);
    row->addWidget(FClose);
    setTabOrder(FEdit, FPrevious);
    setTabOrder(FPrevious, FNext);
    setTabOrder(FNext, FClose);

    connect(FEdit, &QLineEdit::textChanged, this, [this] { Search(false); });
    connect(FPrevious, &QPushButton::clicked, this, [this] { Find(false); });
    connect(FNext, &QPushButton::clicked, this, [this] { Find(true); });
    connect(FClose, &QToolButton::clicked, this, &TFindBar::Close);
    // Esc anywhere in the bar, the buttons as well as the text.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &TFindBar::Close);

    if (QWebEnginePage* page = Page()) {
        connect(page, &QWebEnginePage::findTextFinished, this, &TFindBar::Found);
        // The matches counted were on the page that is going.
        connect(page, &QWebEnginePage::loadStarted, this, [this] {
            if (!FEdit->text().isEmpty())
                ShowCount(QString());
        });
    }
    hide();
}

QWebEnginePage* TFindBar::Page() const
{
    return FBrowser ? FBrowser->page() : nullptr;
}

void TFindBar::Open()
{
    const bool wasHidden = isHidden();
    show();
    FEdit->setFocus(Qt::ShortcutFocusReason);
    FEdit->selectAll();
    if (wasHidden && !FEdit->text().isEmpty())
        Search(false);
}

void TFindBar::Close()
{
    if (isHidden())
        return;
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    hide();
    if (QWebEnginePage* page = Page())
        page->findText(QString());
    ShowCount(QString());
    if (hadFocus && FBrowser)
        FBrowser->setFocus(Qt::OtherFocusReason);
}

void TFindBar::Find(bool forward)
{
    if (FEdit->text().isEmpty())
        return;
    Search(!forward);
}

void TFindBar::Search(bool backward)
{
    QWebEnginePage* page = Page();
    if (!page)
        return;
    // The engine takes the same text again as a step to the next match, and an empty text
    // as the end of the search, its marks gone.
    const QString text = FEdit->text();
    if (text.isEmpty()) {
        page->findText(QString());
        ShowCount(QString());
        return;
    }
    page->findText(text, backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags());
}

void TFindBar::Found(const QWebEngineFindTextResult& result)
{
    // An answer that comes after the search has ended, or for an empty text, counts nothing.
    if (isHidden() || FEdit->text().isEmpty())
        return;
    if (result.numberOfMatches() == 0)
        ShowCount(QStringLiteral("无结果"));
    else
        ShowCount(QStringLiteral("%1/%2").arg(result.activeMatch()).arg(result.numberOfMatches()));
}

void TFindBar::ShowCount(const QString& text)
{
    FCount->setText(text);
    FCount->setAccessibleName(text.isEmpty() ? QStringLiteral("查找结果")
                                             : QStringLiteral("查找结果：") + text);
}

QString TFindBar::Count() const
{
    return FCount->text();
}

bool TFindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Find(!(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
