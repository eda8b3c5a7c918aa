#pragma once
// The body of a room's login request, as a form posts it: "USER=...&PASS=...", the values
// in code page 936 and URL-encoded.

#include <QByteArray>

namespace LoginForm {

// URL-encodes a value as the form posts it: letters and "*-.@_" stand as they are, a blank
// becomes "+", every other byte "%XX" with upper-case hex digits. The value ends at its first
// NUL byte, as a text of the program's narrow strings does.
QByteArray UrlEncode(const QByteArray& text);

// The request body for the user name and password.
QByteArray Body(const QByteArray& userName, const QByteArray& password);

} // namespace LoginForm
