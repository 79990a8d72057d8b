// Units of measure: EPSG linear and angular unit codes with their factors,
// and the five-entry distance index of road networks and distance measures.
#ifndef KORVEL_GEOMETRY_UNITS_UNITSOFMEASURE_H
#define KORVEL_GEOMETRY_UNITS_UNITSOFMEASURE_H

#include "geometry/CPointFloat64.h"

#include <cstdint>
#include <span>

namespace korvel {

// factor: metres per unit for a linear unit, radians per unit for an
// angular one.
struct SUnitOfMeasure {
    int32_t code;
    double factor;
    bool angular;
};

// The 49 units in table order (the order FindUnitCode searches).
[[nodiscard]] std::span<const SUnitOfMeasure> UnitsOfMeasure();

// Metres per unit. Unknown codes give 1. An angular unit is measured at
// `point` (one degree of latitude centred on it) when the point is given and
// is a valid longitude/latitude, else on the mean sphere.
[[nodiscard]] double GetUnitFactor(int code, const CPointFloat64* point);
// value × factor(from) / factor(to), both at the same point.
[[nodiscard]] double ConvertUnits(double value, int fromCode, int toCode, const CPointFloat64* point);
// The code of the first unit whose factor equals `factor` exactly, else
// `defaultCode`.
[[nodiscard]] int FindUnitCode(double factor, int defaultCode);

// Distance index: 0 statute mile, 1 kilometre, 2 foot, 3 metre, 4 degree.
inline constexpr int kDistanceIndexCount = 5;
inline constexpr double kMetresPerDistanceUnit[kDistanceIndexCount] = {1609.344, 1000.0, 0.30480061, 1.0, 1852.0};
inline constexpr double kDistanceUnitsPerMetre[kDistanceIndexCount] = {0.0006214, 0.001, 3.280833333, 1.0, 0.00054};

// GeodesicDistance in the units of a distance index entry (0 outside 0 to 4).
[[nodiscard]] double DistanceInUnits(const CPointFloat64& p, const CPointFloat64& q, int index);
// From index 4 (degrees) through ArcLength, otherwise through metres. Indices
// outside 0 to 4 give 0.
[[nodiscard]] double ConvertDistanceByIndex(double value, int fromIndex, int toIndex);

}  // namespace korvel

#endif
