#pragma once
// Files as the tests see them: a fresh folder for chat.ini, the bytes of a file, and
// chat.ini written as the program keeps it (code page 936, CR LF after every line).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The file's bytes; "<missing>" when it cannot be read, so that a missing file never
// passes for an empty one.
QByteArray FileBytes(const QString& path);
// Writes the bytes over the file; false when that fails.
[[nodiscard]] bool WriteFileBytes(const QString& path, const QByteArray& bytes);
// The lines as chat.ini holds them: each in code page 936 and followed by CR LF.
QByteArray IniText(const QStringList& lines);

// A fresh temporary folder for chat.ini, gone with all it holds when this goes.
class TIniFolder {
public:
    TIniFolder();
    TIniFolder(const TIniFolder&) = delete;
    TIniFolder& operator=(const TIniFolder&) = delete;

    bool IsValid() const { return FDir.isValid(); }
    QString Path() const { return FDir.path(); }
    QString FilePath(const QString& name) const { return FDir.filePath(name); }
    QString IniPath() const { return FilePath(QStringLiteral("chat.ini")); }
    QByteArray IniBytes() const { return FileBytes(IniPath()); }
    [[nodiscard]] bool WriteIni(const QStringList& lines) const
    {
        return WriteFileBytes(IniPath(), IniText(lines));
    }

private:
    QTemporaryDir FDir;
};

// A TIniFolder that the program takes for its executable's folder while this lives, so
// that it finds its chat.ini here; what the program remembers by itself (its state folder)
// starts empty and stays in this folder too.
class TProgramFolder : public TIniFolder {
public:
    TProgramFolder();
    ~TProgramFolder();
    // The folder that stands for $XDG_STATE_HOME while this lives.
    QString StateHome() const { return FilePath(QStringLiteral("state")); }

private:
    QByteArray FStateHomeBefore;
    bool FHadStateHome = false;
};
