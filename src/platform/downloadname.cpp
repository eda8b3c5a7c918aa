#include "platform/downloadname.h"

#include <QFileInfo>

namespace DownloadName {

namespace {

// Linux keeps at most this many bytes of a file's name.
constexpr qsizetype MaxNameBytes = 255;

// The longest start of text that takes at most bytes in UTF-8, ending at a whole character.
QString CutToBytes(const QString& text, qsizetype bytes)
{
    qsizetype used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const bool pair = text.at(end).isHighSurrogate() && end + 1 < text.size() &&
                          text.at(end + 1).isLowSurrogate();
        const qsizetype length = pair ? 2 : 1;
        const qsizetype size = text.mid(end, length).toUtf8().size();
        if (used + size > bytes)
            break;
        used += size;
        end += length;
    }
    return text.left(end);
}

// The name cut to fit a file name, keeping its extension when there is room for it.
QString FitName(const QString& name)
{
    if (name.toUtf8().size() <= MaxNameBytes)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    const qsizetype kept = extension.toUtf8().size();
    // An extension that would leave no room for the rest is no extension to keep.
    if (extension.isEmpty() || kept > MaxNameBytes / 2)
        return CutToBytes(name, MaxNameBytes);
    return CutToBytes(name.left(dot), MaxNameBytes - kept) + extension;
}

} // namespace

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
    return FitName(name);
}

} // namespace DownloadName
