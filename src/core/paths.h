#pragma once
// Where the program keeps its files: chat.ini beside the executable where it can live there,
// else in the user's configuration folder; everything else (the password key, the home
// page's picture, the browser profile) in a per-user folder.

#include <QString>

namespace Paths {

// The directory of the running executable, with its trailing separator.
QString ExecutableDir();
// Full path of chat.ini. Beside the executable when that folder holds a chat.ini (a copied
// or per-user install) or this user may write there; otherwise, as for a program installed
// in /usr/bin, "quorvex/chat.ini" under the XDG configuration folder ($XDG_CONFIG_HOME,
// ~/.config), whose "quorvex" folder is made with mode 0700 when missing. The folder the
// install rules put the program in (/usr/bin for the package) counts as one the user may
// not write even for the superuser: a file made there would be every user's chat.ini, and
// one they cannot write. The file itself is made by TConf.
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
// Tests name a temporary folder as the install rules' folder.
void SetInstallDirForTesting(const QString& dir);

} // namespace Paths
