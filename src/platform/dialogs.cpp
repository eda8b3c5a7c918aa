/*
 * Puts messages and yes/no questions on the screen, or hands them to a replaceable hook.
 * ShowMessage and ShowError both go through Show, which blocks in a nested event loop until the
 * box is closed, while Ask returns at once and delivers its answer later. The two hooks are shared
 * by the whole process and stay empty until set.
 */
#include "platform/dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace Dialogs {
namespace {

TBoxHook& Hook()
{
    static TBoxHook hook;
    return hook;
}

TAskHook& AskHook()
{
    static TAskHook hook;
    return hook;
}

void Show(TBoxKind kind, const QString& text)
{
    const QString title = ApplicationTitle();
    if (Hook()) {
        Hook()(kind, title, text);
        return;
    }
    MakeBox(kind, text, QApplication::activeWindow())->exec();
}

} // namespace

std::unique_ptr<QMessageBox> MakeBox(TBoxKind kind, const QString& text, QWidget* parent)
{
    return std::make_unique<QMessageBox>(kind == TBoxKind::Error ? QMessageBox::Critical
                                                                 : QMessageBox::NoIcon,
                                         ApplicationTitle(), text, QMessageBox::Ok, parent);
}

QString ApplicationTitle()
{
    return QStringLiteral("Quorvex");
}

void ShowMessage(const QString& text)
{
    Show(TBoxKind::Plain, text);
}

void ShowError(const QString& text)
{
    Show(TBoxKind::Error, text);
}

TBoxHook SetBoxHook(TBoxHook hook)
{
    // Moved out before the slot is overwritten, so the caller can put the old hook back later.
    TBoxHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

void Ask(QWidget* parent, const QString& text, std::function<void(bool yes)> answer)
{
    if (AskHook()) {
        const bool yes = AskHook()(text);
        // Posted, not called here, so the order matches a real box: Ask returns first, then answer
        // runs.
        QTimer::singleShot(0, qApp, [answer, yes] { answer(yes); });
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Question, ApplicationTitle(), text,
                                QMessageBox::Yes | QMessageBox::No, parent);
    box->setDefaultButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Without a parent there is no single window to hold, so the whole application is held.
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(box, &QMessageBox::finished, box, [box, answer] {
        // Closing the box without choosing Yes counts as no.
        answer(box->clickedButton() == box->button(QMessageBox::Yes));
    });
    box->open();
}

TAskHook SetAskHook(TAskHook hook)
{
    TAskHook previous = std::move(AskHook());
    AskHook() = std::move(hook);
    return previous;
}

} // namespace Dialogs
