#pragma once
// A count drawn on an icon, as a notification area shows news: a red badge with a white
// number in the lower right, "99+" above 99. Each size is drawn for itself, so the number
// stays as large as the size allows instead of a large picture scaled down to a blur.

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

namespace Badge {

// The badge's fill.
QColor Color();
// What the badge says for count; empty for none (0 or less).
QString Text(int count);
// base with the badge for count drawn on it at every size it is asked for; base itself
// when count is 0 or less.
QIcon Icon(const QIcon& base, int count);
// base at side x side device pixels with the badge for count on it.
QImage Render(const QIcon& base, int count, int side, QIcon::Mode mode = QIcon::Normal,
              QIcon::State state = QIcon::Off);

} // namespace Badge
