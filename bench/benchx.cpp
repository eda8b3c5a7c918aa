// The benchmarks' look at the X display: the tests' own desktop, opened once for the run.
#include "benchkit.h"
#include "desktop.h"

#include <cstdlib>

namespace Bench::X {

TDesktop& Desktop()
{
    static TDesktop desktop;
    return desktop;
}

bool Shows(QPoint at, QRgb colour)
{
    // With room for rounding.
    const QRgb seen = Desktop().ScreenPixel(at);
    return std::abs(qRed(seen) - qRed(colour)) + std::abs(qGreen(seen) - qGreen(colour)) +
               std::abs(qBlue(seen) - qBlue(colour)) <=
           12;
}

bool IsTeal(QPoint at)
{
    // The home page's colour.
    return Shows(at, qRgb(0x02, 0x62, 0x7e));
}

} // namespace Bench::X
