#pragma once
#include <cmath>

// Rounds to a number of decimals, ties to the even neighbour (the stock posters' rounding).
inline double roundHalfEven(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::nearbyint(value * scale) / scale;
}
