#include "platform/downloadname.h"

#include <QFileInfo>

namespace DownloadName {

QString FromTitle(const QString& title)
{
    QString name;
    for (const QChar c : title)
        name += c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c) ? u'_' : c;
    name = name.trimmed().left(80);
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    return name.isEmpty() ? QStringLiteral("page") : name;
}

QString Offered(const QString& suggested, bool page)
{
    // Only the last part counts, and only as a name.
    QString name = QFileInfo(suggested).fileName();
    if (page)
        return FromTitle(QFileInfo(name).completeBaseName()) + QStringLiteral(".mhtml");
    for (QChar& c : name) {
        if (c.unicode() < 0x20)
            c = u'_';
    }
    // Nothing, or a name that stands for a folder, would leave the question pointing at one.
    if (name.isEmpty() || name == u"." || name == u"..")
        return QStringLiteral("download");
    return name;
}

} // namespace DownloadName
