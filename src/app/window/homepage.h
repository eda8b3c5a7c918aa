#pragma once
// The home page that the program carries: its text and its background picture. The home
// browser shows it as a built-in page, which keeps local files from its script.

#include <QSize>
#include <QString>

class TEmbeddedWB;

namespace HomePage {

// Where the background picture is written at every start: a per-user folder, so that no
// other user can put a file in its place.
QString PicturePath();

// Writes the picture over any earlier file; EFCreateError when that fails.
void WritePicture();

// The page as lines joined with CR LF: its style names the picture's file, and its
// login script comes from the maker's site.
QString Text();

// The smallest view that shows the picture's white box whole, and with it the login panel
// that stands in the box: the home tab, and so the window, is never made smaller.
QSize MinimumViewSize();

// Gives the home browser its settings and its page. The page is never fetched.
void Load(TEmbeddedWB* web);

// Without its picture the home page keeps no tabs of its own for its new windows: they
// open in the desktop's browser instead. Only windows the user asked for by a click
// and only web addresses (http, https) go out; anything else opens nowhere.
void OpenNewWindowsOutside(TEmbeddedWB* web);

} // namespace HomePage
