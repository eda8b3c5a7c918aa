#pragma once
// The addresses of rooms and sites that the user enters. They are kept in chat.ini in code
// page 936 and loaded by the browser, so one that code page cannot hold (it would be stored
// with "?" and lead elsewhere), one that is no web address, or one longer than a value of the
// file can be read back is refused where it is entered.

#include <QString>

namespace Address {

enum class TFault {
    None,
    CannotHold, // a character code page 936 has no form for
    NotWeb,     // not an http or https address with a host
    TooLong,    // longer than a value of chat.ini is read back
};

// The longest address, in code-page-936 bytes, that chat.ini gives back whole.
qsizetype MaxSize();

// What is wrong with the text as a room's or site's address.
TFault Check(const QString& text);

// The same for an address as chat.ini holds it: whether the browser can be sent there.
bool IsWebAddress(const QByteArray& stored);

} // namespace Address
