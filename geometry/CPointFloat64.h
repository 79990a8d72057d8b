// A point of two doubles: the element of every point array of the library.
#ifndef KORVEL_GEOMETRY_CPOINTFLOAT64_H
#define KORVEL_GEOMETRY_CPOINTFLOAT64_H

#include <type_traits>

namespace korvel {

// x then y. Arrays of these are contiguous and are written to files and
// blobs byte for byte, so the layout is fixed. Comparisons are exact.
struct CPointFloat64 {
    double x = 0.0;
    double y = 0.0;

    friend constexpr bool operator==(const CPointFloat64&, const CPointFloat64&) = default;
};

static_assert(sizeof(CPointFloat64) == 16 && std::is_standard_layout_v<CPointFloat64> &&
                  std::is_trivially_copyable_v<CPointFloat64>,
              "point arrays are copied byte for byte");

}  // namespace korvel

#endif
