// Region searches: 1,000 distance searches (records meeting a disc) and
// 1,000 polygon searches (records meeting a small hexagon) on the largest
// real shapefile and on a synthetic file of a million points, through the
// shapefile source's region search (candidates from its ".stx" index, each
// candidate's shape read and tested), against a GEOS STRtree over the same
// geometries held in memory, queried with the envelope and tested with
// GEOSDistanceWithin and a prepared GEOSIntersects (geometries loaded
// through GDAL).
//
// The peer loads and indexes every geometry before timing starts; ours
// reads the candidates from the file in every query. Both count what they
// find, so the counters show that they answer the same questions.
//
// Data: $KORVEL_TEST_DATA (default ~/.cache/korvel-test-data) and the work
// folder $KORVEL_BENCH_DIR (default /tmp/korvel-bench), shared with the
// shapefile benchmark.
#include "datasources/IRecset.h"
#include "datasources/SearchArgs.h"
#include "datasources/index/BuildSpatialIndex.h"
#include "datasources/regions/CCircleSearchRegion.h"
#include "datasources/regions/CreateShapeSearchRegion.h"
#include "datasources/shape/OpenVectorDataSource.h"
#include "geometry/geos/GeosBridge.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/WideString.h"

#include "BenchFiles.h"

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>
#include <shapefil.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace korvel {
namespace {

namespace fs = std::filesystem;

// The benchmark names registered below spell this number out ("Distance1000"), so the two must
// change together.
constexpr int kQueries = 1000;

std::string LargestRealFile() { return bench::LargestRealFile("region-"); }
std::string SyntheticFile() { return bench::SyntheticPointsFile("region-points1m"); }

// One centre and radius serve both kinds of search. The hexagon's corners lie on the circle, so
// the hexagon is inside the disc and, rounding aside, meets no record that the disc misses.
struct Query {
    double x, y, radius;
    std::string hexagon;  // WKT of a hexagon of the same radius
};

// The fixed seed makes this repeatable: each benchmark calls it again for its file and gets the
// same queries, without which the found counters could not be compared.
std::vector<Query> MakeQueries(const std::string& path) {
    SHPHandle shp = SHPOpen(path.c_str(), "rb");
    int count, type;
    double lo[4], hi[4];
    // shapelib fills four bounds, for x, y, z and m, so the arrays need four elements although the
    // searches use the first two.
    SHPGetInfo(shp, &count, &type, lo, hi);
    SHPClose(shp);
    std::mt19937 random(2024);
    std::uniform_real_distribution<double> u(0, 1);
    const double w = hi[0] - lo[0], h = hi[1] - lo[1];
    // The radius is 1.5% of the longer side: an extent of 200 by 100 gives 3, so a disc 6 across.
    // Using one side for both axes keeps the disc round.
    const double radius = 0.015 * std::max(w, h);
    std::vector<Query> out;
    for (int i = 0; i < kQueries; ++i) {
        // Centres fall anywhere in the extent, so a disc near the border may reach beyond it. x is
        // drawn before y; changing the order of the draws changes the whole set of queries.
        const double x = lo[0] + u(random) * w, y = lo[1] + u(random) * h;
        std::string wkt = "POLYGON ((";
        for (int k = 0; k <= 6; ++k) {
            // Seven points for six corners, 60 degrees apart: k = 6 wraps to 0 and prints the same
            // text as the first point. A WKT ring must close exactly, and a sine taken at a full
            // turn would differ slightly from zero.
            const double a = (k % 6) * M_PI / 3;
            char point[80];
            // Seventeen digits carry a double through text unchanged. A number takes at most 24
            // characters, so two of them with separators and the final null need 52 bytes of the
            // 80.
            std::snprintf(point, sizeof point, "%s%.17g %.17g", k ? ", " : "", x + radius * std::cos(a),
                          y + radius * std::sin(a));
            wkt += point;
        }
        out.push_back({x, y, radius, wkt + "))"});
    }
    return out;
}

void KorvelDistance(benchmark::State& state, std::string path) {
    ComPtr<IGeoDS> source;
    if (!CreateShapefileSource(FromUtf8(path), u"", source.put(), nullptr)) return state.SkipWithError("cannot open");
    const std::vector<Query> queries = MakeQueries(path);
    int64_t found = 0;
    for (auto _ : state) {
        for (const Query& q : queries) {
            // The region is made anew for each query and so is part of the measured time, as the
            // point and envelope are in GeosDistance.
            ComPtr<CCircleSearchRegion> disc(new CCircleSearchRegion());
            disc->Init(CPointFloat64{q.x, q.y}, q.radius);
            ComPtr<IRecset> cursor;
            // The records are counted through the cursor and not fetched here. A search that fails
            // or gives no cursor adds nothing, which shows as a lower counter than the peer's.
            if (source->SearchRegion(SearchArgs(disc.get(), SearchArgs::kIntersect), cursor.put()) && cursor)
                found += cursor->GetRecordCount();
        }
    }
    // found runs on over all iterations, so it is divided back to one pass: 36,000 after 3
    // iterations is reported as 12,000, whatever number of iterations the library picks.
    state.counters["found/iter"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

void KorvelPolygon(benchmark::State& state, std::string path) {
    ComPtr<IGeoDS> source;
    if (!CreateShapefileSource(FromUtf8(path), u"", source.put(), nullptr)) return state.SkipWithError("cannot open");
    const std::vector<Query> queries = MakeQueries(path);
    // The hexagons are parsed before the loop and kept here for the whole run, because each
    // iteration builds its regions again from the same shapes.
    std::vector<ComPtr<IShape>> hexagons;
    for (const Query& q : queries) {
        ComPtr<IShape> shape;
        ShapeFromWkt(q.hexagon.c_str(), shape.put());
        hexagons.push_back(shape);
    }
    int64_t found = 0;
    for (auto _ : state) {
        for (const ComPtr<IShape>& hexagon : hexagons) {
            ComPtr<ISearchRegion> region;
            CreateShapeSearchRegion(hexagon.get(), region.put());
            ComPtr<IRecset> cursor;
            if (source->SearchRegion(SearchArgs(region.get(), SearchArgs::kIntersect), cursor.put()) && cursor)
                found += cursor->GetRecordCount();
        }
    }
    state.counters["found/iter"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

// Every record's geometry in GEOS, as GDAL reads it, and an STRtree over
// them (built by a first query before timing).
class GeosIndex {
public:
    explicit GeosIndex(const std::string& path) : handle_(GEOS_init_r()) {
        tree_ = GEOSSTRtree_create_r(handle_, 10);
        GDALAllRegister();
        GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        if (!ds) return;
        OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
        OGR_L_ResetReading(layer);
        std::vector<unsigned char> wkb;
        // The feature belongs to this loop but its geometry is only borrowed from it, so the WKB
        // copy has to be made before the feature is destroyed. Features without a geometry are
        // passed over.
        while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
            if (OGRGeometryH g = OGR_F_GetGeometryRef(f)) {
                // Dropping z and m leaves plain x, y coordinates in the WKB, which is all that the
                // planar tests need.
                OGR_G_FlattenTo2D(g);
                wkb.resize(static_cast<size_t>(OGR_G_WkbSize(g)));
                OGR_G_ExportToWkb(g, wkbNDR, wkb.data());
                if (GEOSGeometry* geometry = GEOSGeomFromWKB_buf_r(handle_, wkb.data(), wkb.size())) {
                    geometries_.push_back(geometry);
                    // The geometry is given twice: once for its envelope, once as the item handed
                    // back to the query callbacks. The tree stores the pointer without owning it;
                    // geometries_ does.
                    GEOSSTRtree_insert_r(handle_, tree_, geometry, geometry);
                }
            }
            OGR_F_Destroy(f);
        }
        GDALClose(ds);
        // GEOS builds an STRtree at its first query. This far-off point forces the build here,
        // outside the timed loops, while matching no ordinary record.
        GEOSGeometry* nowhere = GEOSGeom_createPointFromXY_r(handle_, 1e300, 1e300);
        GEOSSTRtree_query_r(handle_, tree_, nowhere, [](void*, void*) {}, nullptr);
        GEOSGeom_destroy_r(handle_, nowhere);
    }
    ~GeosIndex() {
        // The order matters: the tree points at the geometries, so it goes first, and the context
        // goes last because the other calls need it.
        GEOSSTRtree_destroy_r(handle_, tree_);
        for (GEOSGeometry* g : geometries_) GEOSGeom_destroy_r(handle_, g);
        GEOS_finish_r(handle_);
    }
    GEOSContextHandle_t handle() const { return handle_; }
    GEOSSTRtree* tree() const { return tree_; }

private:
    GEOSContextHandle_t handle_;
    GEOSSTRtree* tree_ = nullptr;
    std::vector<GEOSGeometry*> geometries_;
};

// What a tree callback needs, passed through the C interface's void pointer since the lambdas
// cannot capture. The distance search leaves prepared null; the polygon search sets radius to 0
// and does not read it.
struct Hits {
    GEOSContextHandle_t handle;
    const GEOSGeometry* query;
    const GEOSPreparedGeometry* prepared;
    double radius;
    int64_t found = 0;
};

void GeosDistance(benchmark::State& state, std::string path) {
    GeosIndex index(path);
    const std::vector<Query> queries = MakeQueries(path);
    GEOSContextHandle_t h = index.handle();
    int64_t found = 0;
    for (auto _ : state) {
        for (const Query& q : queries) {
            GEOSGeometry* point = GEOSGeom_createPointFromXY_r(h, q.x, q.y);
            // The tree compares boxes, so this square also yields candidates from its corners:
            // with radius 3, a point 2.7 off on both axes is inside the square but about 3.8 away,
            // and the exact test drops it.
            GEOSGeometry* envelope = GEOSGeom_createRectangle_r(h, q.x - q.radius, q.y - q.radius, q.x + q.radius,
                                                              q.y + q.radius);
            Hits hits{h, point, nullptr, q.radius};
            GEOSSTRtree_query_r(
                h, index.tree(), envelope,
                [](void* item, void* data) {
                    auto* hits = static_cast<Hits*>(data);
                    // GEOS answers 1 for true, 0 for false and 2 for an error, so comparing with 1
                    // keeps errors out of the count.
                    if (GEOSDistanceWithin_r(hits->handle, static_cast<GEOSGeometry*>(item), hits->query,
                                             hits->radius) == 1)
                        ++hits->found;
                },
                &hits);
            found += hits.found;
            GEOSGeom_destroy_r(h, envelope);
            GEOSGeom_destroy_r(h, point);
        }
    }
    state.counters["found/iter"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

void GeosPolygon(benchmark::State& state, std::string path) {
    GeosIndex index(path);
    const std::vector<Query> queries = MakeQueries(path);
    GEOSContextHandle_t h = index.handle();
    int64_t found = 0;
    for (auto _ : state) {
        for (const Query& q : queries) {
            GEOSWKTReader* reader = GEOSWKTReader_create_r(h);
            GEOSGeometry* hexagon = GEOSWKTReader_read_r(h, reader, q.hexagon.c_str());
            GEOSWKTReader_destroy_r(h, reader);
            // Preparing pays off because one hexagon is tested against many candidates. The
            // parsing and preparing are inside the timed loop.
            const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, hexagon);
            Hits hits{h, hexagon, prepared, 0};
            // The hexagon can be passed as it is, since the tree uses just its envelope.
            GEOSSTRtree_query_r(
                h, index.tree(), hexagon,
                [](void* item, void* data) {
                    auto* hits = static_cast<Hits*>(data);
                    if (GEOSPreparedIntersects_r(hits->handle, hits->prepared, static_cast<GEOSGeometry*>(item)) == 1)
                        ++hits->found;
                },
                &hits);
            found += hits.found;
            // The prepared geometry refers to the hexagon and must be released before it.
            GEOSPreparedGeom_destroy_r(h, prepared);
            GEOSGeom_destroy_r(h, hexagon);
        }
    }
    state.counters["found/iter"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

void RegisterAll() {
    std::vector<std::pair<std::string, std::string>> files;
    // Without a real file the path is empty and the synthetic file alone is measured.
    if (std::string real = LargestRealFile(); !real.empty())
        files.emplace_back("real:" + fs::path(real).stem().string(), real);
    files.emplace_back("synthetic:points1m", SyntheticFile());
    for (const auto& [name, path] : files) {
        fs::path stx(path);
        stx.replace_extension(".stx");
        // An index already beside the file is reused as it stands; delete it to have it built
        // again. Building here keeps the cost out of the timings.
        if (!fs::exists(stx)) BuildSpatialIndex(FromUtf8(path), 0);
        benchmark::RegisterBenchmark(("Distance1000/korvel/" + name).c_str(), KorvelDistance, path)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Distance1000/geos-strtree/" + name).c_str(), GeosDistance, path)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Polygon1000/korvel/" + name).c_str(), KorvelPolygon, path)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Polygon1000/geos-strtree/" + name).c_str(), GeosPolygon, path)
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace
}  // namespace korvel

int main(int argc, char** argv) {
    // Initialize takes the library's own flags out of the arguments. Registration must come before
    // the run, and it prepares the files and indexes even when a filter then selects few
    // benchmarks.
    benchmark::Initialize(&argc, argv);
    korvel::RegisterAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
