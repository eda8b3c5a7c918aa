/*
 * Builds a login POST in memory and sends nothing: Request puts the address and a content type
 * around Body, which passes both values through UrlEncode, so an "&" or "=" inside them cannot be
 * read as a field separator.
 */
#include "core/loginform.h"

namespace LoginForm {

QByteArray UrlEncode(const QByteArray& text)
{
    static const char Hex[] = "0123456789ABCDEF";
    // Three bytes per input byte is the worst case, so the writes below cannot overrun; truncate
    // drops the unused tail.
    QByteArray result(text.size() * 3, Qt::Uninitialized);
    char* out = result.data();
    qsizetype written = 0;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0)
            break;
        // Digits are outside this set: "7" (0x37) goes out as "%37".
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '*' || b == '-' || b == '.' ||
            b == '@' || b == '_') {
            out[written++] = c;
        } else if (b == ' ') {
            out[written++] = '+';
        } else {
            out[written++] = '%';
            out[written++] = Hex[b >> 4];
            out[written++] = Hex[b & 0x0F];
        }
    }
    result.truncate(written);
    return result;
}

QByteArray Body(const QByteArray& userName, const QByteArray& password)
{
    return "USER=" + UrlEncode(userName) + "&PASS=" + UrlEncode(password);
}

TPostRequest Request(const QUrl& address, const QByteArray& userName, const QByteArray& password)
{
    return TPostRequest{address,
                        {{QByteArrayLiteral("Content-Type"),
                          QByteArrayLiteral("application/x-www-form-urlencoded")}},
                        Body(userName, password)};
}

} // namespace LoginForm
