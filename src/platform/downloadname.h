#pragma once
// The name a download is first offered under in the save question. It comes from the page (a
// title, a suggested file name), so it is cut down to a bare name that names no folder.
// Qt Core only, so that it can be looked at away from the browser.

#include <QString>

namespace DownloadName {

// A page's title as a file name: no folders, no characters file systems refuse, not long;
// "page" when nothing is left.
QString FromTitle(const QString& title);

// The name offered for a download that the engine suggests as suggested: its last part, or
// for a saved page its title part with ".mhtml". A bare name: never empty, never "." or "..",
// no "/" and no control character, and at most 255 bytes of UTF-8 (a longer name is cut
// before a character that would not fit, its extension kept).
QString Offered(const QString& suggested, bool page);

} // namespace DownloadName
