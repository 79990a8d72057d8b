/*
 * Builds the benchmark polygon sets on first request and keeps them for the rest of the process.
 * Rings become shapes in Stored, and Complete then derives the WKB, GEOS geometry and point total
 * from them, so index i means the same polygon in all three vectors.
 */
#include "BenchShapes.h"

#include "geometry/encoding/WkbReader.h"
#include "geometry/encoding/WkbWriter.h"
#include "geometry/shape/CGenericShape.h"
#include "tests/geometry/support/ShapeTestSupport.h"

#include <cmath>

namespace korvel::bench {

namespace {

ComPtr<CShapeImpl> Stored(const testsupport::Parts& parts) {
    auto generic = testsupport::MakeShape(ShapeKind::Polygon, parts);
    ComPtr<CShapeImpl> shape(new CShapeImpl);
    shape->CopyFrom(generic.get(), 0);
    return shape;
}

ShapeSet Complete(std::vector<ComPtr<CShapeImpl>> shapes) {
    ShapeSet set;
    set.shapes = std::move(shapes);
    for (const auto& shape : set.shapes) {
        std::vector<uint8_t> wkb;
        ShapeToWkbBuffer(shape.get(), wkb);
        // GEOS must parse the buffer before the move below empties it.
        set.geos.push_back(SharedGeos().FromWkb(wkb));
        set.wkb.push_back(std::move(wkb));
        int n = 0;
        shape->GetPointCount(&n);
        set.points += size_t(n);
    }
    return set;
}

}  // namespace

std::vector<CPointFloat64> Star(double cx, double cy, double radius, int n, bool clockwise) {
    std::vector<CPointFloat64> ring;
    for (int i = 0; i <= n; ++i) {
        // The last step wraps to k = 0, so the closing point equals the first exactly, without
        // rounding from cos and sin.
        const int k = i % n;
        const double a = (clockwise ? -1.0 : 1.0) * 2 * M_PI * k / n;
        const double r = radius * (k % 2 ? 0.8 : 1.0);
        ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return ring;
}

testsupport::Geos& SharedGeos() {
    // Finishes construction before a set holding its geometries does, so it is destroyed after
    // that set.
    static testsupport::Geos geos;
    return geos;
}

const ShapeSet& Countries() {
    static const ShapeSet set = [] {
        const auto path = testsupport::TestDataFile(testsupport::kNaturalEarthShp);
        if (!path.empty()) return Complete(testsupport::ReadShapefile(path));
        std::vector<ComPtr<CShapeImpl>> shapes;
        for (int i = 0; i < 177; ++i) {
            const double x = (i % 20) * 30.0;
            const double y = (i / 20) * 30.0;
            // Centres lie on a 20-column grid: i = 45 gives (150, 60), its island at x = 162
            // spanning 160 to 164, clear of the main ring's reach of 160.
            shapes.push_back(Stored({Star(x, y, 10, 60, true), Star(x, y, 3, 20, false), Star(x + 12, y, 2, 20, true)}));
        }
        return Complete(std::move(shapes));
    }();
    return set;
}

const ShapeSet& LargePolygon() {
    static const ShapeSet set = [] {
        std::vector<ComPtr<CShapeImpl>> shapes;
        shapes.push_back(Stored({Star(500000, 4000000, 10000, 100000, true)}));
        return Complete(std::move(shapes));
    }();
    return set;
}

}  // namespace korvel::bench
