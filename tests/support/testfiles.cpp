/*
 * Handles whole files as raw bytes, and redirects the program to a temporary folder until the
 * destructor undoes it.
 */
#include "testfiles.h"

#include "core/cp936.h"
#include "core/paths.h"

#include <QFile>

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("<missing>");
}

bool WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as failure too.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QByteArray IniText(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += Cp936::Encode(line) + "\r\n";
    return bytes;
}

TIniFolder::TIniFolder() = default;

// Saves the variable before the body overwrites it; unset and empty both read as empty bytes, so
// the flag tells them apart.
TProgramFolder::TProgramFolder()
    : FStateHomeBefore(qgetenv("XDG_STATE_HOME"))
    , FHadStateHome(qEnvironmentVariableIsSet("XDG_STATE_HOME"))
{
    Paths::SetExecutableDirForTesting(Path());
    qputenv("XDG_STATE_HOME", QFile::encodeName(StateHome()));
}

// Runs before the base removes the folder, so neither setting outlives it.
TProgramFolder::~TProgramFolder()
{
    Paths::SetExecutableDirForTesting(QString());
    if (FHadStateHome)
        qputenv("XDG_STATE_HOME", FStateHomeBefore);
    else
        qunsetenv("XDG_STATE_HOME");
}
