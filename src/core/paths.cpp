#include "core/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace Paths {
namespace {

QString& ExecutableDirOverride()
{
    static QString dir;
    return dir;
}

QString& InstallDirOverride()
{
    static QString dir;
    return dir;
}

QString InstallDir()
{
    const QString& forced = InstallDirOverride();
    return forced.isEmpty() ? QStringLiteral(QUORVEX_INSTALL_BINDIR) : forced;
}

bool SameFolder(const QString& a, const QString& b)
{
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

QString WithSeparator(const QString& dir)
{
    return dir.endsWith(u'/') ? dir : dir + u'/';
}

// The "quorvex" folder under an XDG base folder, made private when missing. A relative base
// folder is to be ignored, as the XDG rules say.
QString OwnFolder(QString base, const QString& fallback)
{
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + fallback;
    const QString dir = base + QStringLiteral("/quorvex");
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
    const QString dir = ExecutableDir();
    const QString besideExecutable = dir + QStringLiteral("chat.ini");
    // Anything of that name counts, a link or a folder too: the user put it there, and a
    // file that cannot be used is then named where it is rather than passed over.
    struct stat st {};
    if (::lstat(QFile::encodeName(besideExecutable).constData(), &st) == 0)
        return besideExecutable;
    if (!SameFolder(dir, InstallDir()) &&
        ::access(QFile::encodeName(dir).constData(), W_OK | X_OK) == 0)
        return besideExecutable;
    return OwnFolder(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                     QStringLiteral("/.config")) +
           QStringLiteral("chat.ini");
}

QString UserDataDir()
{
    return OwnFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                     QStringLiteral("/.local/share"));
}

QString UserStateDir()
{
    // Qt of this age has no name for the state folder: the XDG rule, as for the others.
    return OwnFolder(qEnvironmentVariable("XDG_STATE_HOME"), QStringLiteral("/.local/state"));
}

void SetExecutableDirForTesting(const QString& dir)
{
    ExecutableDirOverride() = dir;
}

void SetInstallDirForTesting(const QString& dir)
{
    InstallDirOverride() = dir;
}

} // namespace Paths
