#include "core/base/Rounding.h"
#include <cmath>

namespace {

long double powerOfTen(int decimals)
{
    long double p = 1.0L;
    for (int i = 0; i < decimals; ++i)
        p *= 10.0L;
    return p;
}

}  // namespace

double roundHalfAwayFromZero(double value, int decimals)
{
    // Divides by 10^-decimals, as the amounts have always been rounded.
    const long double f = 1.0L / powerOfTen(decimals);
    const long double scaled = value / f;
    return double(std::trunc(value >= 0 ? scaled + 0.5L : scaled - 0.5L) * f);
}

double roundBankers(double value, int decimals)
{
    // Scales by the exact power of ten, so a tie in binary (0.0625 to 3 places) stays a tie.
    const long double p = powerOfTen(decimals);
    return double(std::nearbyint(value * p) / p);
}
