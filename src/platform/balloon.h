#pragma once
// What every balloon of the program shows, wherever it is shown (the icon's balloon, the
// desktop's notification, the in-program popup): the picture beside it and the lines of
// its text.

#include <QString>

enum class TBalloonIcon { None, Information, Warning, Error, Own };

namespace Balloon {

// The program ends a balloon's lines with CR alone, pages with LF or CR LF; the shell, the
// notification service and Qt's labels break lines at LF only. The break that ends the last
// line starts no empty line after it.
inline QString Lines(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

} // namespace Balloon
