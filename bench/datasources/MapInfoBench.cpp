// MapInfo tables: 1,000 rectangle queries on a table of 100,000 points,
// through the MapInfo source without and with its ".ttx" index, against
// GDAL's own spatial filter on the same table (what `ogrinfo -spat` runs,
// here in-process through the C API), plus the cost of opening the table.
//
// Every query collects the records whose bounds meet the rectangle and
// reads their shapes; GDAL reads its filtered features.
//
// Data: a work folder $KORVEL_BENCH_DIR (default /tmp/korvel-bench) where
// the table is written once from the synthetic points with GDAL's writer.
#include "datasources/IRecset.h"
#include "datasources/index/BuildSpatialIndex.h"
#include "datasources/mapinfo/CMiTabDS.h"
#include "datasources/mapinfo/CreateMapInfoSource.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/WideString.h"

#include "BenchFiles.h"

#include <benchmark/benchmark.h>
#include <cpl_error.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_api.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace korvel {
namespace {

namespace fs = std::filesystem;

constexpr int kQueries = 1000;
constexpr int kFeatures = 100000;

struct Box {
    double xmin, ymin, xmax, ymax;
};

// The table without and with its index: two copies, so that each keeps its
// own state.
std::string TablePath(bool withIndex) {
    const fs::path folder = bench::WorkFolder();
    const fs::path plain = folder / "points100k.tab";
    const fs::path indexed = folder / "points100k-ttx.tab";
    if (!fs::exists(plain)) {
        const std::string source = bench::SyntheticPointsFile("points1m");
        GDALAllRegister();
        CPLPushErrorHandler(CPLQuietErrorHandler);
        GDALDatasetH in = GDALOpenEx(source.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        const std::string limit = std::to_string(kFeatures);
        const char* argv[] = {"-f", "MapInfo File", "-a_srs", "EPSG:4326", "-limit", limit.c_str(), nullptr};
        GDALVectorTranslateOptions* options = GDALVectorTranslateOptionsNew(const_cast<char**>(argv), nullptr);
        int usage = 0;
        for (const fs::path& target : {plain, indexed})
            if (GDALDatasetH out = GDALVectorTranslate(target.c_str(), nullptr, 1, &in, options, &usage)) GDALClose(out);
        GDALVectorTranslateOptionsFree(options);
        GDALClose(in);
        CPLPopErrorHandler();
        BuildSpatialIndex(FromUtf8(indexed.string()), 0);
    }
    return (withIndex ? indexed : plain).string();
}

std::vector<Box> MakeQueries() {
    std::mt19937 random(2024);
    std::uniform_real_distribution<double> u(0, 1);
    const double w = 360, h = 180;
    std::vector<Box> out;
    for (int i = 0; i < kQueries; ++i) {
        const double x = -180 + u(random) * w * 0.97, y = -90 + u(random) * h * 0.97;
        out.push_back({x, y, x + 0.03 * w, y + 0.03 * h});
    }
    return out;
}

bool Meets(const DRect& r, const Box& q) { return r.xmin <= q.xmax && q.xmin <= r.xmax && r.ymin <= q.ymax && q.ymin <= r.ymax; }

void KorvelOpen(benchmark::State& state) {
    const std::string path = TablePath(false);
    for (auto _ : state) {
        ComPtr<IGeoDS> source;
        if (!CreateMapInfoSource(FromUtf8(path), source.put())) return state.SkipWithError("cannot open");
        benchmark::DoNotOptimize(source.get());
    }
}

void KorvelQueries(benchmark::State& state, bool withIndex) {
    ComPtr<IGeoDS> source;
    CreateMapInfoSource(FromUtf8(TablePath(withIndex)), source.put());
    if (!source) return state.SkipWithError("cannot open");
    if (static_cast<CMiTabDS*>(source.get())->HasIndex() != withIndex) return state.SkipWithError("index state");
    const std::vector<Box> queries = MakeQueries();
    int64_t found = 0;
    for (auto _ : state) {
        for (const Box& q : queries) {
            ComPtr<IRecset> cursor;
            source->SearchRect(DRect(q.xmin, q.ymax, q.xmax, q.ymin), cursor.put());
            for (int more = cursor->MoveFirst(); more; more = cursor->MoveNext()) {
                // The index answers by cells: keep the records that meet.
                DRect bounds;
                if (withIndex && (!cursor->GetBounds(&bounds) || !Meets(bounds, q))) continue;
                ComPtr<IShape> shape;
                if (cursor->GetShape(shape.put(), 0)) ++found;
                benchmark::DoNotOptimize(shape.get());
            }
        }
    }
    state.counters["found/iter"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

void GdalQueries(benchmark::State& state) {
    GDALAllRegister();
    const char* drivers[] = {"MapInfo File", nullptr};
    GDALDatasetH ds = GDALOpenEx(TablePath(false).c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr);
    if (!ds) return state.SkipWithError("cannot open");
    OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
    const std::vector<Box> queries = MakeQueries();
    int64_t found = 0;
    for (auto _ : state) {
        for (const Box& q : queries) {
            OGR_L_SetSpatialFilterRect(layer, q.xmin, q.ymin, q.xmax, q.ymax);
            OGR_L_ResetReading(layer);
            while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
                ++found;
                OGR_F_Destroy(f);
            }
        }
    }
    GDALClose(ds);
    state.counters["found/iter"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

}  // namespace
}  // namespace korvel

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    using korvel::KorvelQueries;
    benchmark::RegisterBenchmark("MapInfo/open-100k/korvel", korvel::KorvelOpen)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("MapInfo/queries1000/korvel-scan", KorvelQueries, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("MapInfo/queries1000/korvel-ttx", KorvelQueries, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("MapInfo/queries1000/gdal-spatial-filter", korvel::GdalQueries)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
