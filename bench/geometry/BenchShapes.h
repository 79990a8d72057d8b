// The shapes every geometry benchmark measures, each in our form and as a
// GEOS geometry, so both sides work on the very same coordinates.
#ifndef KORVEL_BENCH_GEOMETRY_BENCHSHAPES_H
#define KORVEL_BENCH_GEOMETRY_BENCHSHAPES_H

#include "geometry/shape/CShapeImpl.h"
#include "platform/comrt/ComPtr.h"
#include "tests/geometry/support/GeosOracle.h"

#include <vector>

namespace korvel::bench {

struct ShapeSet {
    std::vector<ComPtr<CShapeImpl>> shapes;
    std::vector<std::vector<uint8_t>> wkb;  // our WKB of each shape
    std::vector<testsupport::Geos::Geometry> geos;
    size_t points = 0;
};

testsupport::Geos& SharedGeos();

// A closed star-shaped ring of n points round (cx, cy), its points
// alternately at the radius and at 0.8 of it.
std::vector<CPointFloat64> Star(double cx, double cy, double radius, int n, bool clockwise);

// The 177 Natural Earth countries when KORVEL_TEST_DATA has them, else
// generated star polygons with islands and holes of about the same size.
const ShapeSet& Countries();
// One polygon of 100,000 vertices.
const ShapeSet& LargePolygon();

}  // namespace korvel::bench

#endif
