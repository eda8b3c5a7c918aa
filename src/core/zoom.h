#pragma once
// The zoom of a page, in the steps browsers take: from a quarter of the page's size to five
// times it, with more steps near the page's own size, where the user most often wants one.

#include <QList>

namespace Zoom {

// The steps, smallest first; 1 among them.
const QList<double>& Steps();
// The step after the factor in that direction (+1 larger, -1 smaller). A factor between
// steps goes to the next step that way; at either end the factor stays.
double Next(double factor, int direction);
// True for a factor a page may be shown at: within the first and the last step.
bool IsValid(double factor);

} // namespace Zoom
