// How the rings of a polygon group into polygons for WKB output.
#ifndef KORVEL_GEOMETRY_ENCODING_POLYGONRINGS_H
#define KORVEL_GEOMETRY_ENCODING_POLYGONRINGS_H

#include "geometry/IShape.h"

#include <vector>

namespace korvel {

// Each inner list is one polygon: its shell's part index first, then its
// holes. `multi` asks for a MultiPolygon.
struct PolygonRingPlan {
    std::vector<std::vector<int>> polygons;
    bool multi = false;
};

// With ring types on every part (1 hole, 2 outer) and no hole before the
// first outer ring, each outer ring starts a polygon that takes the holes
// following it, written as a MultiPolygon. With every ring type unknown (a
// shapefile polygon of several parts), the rings are classified: clockwise
// rings (and rings without area) are shells, counter-clockwise rings holes
// of the smallest shell that contains them; a hole inside no shell becomes
// a shell of its own. More than one shell gives a MultiPolygon. Any other
// mix is one polygon of all rings in order.
[[nodiscard]] PolygonRingPlan PlanPolygonRings(IShape* polygon);

}  // namespace korvel

#endif
