#include "core/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace Paths {
namespace {

QString& ExecutableDirOverride()
{
    static QString dir;
    return dir;
}

QString WithSeparator(const QString& dir)
{
    return dir.endsWith(u'/') ? dir : dir + u'/';
}

} // namespace

QString ExecutableDir()
{
    const QString& forced = ExecutableDirOverride();
    return WithSeparator(forced.isEmpty() ? QCoreApplication::applicationDirPath() : forced);
}

QString IniPath()
{
    return ExecutableDir() + QStringLiteral("chat.ini");
}

QString UserDataDir()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    const QString dir = base + QStringLiteral("/quorvex");
    if (!QDir(dir).exists()) {
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return WithSeparator(dir);
}

void SetExecutableDirForTesting(const QString& dir)
{
    ExecutableDirOverride() = dir;
}

} // namespace Paths
