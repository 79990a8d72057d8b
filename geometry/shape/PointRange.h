// GetPoints over one contiguous point array, shared by the shape classes.
#ifndef KORVEL_GEOMETRY_SHAPE_POINTRANGE_H
#define KORVEL_GEOMETRY_SHAPE_POINTRANGE_H

#include "geometry/CPointFloat64.h"

#include <algorithm>
#include <cstring>

namespace korvel {

// Copies points [first, first + maximum) of `total` into `buffer`; answers 0
// (nothing copied) when `first` is negative or not below `total`.
inline int CopyPointRange(const CPointFloat64* points, int total, int first, CPointFloat64* buffer, int maximum,
                          int* copied) {
    if (copied) *copied = 0;
    if (first < 0 || first >= total || !points) return 0;
    const int n = std::max(0, std::min(maximum, total - first));
    if (n > 0 && buffer) std::memcpy(buffer, points + first, sizeof(CPointFloat64) * static_cast<size_t>(n));
    if (copied) *copied = buffer ? n : 0;
    return 1;
}

}  // namespace korvel

#endif
