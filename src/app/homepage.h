#pragma once
// The home page that the program carries: its text, its background picture and the safe
// way of showing it in the home browser.

#include <QString>
#include <QUrl>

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

// The address the page is shown under. Its scheme may show local files (the picture)
// but the browser lets the page load no local file other than the picture.
QUrl BaseUrl();

// Gives the home browser its settings and its page. The page is never fetched.
void Load(TEmbeddedWB* web);

// Without its picture the home page keeps no tabs of its own for its new windows: they
// open in the desktop's browser instead. Only windows the user asked for by a click
// and only web addresses (http, https) go out; anything else opens nowhere.
void OpenNewWindowsOutside(TEmbeddedWB* web);

} // namespace HomePage
