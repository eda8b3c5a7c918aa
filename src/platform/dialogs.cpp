#include "platform/dialogs.h"

#include <QApplication>
#include <QMessageBox>

namespace Dialogs {
namespace {

TBoxHook& Hook()
{
    static TBoxHook hook;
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
    TBoxHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

} // namespace Dialogs
