#pragma once
// Real input into a page, the way the user gives it: keys and clicks through the view's
// input widget. Only after such input does the engine treat a page as used (it then asks
// its leave-page question before the page is left) and let the page act on the user's
// gesture (open a window).

#include <QString>
#include <QVariant>

class QWebEngineView;
class TEmbeddedWB;

namespace PageInput {

// Runs script in the page and waits for its result; an invalid QVariant when none came.
QVariant Run(QWebEngineView* view, const QString& script);

// Types into the page's field of that id until the field holds text. False when it never
// did.
bool TypeInto(QWebEngineView* view, const QString& fieldId);

// Clicks into the page until a click reaches it; script runs once, as that click's
// handler, and must leave the page in its place. False when no click reached it. The
// user's gesture lasts a moment after the click: a script run right after it may still
// open a window.
bool Click(QWebEngineView* view, const QString& script = QString());

// Opens the address in the browser and waits until its navigation has ended, as the
// browser tells it. False when it did not end within timeoutMs, or the browser went.
bool Open(TEmbeddedWB* browser, const QString& url, int timeoutMs = 20000);

} // namespace PageInput
