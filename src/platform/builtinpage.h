#pragma once
// Pages that the program carries, shown in a browser under a scheme of their own. Such a
// page may name one local picture by its file URL, yet nothing it runs (a script from the
// web, say) can read any other local file.

#include <QString>
#include <QUrl>

class TEmbeddedWB;

namespace BuiltinPage {

// The address a built-in page is shown under.
QUrl BaseUrl();

// Shows html in the browser; it is never fetched. The page may load the picture at
// picturePath as an image and no other local file, its scripts read no file URL, and
// its root element fills the view.
void Show(TEmbeddedWB* web, const QString& html, const QString& picturePath);

} // namespace BuiltinPage
