/*
 * Rounds doubles to int half to even, saturating at the int range, and derives the twips in one
 * pixel from a resolution.
 */
#include "ui/paint/Twips.h"

#include <cmath>
#include <limits>

namespace velmarin {

int roundHalfEven(double value) {
    constexpr double kLow = std::numeric_limits<int>::min();
    constexpr double kHigh = std::numeric_limits<int>::max();
    if (std::isnan(value)) {
        return 0;
    }
    const double floor = std::floor(value);
    const double fraction = value - floor;
    double rounded = floor;
    // Ties go to the even neighbour: 2.5 stays 2, 3.5 becomes 4, and -2.5 (floor -3, which is odd)
    // becomes -2.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0)) {
        rounded = floor + 1.0;
    }
    if (rounded <= kLow) {
        return std::numeric_limits<int>::min();
    }
    if (rounded >= kHigh) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(rounded);
}

// Without a positive resolution the 96-dpi factor of 15 is used.
Twips::Twips(double dotsPerInch) : m_perPixel(dotsPerInch > 0.0 ? 1440.0 / dotsPerInch : 15.0) {}

} // namespace velmarin
