#pragma once
// Where the program keeps its files: chat.ini beside the executable, everything else
// (the password key, the home page's picture, the browser profile) in a per-user folder.

#include <QString>

namespace Paths {

// The directory of the running executable, with its trailing separator.
QString ExecutableDir();
// Full path of chat.ini: ExecutableDir() followed by "chat.ini".
QString IniPath();

// The per-user data folder (XDG data home, "quorvex"), made with mode 0700 when missing.
// Returns the path with its trailing separator.
QString UserDataDir();

// The per-user state folder (XDG state home, "quorvex"): what the program remembers by
// itself between runs, never a password. Made with mode 0700 when missing; returned with
// its trailing separator.
QString UserStateDir();

// Tests put chat.ini in a temporary folder instead of beside the test executable.
void SetExecutableDirForTesting(const QString& dir);

} // namespace Paths
