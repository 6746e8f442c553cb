#pragma once

// The two rounding rules of the system, both computed in extended precision on the binary
// value: half away from zero (amounts and prices) and ties to even ("banker's", the tax
// breakdown). 2.5 gives 3 and 2 respectively; -2.5 gives -3 and -2.
double roundHalfAwayFromZero(double value, int decimals);
double roundBankers(double value, int decimals);
