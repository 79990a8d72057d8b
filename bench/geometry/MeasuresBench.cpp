// Area, length, centroid and point-in-polygon: ours beside GEOS on the same
// shapes, in the same run.
#include "BenchShapes.h"

#include "geometry/planar/Centroids.h"
#include "geometry/planar/Measures.h"
#include "geometry/planar/PointInRing.h"

#include <benchmark/benchmark.h>

namespace korvel::bench {
namespace {

// Argument 0 selects the countries and any other value the large polygon; the registrations below
// pass 0 and 1. The set comes back by reference, so choosing it copies no shapes.
const ShapeSet& Pick(int which) { return which == 0 ? Countries() : LargePolygon(); }

void SetCounters(benchmark::State& state, const ShapeSet& set) {
    // Items are the points of the set, not its shapes, because each iteration goes through the
    // whole set once. A set of 100,000 points run for 50 iterations reports 5,000,000 items.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(set.points));
    // Reading range(0) needs a benchmark registered with an Arg. The point-in-polygon pair has
    // none, so it sets its item count itself and does not call this.
    state.SetLabel(state.range(0) == 0 ? "countries" : "100k-vertex polygon");
}

void BM_Area_Korvel(benchmark::State& state) {
    const ShapeSet& set = Pick(int(state.range(0)));
    for (auto _ : state) {
        double total = 0;
        for (const auto& shape : set.shapes) {
            // Starts again at zero for each shape, so a call that left the output unwritten would
            // add nothing instead of the previous shape's area.
            double area = 0;
            ShapeArea(shape.get(), &area);
            total += area;
        }
        // Makes the sum count as used. Without it the compiler could drop work whose result nobody
        // reads.
        benchmark::DoNotOptimize(total);
    }
    SetCounters(state, set);
}

void BM_Area_Geos(benchmark::State& state) {
    const ShapeSet& set = Pick(int(state.range(0)));
    for (auto _ : state) {
        double total = 0;
        for (const auto& g : set.geos) total += SharedGeos().Area(g.get());
        benchmark::DoNotOptimize(total);
    }
    SetCounters(state, set);
}

void BM_Length_Korvel(benchmark::State& state) {
    const ShapeSet& set = Pick(int(state.range(0)));
    for (auto _ : state) {
        double total = 0;
        for (const auto& shape : set.shapes) {
            double length = 0;
            ShapeLength(shape.get(), &length);
            total += length;
        }
        benchmark::DoNotOptimize(total);
    }
    SetCounters(state, set);
}

void BM_Length_Geos(benchmark::State& state) {
    const ShapeSet& set = Pick(int(state.range(0)));
    for (auto _ : state) {
        double total = 0;
        for (const auto& g : set.geos) total += SharedGeos().Length(g.get());
        benchmark::DoNotOptimize(total);
    }
    SetCounters(state, set);
}

void BM_Centroid_Korvel(benchmark::State& state) {
    const ShapeSet& set = Pick(int(state.range(0)));
    for (auto _ : state) {
        for (const auto& shape : set.shapes) {
            CPointFloat64 c;
            ShapeCentroid(shape.get(), &c);
            // A centroid is a point, with no running sum to keep, so each result is handed over on
            // its own inside the inner loop.
            benchmark::DoNotOptimize(c);
        }
    }
    SetCounters(state, set);
}

void BM_Centroid_Geos(benchmark::State& state) {
    const ShapeSet& set = Pick(int(state.range(0)));
    auto& geos = SharedGeos();
    for (auto _ : state) {
        for (const auto& g : set.geos) {
            GEOSGeometry* c = GEOSGetCentroid_r(geos.handle(), g.get());
            benchmark::DoNotOptimize(c);
            // GEOS returns a new geometry that the caller owns, so freeing it belongs to the timed
            // work. The GEOS figure therefore includes an allocation and a release for each shape,
            // where the other benchmark fills a point on the stack.
            GEOSGeom_destroy_r(geos.handle(), c);
        }
    }
    SetCounters(state, set);
}

// 1,000 probe points over the extent of each shape.
std::vector<CPointFloat64> Probes(IShape* shape) {
    DRect e;
    shape->GetExtent(&e);
    std::vector<CPointFloat64> probes;
    // 37 and 61 share no factor with 1000, so each axis visits every step from 0 to 999 once, in a
    // different order and the same on every run. For i = 28 the point lies at 0.036 of the width
    // (1036 % 1000) and 0.708 of the height (1708 % 1000). The largest fraction is 0.999, so the
    // maximum edges are not reached.
    for (int i = 0; i < 1000; ++i)
        probes.push_back({e.xmin + e.Width() * ((i * 37) % 1000) / 1000.0, e.ymin + e.Height() * ((i * 61) % 1000) / 1000.0});
    return probes;
}

void BM_PointInPolygon_Korvel(benchmark::State& state) {
    const ShapeSet& set = LargePolygon();
    const auto probes = Probes(set.shapes[0].get());
    for (auto _ : state) {
        int inside = 0;
        for (const auto& p : probes) inside += PolygonInteriorContainsPoint(set.shapes[0].get(), p);
        benchmark::DoNotOptimize(inside);
    }
    // Items here are probes, 1,000 an iteration, so this rate does not compare with the per-vertex
    // rates above.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(probes.size()));
}

void BM_PointInPolygon_Geos(benchmark::State& state) {
    const ShapeSet& set = LargePolygon();
    auto& geos = SharedGeos();
    // The probes become GEOS points before the loop, which keeps their conversion out of the
    // timing.
    std::vector<testsupport::Geos::Geometry> points;
    for (const auto& p : Probes(set.shapes[0].get())) {
        // One coordinate of two dimensions. The point created from the sequence takes ownership of
        // it, so it is not destroyed separately.
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos.handle(), 1, 2);
        GEOSCoordSeq_setXY_r(geos.handle(), seq, 0, p.x, p.y);
        points.push_back(geos.Own(GEOSGeom_createPoint_r(geos.handle(), seq)));
    }
    // GEOS prepared once, as any caller testing many points would: the plain
    // GEOSContains_r rebuilds its topology for every point and takes minutes
    // on this polygon.
    const GEOSPreparedGeometry* prepared = GEOSPrepare_r(geos.handle(), set.geos[0].get());
    for (auto _ : state) {
        int inside = 0;
        // The call returns 1 for inside, 0 for outside and 2 for an exception. Comparing with 1
        // keeps a failure from adding two to the count.
        for (const auto& p : points) inside += GEOSPreparedContains_r(geos.handle(), prepared, p.get()) == 1;
        benchmark::DoNotOptimize(inside);
    }
    // The prepared geometry refers to the polygon without owning it: it has to go while the
    // polygon still exists, and the polygon stays with the set.
    GEOSPreparedGeom_destroy_r(geos.handle(), prepared);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(points.size()));
}

BENCHMARK(BM_Area_Korvel)->Arg(0)->Arg(1);
BENCHMARK(BM_Area_Geos)->Arg(0)->Arg(1);
BENCHMARK(BM_Length_Korvel)->Arg(0)->Arg(1);
BENCHMARK(BM_Length_Geos)->Arg(0)->Arg(1);
BENCHMARK(BM_Centroid_Korvel)->Arg(0)->Arg(1);
BENCHMARK(BM_Centroid_Geos)->Arg(0)->Arg(1);
BENCHMARK(BM_PointInPolygon_Korvel);
BENCHMARK(BM_PointInPolygon_Geos);

}  // namespace
}  // namespace korvel::bench
