#pragma once
// The program's two message boxes: the plain box (no icon, one OK button) for the
// user's input mistakes, and the error box for errors that escape a handler. Both are
// titled with the application title. Tests install a hook so that no box ever blocks.

#include "core/errors.h"

#include <QString>
#include <exception>
#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

namespace Dialogs {

enum class TBoxKind { Plain, Error };

// The hook receives each box instead of the screen; return to go on as if OK was pressed.
using TBoxHook = std::function<void(TBoxKind kind, const QString& title, const QString& text)>;

// The title of the program's message boxes: its name as the user knows it, whatever the
// executable is called (a narrow box shows the start of it).
QString ApplicationTitle();

// The box as the screen gets it, not yet shown: tests read its buttons without running it.
std::unique_ptr<QMessageBox> MakeBox(TBoxKind kind, const QString& text, QWidget* parent);

void ShowMessage(const QString& text); // plain box
void ShowError(const QString& text);   // error box

// Installs a hook (or removes it with an empty one); returns the previous hook.
TBoxHook SetBoxHook(TBoxHook hook);

// A yes/no question over parent that holds only that window and no event loop: answer gets
// true for yes, from the event loop, once the user has answered.
void Ask(QWidget* parent, const QString& text, std::function<void(bool yes)> answer);
// Tests answer questions with a hook instead of the screen: it gets the text and says yes
// or no; the answer still comes from the event loop.
using TAskHook = std::function<bool(const QString& text)>;
TAskHook SetAskHook(TAskHook hook);

// Runs a command; an error that escapes it is shown in the error box (an input error in the
// plain box) and the program goes on (an exception must never cross Qt's event loop). False
// when the command failed.
template <typename F> bool Guarded(F&& command)
{
    try {
        command();
        return true;
    } catch (const EInputError& e) {
        ShowMessage(e.Message());
    } catch (const EQuorvexError& e) {
        ShowError(e.Message());
    } catch (const std::exception& e) {
        ShowError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
    }
    return false;
}

} // namespace Dialogs
