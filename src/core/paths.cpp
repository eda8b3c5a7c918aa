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

// The folder, made for this user alone when missing, with its trailing separator.
QString OwnFolder(const QString& dir)
{
    if (!QDir(dir).exists()) {
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return WithSeparator(dir);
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
    return OwnFolder(base + QStringLiteral("/quorvex"));
}

QString UserStateDir()
{
    // Qt of this age has no name for the state folder: the XDG rule, as for the data folder.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return OwnFolder(base + QStringLiteral("/quorvex"));
}

void SetExecutableDirForTesting(const QString& dir)
{
    ExecutableDirOverride() = dir;
}

} // namespace Paths
