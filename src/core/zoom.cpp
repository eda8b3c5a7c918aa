#include "core/zoom.h"

#include <cmath>

namespace {

// A factor read back from the engine or a file may be off in its last digits.
constexpr double Slack = 0.001;

} // namespace

namespace Zoom {

const QList<double>& Steps()
{
    static const QList<double> steps{0.25, 0.33, 0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                     1.25, 1.5,  1.75, 2.0,  2.5,  3.0, 4.0, 5.0};
    return steps;
}

double Next(double factor, int direction)
{
    const QList<double>& steps = Steps();
    if (!std::isfinite(factor))
        return 1.0;
    if (direction > 0) {
        for (double step : steps) {
            if (step > factor + Slack)
                return step;
        }
        return factor;
    }
    for (auto it = steps.crbegin(); it != steps.crend(); ++it) {
        if (*it < factor - Slack)
            return *it;
    }
    return factor;
}

bool IsValid(double factor)
{
    return std::isfinite(factor) && factor >= Steps().first() - Slack &&
           factor <= Steps().last() + Slack;
}

} // namespace Zoom
