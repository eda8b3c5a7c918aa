#include "platform/dialogs.h"

#include <QApplication>
#include <QFileInfo>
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
    QMessageBox box(kind == TBoxKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon, title,
                    text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

} // namespace

QString ApplicationTitle()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName().section(u'.', 0, 0);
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
