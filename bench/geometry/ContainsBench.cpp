// Containment of polygons with long rings and many holes: a Shape's
// Contains (a region built from the shape, then its ContainsShape), an
// inside search (one region, every record's polygon tested), and the Shape
// object's Contains asked repeatedly of one sea, beside GEOS on the same
// coordinates, in the same run.
#include "BenchShapes.h"

#include "datasources/regions/CreateShapeSearchRegion.h"
#include "geometry/encoding/ByteArrayVariant.h"
#include "geometry/encoding/WkbWriter.h"
#include "geometry/objects/CCShape.h"
#include "geometry/shape/CGenericShape.h"
#include "tests/geometry/support/ShapeTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>

namespace korvel::bench {
namespace {

using testsupport::Parts;
using testsupport::Ring;

struct Pair {
    ComPtr<IShape> ours;
    testsupport::Geos::Geometry geos;
};

Pair Polygon(const Parts& parts) {
    Pair pair;
    pair.ours = ComPtr<IShape>(testsupport::MakeShape(ShapeKind::Polygon, parts).get());
    std::vector<uint8_t> wkb;
    ShapeToWkbBuffer(pair.ours.get(), wkb);
    pair.geos = SharedGeos().FromWkb(wkb);
    return pair;
}

// A sea: a wavy outer ring of 40,000 points round a square of side 100
// holding side × side star-shaped holes of 64 points (land). The land
// layer: every hole as an island, its vertices moved by up to 1e-12 (every
// other one reversed), and as many small polygons in the open sea.
struct Sea {
    Pair sea;
    std::vector<Pair> land;
    size_t points = 0;
};

const Sea& SeaOf(int side) {
    static std::map<int, Sea> made;
    auto found = made.find(side);
    if (found != made.end()) return found->second;
    Sea& sea = made[side];
    Parts parts;
    Ring outer;
    const int edgePoints = 10000;
    auto wave = [](int i) { return 0.3 * std::sin(i * 0.7); };
    for (int i = 0; i < edgePoints; ++i) outer.push_back({-1 + wave(i), -1 + 102.0 * i / edgePoints});
    for (int i = 0; i < edgePoints; ++i) outer.push_back({-1 + 102.0 * i / edgePoints, 101 + wave(i)});
    for (int i = 0; i < edgePoints; ++i) outer.push_back({101 + wave(i), 101 - 102.0 * i / edgePoints});
    for (int i = 0; i < edgePoints; ++i) outer.push_back({101 - 102.0 * i / edgePoints, -1 + wave(i)});
    outer.push_back(outer.front());
    parts.push_back(outer);
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> jitter(-1e-12, 1e-12);
    const double step = 100.0 / side;
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            const double cx = (column + 0.5) * step;
            const double cy = (row + 0.5) * step;
            Ring hole = Star(cx, cy, 0.3 * step, 64, false);
            parts.push_back(hole);
            Ring island;
            for (size_t i = 0; i + 1 < hole.size(); ++i) island.push_back({hole[i].x + jitter(random), hole[i].y + jitter(random)});
            island.push_back(island.front());
            if ((row + column) % 2) std::reverse(island.begin(), island.end());
            sea.land.push_back(Polygon({island}));
            sea.land.push_back(Polygon({Star(cx + 0.4 * step, cy + 0.4 * step, 0.05 * step, 16, true)}));
        }
    }
    sea.sea = Polygon(parts);
    for (const Ring& ring : parts) sea.points += ring.size();
    return sea;
}

const Pair& Copy16k(int which) {
    static const Pair a = Polygon({Star(500000, 4000000, 10000, 16000, true)});
    static const Pair b = Polygon({Star(500000, 4000000, 10000, 16000, true)});
    return which == 0 ? a : b;
}

bool OurContains(IShape* a, IShape* b) {
    ComPtr<ISearchRegion> region;
    CreateShapeSearchRegion(a, region.put());
    return region && region->ContainsShape(b) != 0;
}

void BM_ContainsCopy_Korvel(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(OurContains(Copy16k(0).ours.get(), Copy16k(1).ours.get()));
    state.SetLabel("16,000-vertex polygon contains its copy");
}

void BM_ContainsCopy_Geos(benchmark::State& state) {
    const GEOSContextHandle_t h = SharedGeos().handle();
    for (auto _ : state) benchmark::DoNotOptimize(GEOSContains_r(h, Copy16k(0).geos.get(), Copy16k(1).geos.get()));
    state.SetLabel("16,000-vertex polygon contains its copy");
}

// Prepared, as GEOS serves repeated tests; the preparing is timed too.
bool GeosPreparedContains(const GEOSGeometry* a, const GEOSGeometry* b) {
    const GEOSContextHandle_t h = SharedGeos().handle();
    const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, a);
    const bool contains = GEOSPreparedContains_r(h, prepared, b) == 1;
    GEOSPreparedGeom_destroy_r(h, prepared);
    return contains;
}

void BM_ContainsCopy_GeosPrepared(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(GeosPreparedContains(Copy16k(0).geos.get(), Copy16k(1).geos.get()));
    state.SetLabel("16,000-vertex polygon contains its copy");
}

void SeaLabel(benchmark::State& state, const Sea& sea) {
    state.SetLabel(std::to_string(sea.points) + " points, " + std::to_string(sea.land.size() / 2) + " holes");
}

void BM_SeaContainsItself_Korvel(benchmark::State& state) {
    const Sea& sea = SeaOf(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(OurContains(sea.sea.ours.get(), sea.sea.ours.get()));
    SeaLabel(state, sea);
}

void BM_SeaContainsItself_Geos(benchmark::State& state) {
    const Sea& sea = SeaOf(int(state.range(0)));
    const GEOSContextHandle_t h = SharedGeos().handle();
    for (auto _ : state) benchmark::DoNotOptimize(GEOSContains_r(h, sea.sea.geos.get(), sea.sea.geos.get()));
    SeaLabel(state, sea);
}

void BM_SeaContainsItself_GeosPrepared(benchmark::State& state) {
    const Sea& sea = SeaOf(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(GeosPreparedContains(sea.sea.geos.get(), sea.sea.geos.get()));
    SeaLabel(state, sea);
}

// One region of the sea, every land polygon tested for lying inside it.
void BM_InsideSearch_Korvel(benchmark::State& state) {
    const Sea& sea = SeaOf(int(state.range(0)));
    int inside = 0;
    for (auto _ : state) {
        ComPtr<ISearchRegion> region;
        CreateShapeSearchRegion(sea.sea.ours.get(), region.put());
        inside = 0;
        for (const Pair& land : sea.land) inside += region->ContainsShape(land.ours.get());
    }
    state.counters["inside"] = inside;
    SeaLabel(state, sea);
}

// GEOS at its fastest: the sea prepared once, then prepared contains.
void BM_InsideSearch_Geos(benchmark::State& state) {
    const Sea& sea = SeaOf(int(state.range(0)));
    const GEOSContextHandle_t h = SharedGeos().handle();
    int inside = 0;
    for (auto _ : state) {
        const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, sea.sea.geos.get());
        inside = 0;
        for (const Pair& land : sea.land) inside += GEOSPreparedContains_r(h, prepared, land.geos.get());
        GEOSPreparedGeom_destroy_r(h, prepared);
    }
    state.counters["inside"] = inside;
    SeaLabel(state, sea);
}

// The Shape object's Contains asked again and again of one sea, as a host
// tests record after record against one big polygon: the Shape keeps its
// region, GEOS keeps the sea prepared. The land polygons are Shapes too.
struct ShapeObjects {
    ComPtr<ICShape> sea;
    std::vector<ComPtr<ICShape>> land;
};

// A Shape holding the shape as read from WKB, as layers and hosts hand
// geometry to Shapes.
ComPtr<ICShape> ShapeObjectOf(IShape* shape) {
    std::vector<uint8_t> wkb;
    ShapeToWkbBuffer(shape, wkb);
    VARIANT blob;
    VariantInit(&blob);
    SetByteArrayVariant(&blob, wkb.data(), wkb.size());
    ComPtr<ICShape> object = ComPtr<IDispatch>::Adopt(CreateShapeObject()).query<ICShape>(IID_ICShape);
    object->put_WkbData(blob);
    VariantClear(&blob);
    return object;
}

const ShapeObjects& ShapeObjectsOf(int side) {
    static std::map<int, ShapeObjects> made;
    auto found = made.find(side);
    if (found != made.end()) return found->second;
    // What the library's module registers at start-up.
    RegisterShapeObjectServices(ShapeRegionServices());
    const Sea& sea = SeaOf(side);
    ShapeObjects& objects = made[side];
    objects.sea = ShapeObjectOf(sea.sea.ours.get());
    for (const Pair& land : sea.land) objects.land.push_back(ShapeObjectOf(land.ours.get()));
    return objects;
}

void BM_RepeatedContains_Korvel(benchmark::State& state) {
    const Sea& sea = SeaOf(int(state.range(0)));
    const ShapeObjects& objects = ShapeObjectsOf(int(state.range(0)));
    VARIANT_BOOL answer = VARIANT_FALSE;
    objects.sea->Contains(objects.land[0].get(), &answer);  // the first call builds the region
    size_t next = 0;
    int inside = 0;
    for (auto _ : state) {
        objects.sea->Contains(objects.land[next].get(), &answer);
        inside += answer ? 1 : 0;
        next = (next + 1) % objects.land.size();
    }
    state.counters["inside"] = benchmark::Counter(inside, benchmark::Counter::kAvgIterations);
    SeaLabel(state, sea);
}

void BM_RepeatedContains_GeosPrepared(benchmark::State& state) {
    const Sea& sea = SeaOf(int(state.range(0)));
    const GEOSContextHandle_t h = SharedGeos().handle();
    const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, sea.sea.geos.get());
    GEOSPreparedContains_r(h, prepared, sea.land[0].geos.get());  // the first call builds GEOS's index
    size_t next = 0;
    int inside = 0;
    for (auto _ : state) {
        inside += GEOSPreparedContains_r(h, prepared, sea.land[next].geos.get());
        next = (next + 1) % sea.land.size();
    }
    GEOSPreparedGeom_destroy_r(h, prepared);
    state.counters["inside"] = benchmark::Counter(inside, benchmark::Counter::kAvgIterations);
    SeaLabel(state, sea);
}

ComPtr<IShape> InternalShapeOf(ICShape* object) {
    ComPtr<IShape> shape;
    object->QueryInterface(IID_IShape, reinterpret_cast<void**>(shape.put()));
    return shape;
}

// The first call on a new Shape, and on a newly prepared sea.
void BM_FirstContains_Korvel(benchmark::State& state) {
    const Sea& sea = SeaOf(int(state.range(0)));
    const ShapeObjects& objects = ShapeObjectsOf(int(state.range(0)));
    VARIANT_BOOL answer = VARIANT_FALSE;
    ComPtr<IShape> read = InternalShapeOf(objects.sea.get());
    for (auto _ : state) {
        ComPtr<ICShape> fresh = ComPtr<ICShape>::Adopt(WrapShapeObject(read.get()));
        fresh->Contains(objects.land[0].get(), &answer);
    }
    SeaLabel(state, sea);
}

void BM_FirstContains_GeosPrepared(benchmark::State& state) {
    const Sea& sea = SeaOf(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(GeosPreparedContains(sea.sea.geos.get(), sea.land[0].geos.get()));
    SeaLabel(state, sea);
}

// Ours and GEOS's in turn, so that a change of load falls on both.
BENCHMARK(BM_ContainsCopy_Korvel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContainsCopy_Geos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContainsCopy_GeosPrepared)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeaContainsItself_Korvel)->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond);
// Unprepared GEOS takes minutes on the larger sea.
BENCHMARK(BM_SeaContainsItself_Geos)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeaContainsItself_GeosPrepared)->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsideSearch_Korvel)->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsideSearch_Geos)->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepeatedContains_Korvel)->Arg(20)->Arg(80)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepeatedContains_GeosPrepared)->Arg(20)->Arg(80)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstContains_Korvel)->Arg(80)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstContains_GeosPrepared)->Arg(80)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvel::bench

BENCHMARK_MAIN();
