/*
 * Turns away typed text that cannot be stored and tells the user which field is at fault. The
 * message functions only build text; Check and CheckAddress show it and report the outcome to the
 * caller.
 */
#include "app/settings/entrytext.h"

#include "core/address.h"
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

// An empty result means that the address is accepted. CheckAddress relies on this, so a new fault
// needs a text of its own here or it would pass.
QString AddressMessage(const QString& text, const QString& field)
{
    switch (Address::Check(text)) {
    case Address::TFault::None:
        break;
    case Address::TFault::CannotHold:
        return field + QStringLiteral("中含有无法保存的字符（如 ß、ö），请修改后再试    ");
    case Address::TFault::NotWeb:
        return field + QStringLiteral("不是有效的网址，应以 http:// 或 https:// 开头    ");
    case Address::TFault::TooLong:
        return field +
               QStringLiteral("太长：最多 %1 个字节（一个汉字占两个字节），请改短后再试    ")
                   .arg(Address::MaxSize());
    }
    return QString();
}

bool CheckAddress(const QString& text, const QString& field)
{
    const QString message = AddressMessage(text, field);
    if (message.isEmpty())
        return true;
    Dialogs::ShowMessage(message);
    return false;
}

} // namespace EntryText
