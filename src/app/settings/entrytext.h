#pragma once
// Names and passwords that the user enters are kept in chat.ini and posted in code page
// 936. One holding a character that code page has no form for would turn into "?" and
// stand for another entry, so it is refused where it is entered, before anything is
// written or sent.

#include <QString>

namespace EntryText {

// The plain box's text that names the field ("用户名", "密码", ...).
QString CannotHoldMessage(const QString& field);

// True when code page 936 holds the text; otherwise shows the message naming the field
// and gives false.
bool Check(const QString& text, const QString& field);

// The same for a room's or site's address: code page 936 must hold it, it must be an http
// or https address, and no longer than chat.ini gives back whole. The message names the field.
QString AddressMessage(const QString& text, const QString& field);
bool CheckAddress(const QString& text, const QString& field);

} // namespace EntryText
