// The login request's body with any user name and password: it holds exactly the two fields,
// each value made only of the characters a form value may hold as they are, and decoding
// each value as a form decodes it gives back the bytes (up to a NUL byte, where a value
// ends).

#include "core/loginform.h"

#include <QList>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// application/x-www-form-urlencoded, strictly: "+" is a blank, "%" takes two upper-case hex
// digits, and nothing else but letters and "*-.@_" may stand as it is.
QByteArray FormDecode(const QByteArray& value)
{
    QByteArray out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value.at(i);
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            Check(i + 2 < value.size());
            const int high = HexValue(value.at(i + 1));
            const int low = HexValue(value.at(i + 2));
            Check(high >= 0 && low >= 0);
            out += char(high * 16 + low);
            i += 2;
        } else {
            Check((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '*' || c == '-' ||
                  c == '.' || c == '@' || c == '_');
            out += c;
        }
    }
    return out;
}

QByteArray UpToNul(const QByteArray& bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string user = in.ConsumeRandomLengthString(512);
    const std::string rest = in.ConsumeRemainingBytesAsString();
    const QByteArray userName(user.data(), qsizetype(user.size()));
    const QByteArray password(rest.data(), qsizetype(rest.size()));

    Check(FormDecode(LoginForm::UrlEncode(password)) == UpToNul(password));

    const QList<QByteArray> fields = LoginForm::Body(userName, password).split('&');
    Check(fields.size() == 2);
    Check(fields.at(0).startsWith("USER=") && fields.at(1).startsWith("PASS="));
    Check(FormDecode(fields.at(0).mid(5)) == UpToNul(userName));
    Check(FormDecode(fields.at(1).mid(5)) == UpToNul(password));
    return 0;
}
