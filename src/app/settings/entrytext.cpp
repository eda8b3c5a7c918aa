#include "app/settings/entrytext.h"

#include "core/cp936.h"
#include "platform/dialogs.h"

namespace EntryText {

QString CannotHoldMessage(const QString& field)
{
    return field + QStringLiteral("中含有无法保存的字符（如表情符号），请修改后再试    ");
}

bool Check(const QString& text, const QString& field)
{
    if (Cp936::CanEncode(text))
        return true;
    Dialogs::ShowMessage(CannotHoldMessage(field));
    return false;
}

} // namespace EntryText
