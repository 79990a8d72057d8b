// Distances on the earth between longitude/latitude points in degrees.
#ifndef KORVEL_GEOMETRY_UNITS_GEODESIC_H
#define KORVEL_GEOMETRY_UNITS_GEODESIC_H

#include "geometry/CPointFloat64.h"

namespace korvel {

// Metres between two points, by Lambert's formula on the WGS 84 ellipsoid
// (equatorial diameter 12756274 m, flattening 0.003352813). Accurate to
// about 0.01 % away from antipodal points.
[[nodiscard]] double GeodesicDistance(const CPointFloat64& p, const CPointFloat64& q);

// Metres of an arc of that many degrees on the mean sphere; whole half turns
// count 20015077 m each.
[[nodiscard]] double ArcLength(double degrees);

// −180 ≤ x ≤ 180 and −90 ≤ y ≤ 90.
[[nodiscard]] constexpr bool IsValidLonLat(const CPointFloat64& p) {
    return -180.0 <= p.x && p.x <= 180.0 && -90.0 <= p.y && p.y <= 90.0;
}

}  // namespace korvel

#endif
