#pragma once
// A room's login request, as a form posts it: to the room's address, with the form's
// content type, the body "USER=...&PASS=...", the values in code page 936 and URL-encoded.

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <utility>

// A POST request as the browser sends it: the body bytes go as they are.
struct TPostRequest {
    QUrl Address;
    QList<std::pair<QByteArray, QByteArray>> Headers; // name, value
    QByteArray Body;
};

namespace LoginForm {

// URL-encodes a value as the form posts it: letters and "*-.@_" stand as they are, a blank
// becomes "+", every other byte "%XX" with upper-case hex digits. The value ends at its first
// NUL byte, as a text of the program's narrow strings does.
QByteArray UrlEncode(const QByteArray& text);

// The request body for the user name and password.
QByteArray Body(const QByteArray& userName, const QByteArray& password);

// The whole login request for the room at address.
TPostRequest Request(const QUrl& address, const QByteArray& userName, const QByteArray& password);

} // namespace LoginForm
