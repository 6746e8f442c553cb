/*
 * Rounds to a given number of decimals by scaling, rounding to a whole number and scaling back. At
 * 0 decimals, 2.5 becomes 3 in the first function and 2 in the second.
 */
#include "core/Rounding.h"
#include <cmath>

namespace {

// 10^-decimals as the reciprocal of the exact power of ten.
long double step(int decimals)
{
    long double p = 1.0L;
    for (int i = 0; i < decimals; ++i)
        p *= 10.0L;
    return 1.0L / p;
}

} // namespace

double roundHalfAwayFromZero(double value, int decimals)
{
    const long double f = step(decimals);
    const long double scaled = value / f;
    return double(std::trunc(value >= 0 ? scaled + 0.5L : scaled - 0.5L) * f);
}

double roundBankers(double value, int decimals)
{
    const long double f = step(decimals);
    // nearbyint follows the current floating-point rounding mode; ties go to even under the
    // default one.
    return double(std::nearbyint(value / f) * f);
}
