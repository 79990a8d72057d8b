// Rounding and geometry shared by the drawers.
#ifndef KORVEL_DRAWING_DRAWERS_DRAWERMATH_H
#define KORVEL_DRAWING_DRAWERS_DRAWERMATH_H

#include <cmath>
#include <cstdint>
#include <limits>

namespace korvel {

// To the nearest integer, halves away from zero; values beyond the int32
// range are clamped, so no coordinate wraps.
inline int RoundToInt(double value) {
    if (!(value == value)) return 0;
    double r = std::round(value);
    if (r >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (r <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int>(r);
}

}  // namespace korvel

#endif
