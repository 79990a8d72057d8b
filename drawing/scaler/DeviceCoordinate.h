// Conversions from world-derived doubles to device pixels that cannot
// overflow: truncation towards zero into 64 bits, and a clamp to +-2^30 so
// that the difference of any two device coordinates still fits an int32.
#ifndef KORVEL_DRAWING_SCALER_DEVICECOORDINATE_H
#define KORVEL_DRAWING_SCALER_DEVICECOORDINATE_H

#include "platform/gdil/Gdi.h"

#include <cstdint>

namespace korvel {

inline constexpr int64_t kDeviceCoordinateLimit = int64_t{1} << 30;

// Truncates towards zero; NaN gives 0 and magnitudes beyond 2^61 are
// clamped, so sums of two results stay inside int64.
[[nodiscard]] constexpr int64_t TruncToInt64(double v) {
    constexpr double limit = 2305843009213693952.0;  // 2^61
    if (!(v == v)) return 0;
    if (v >= limit) return int64_t{1} << 61;
    if (v <= -limit) return -(int64_t{1} << 61);
    return static_cast<int64_t>(v);
}

[[nodiscard]] constexpr int64_t AddClamped(int64_t a, int64_t b) {
    constexpr int64_t limit = int64_t{1} << 61;
    const int64_t sum = a + b;  // both within +-2^61: no overflow
    return sum > limit ? limit : (sum < -limit ? -limit : sum);
}

[[nodiscard]] constexpr LONG ClampDevice(int64_t v) {
    if (v > kDeviceCoordinateLimit) return static_cast<LONG>(kDeviceCoordinateLimit);
    if (v < -kDeviceCoordinateLimit) return static_cast<LONG>(-kDeviceCoordinateLimit);
    return static_cast<LONG>(v);
}

}  // namespace korvel

#endif
