// Walking a MapInfo table record by record as a Recordset walk does (each
// field value read through attributes of its own, then the shape): two
// fields and the shape of every record, through the MapInfo source, over a
// MIF file and over its TAB twin, in four orders: forwards, backwards and
// by shuffled index over a cursor of every record, and through a circle
// search sorted by distance. Beside them GDAL's own sequential read of the
// MIF file. A MIF walk in any order should cost about what the TAB walk in
// that order costs.
//
// Data: the vertices of the Olinda census tracts (every other one, about
// 6,350 points with the tracts' fields) and the 470 tracts themselves,
// written once by GDAL's writer as MIF and then TAB into $KORVEL_BENCH_DIR
// (default /tmp/korvel-bench).
#include "datasources/IRecset.h"
#include "datasources/SearchArgs.h"
#include "datasources/mapinfo/CreateMapInfoSource.h"
#include "datasources/regions/CCircleSearchRegion.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/WideString.h"

#include "BenchFiles.h"

#include <benchmark/benchmark.h>
#include <cpl_error.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_api.h>

#include <malloc.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace korvel {
namespace {

namespace fs = std::filesystem;

// ogr2ogr's library form; true when the copy was written.
bool Translate(const std::string& from, const fs::path& to, std::vector<std::string> args) {
    GDALDatasetH in = GDALOpenEx(from.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (!in) return false;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    GDALVectorTranslateOptions* options = GDALVectorTranslateOptionsNew(argv.data(), nullptr);
    int usage = 0;
    GDALDatasetH out = options ? GDALVectorTranslate(to.c_str(), nullptr, 1, &in, options, &usage) : nullptr;
    if (options) GDALVectorTranslateOptionsFree(options);
    const bool ok = out && !usage;
    if (out) GDALClose(out);
    GDALClose(in);
    return ok;
}

// The tables walked: the tracts' vertices as points, and the tracts
// themselves as regions.
enum class Table { Vertices, Tracts };

// The twin's path (".mif" or ".tab"); empty when the test data is missing.
std::string TwinPath(Table table, const char* extension) {
    const fs::path folder = bench::WorkFolder();
    const std::string stem = table == Table::Vertices ? "olinda-vertices" : "olinda-tracts";
    const fs::path mif = folder / (stem + ".mif"), tab = folder / (stem + ".tab");
    if (!fs::exists(mif) || !fs::exists(tab)) {
        const fs::path tracts = bench::TestDataFolder() / "r-cran-sf/olinda1.shp";
        const fs::path vertices = folder / "olinda-vertices-all.gpkg";
        GDALAllRegister();
        CPLPushErrorHandler(CPLQuietErrorHandler);
        fs::remove(vertices);
        bool made = fs::exists(tracts);
        if (made && table == Table::Vertices) {
            made = Translate(tracts.string(), vertices,
                             {"-f", "GPKG", "-nln", "vertices", "-explodecollections", "-nlt", "POINT", "-dialect",
                              "SQLite", "-sql",
                              "SELECT ST_DissolvePoints(geometry) AS geometry, ID, CD_GEOCODI, TIPO, NM_BAIR FROM olinda1"}) &&
                   Translate(vertices.string(), mif,
                             {"-f", "MapInfo File", "-sql", "SELECT * FROM vertices WHERE fid % 2 = 0"});
        } else if (made) {
            made = Translate(tracts.string(), mif, {"-f", "MapInfo File", "-unsetFieldWidth"});
        }
        made = made && Translate(mif.string(), tab, {"-f", "MapInfo File", "-unsetFieldWidth"});
        CPLPopErrorHandler();
        if (!made) {
            // A twin half written would pass for a whole one next time.
            for (const char* extension : {".mif", ".mid", ".tab", ".dat", ".map", ".id"})
                fs::remove(folder / (stem + extension));
            return {};
        }
    }
    return (folder / (stem + extension)).string();
}

// How a walk goes through the records: forwards with MoveNext, backwards
// and in a shuffled order by index (MoveToIndex, as a Recordset's
// MoveByIndex), or through a circle search sorted by distance from its
// centre (SearchByDistanceEx with Sort).
enum class Order { Forward, Backward, RandomIndex, SortedSearch };

// One record as a Recordset walk reads it: two fields, each through
// attributes of its own, then the shape.
void ReadCurrent(IRecset* cursor, int name, int tract) {
    ComPtr<IShapeAttr> first, second;
    CIStr text;
    double id = 0;
    if (cursor->GetAttributes(first.put())) first->GetString(name, &text);
    if (cursor->GetAttributes(second.put())) second->GetDouble(tract, &id);
    ComPtr<IShape> shape;
    cursor->GetShape(shape.put(), 0);
    benchmark::DoNotOptimize(shape.get());
    benchmark::DoNotOptimize(id);
}

// Every record's shape and its tract name, in the given order.
void KorvelWalk(benchmark::State& state, Table table, const char* extension, Order order) {
    const std::string path = TwinPath(table, extension);
    if (path.empty()) return state.SkipWithError("no test data: run scripts/fetch-test-data");
    ComPtr<IGeoDS> source;
    if (!CreateMapInfoSource(FromUtf8(path), source.put())) return state.SkipWithError("cannot open");
    int name = -1, tract = -1;
    for (int i = 0; i < source->GetFieldCount(); ++i) {
        CIStr text;
        source->GetFieldName(i, &text);
        if (EqualsNoCase(text.Text(), u"NM_BAIR")) name = i;
        if (EqualsNoCase(text.Text(), u"ID")) tract = i;
    }
    ComPtr<IRecset> all;
    if (!source->GetAllRecords(all.put())) return state.SkipWithError("no records");
    const int count = all->GetRecordCount();
    std::vector<int> indexes(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) indexes[static_cast<size_t>(i)] = order == Order::Backward ? count - 1 - i : i;
    if (order == Order::RandomIndex) std::shuffle(indexes.begin(), indexes.end(), std::mt19937(5));
    // A circle over the middle of the tracts, taking in about a third of
    // them.
    DRect extent;
    source->GetExtent(&extent);
    const CPointFloat64 centre{(extent.xmin + extent.xmax) / 2, (extent.ymin + extent.ymax) / 2};
    const double radius = 0.3 * (extent.xmax - extent.xmin);

    int64_t records = 0;
    for (auto _ : state) {
        if (order == Order::Forward) {
            ComPtr<IRecset> cursor;
            source->GetAllRecords(cursor.put());
            for (int more = cursor->MoveFirst(); more; more = cursor->MoveNext(), ++records)
                ReadCurrent(cursor.get(), name, tract);
        } else if (order == Order::SortedSearch) {
            ComPtr<CCircleSearchRegion> circle(new CCircleSearchRegion);
            circle->Init(centre, radius);
            ComPtr<IRecset> found;
            if (!source->SearchRegion(SearchArgs(circle.get(), SearchArgs::kIntersect), found.put()) ||
                !found->SortByDistance(centre.x, centre.y))
                return state.SkipWithError("the search found nothing");
            for (int more = found->MoveFirst(); more; more = found->MoveNext(), ++records)
                ReadCurrent(found.get(), name, tract);
        } else {
            for (int index : indexes) {
                if (all->MoveToIndex(index)) ReadCurrent(all.get(), name, tract);
                ++records;
            }
        }
    }
    state.counters["records/iter"] = static_cast<double>(records) / static_cast<double>(state.iterations());
}

// Opening the source, and the heap it then holds beside the size of the
// twin's files: a MIF source keeps its features, a TAB source reads them
// from its files.
void KorvelOpen(benchmark::State& state, Table table, const char* extension) {
    const std::string path = TwinPath(table, extension);
    if (path.empty()) return state.SkipWithError("no test data: run scripts/fetch-test-data");
    double held = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        ComPtr<IGeoDS> source;
        if (!CreateMapInfoSource(FromUtf8(path), source.put())) return state.SkipWithError("cannot open");
        held = static_cast<double>(mallinfo2().uordblks) - static_cast<double>(before);
    }
    uintmax_t bytes = 0;
    const bool mif = std::string(extension) == ".mif";
    for (const char* companion : mif ? std::vector<const char*>{".mif", ".mid"}
                                     : std::vector<const char*>{".tab", ".dat", ".map", ".id"})
        bytes += fs::file_size(fs::path(path).replace_extension(companion));
    state.counters["heap-kB"] = held / 1024;
    state.counters["files-kB"] = static_cast<double>(bytes) / 1024;
}

void GdalWalk(benchmark::State& state) {
    const std::string path = TwinPath(Table::Vertices, ".mif");
    if (path.empty()) return state.SkipWithError("no test data: run scripts/fetch-test-data");
    GDALAllRegister();
    const char* drivers[] = {"MapInfo File", nullptr};
    GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr);
    if (!ds) return state.SkipWithError("cannot open");
    OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
    const int name = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(layer), "NM_BAIR");
    const int tract = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(layer), "ID");
    int64_t records = 0;
    for (auto _ : state) {
        OGR_L_ResetReading(layer);
        while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
            benchmark::DoNotOptimize(OGR_F_GetGeometryRef(f));
            benchmark::DoNotOptimize(OGR_F_GetFieldAsString(f, name));
            benchmark::DoNotOptimize(OGR_F_GetFieldAsDouble(f, tract));
            OGR_F_Destroy(f);
            ++records;
        }
    }
    GDALClose(ds);
    state.counters["records/iter"] = static_cast<double>(records) / static_cast<double>(state.iterations());
}

}  // namespace
}  // namespace korvel

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    using korvel::Order;
    using korvel::Table;
    const struct {
        const char* name;
        Order order;
    } orders[] = {{"forward", Order::Forward},
                  {"backward", Order::Backward},
                  {"random-index", Order::RandomIndex},
                  {"sorted-search", Order::SortedSearch}};
    for (Table table : {Table::Vertices, Table::Tracts}) {
        const std::string kind = table == Table::Vertices ? "points/" : "regions/";
        for (const char* extension : {".tab", ".mif"})
            benchmark::RegisterBenchmark(("MapInfoWalk/" + kind + "open/" + (extension + 1) + "/korvel").c_str(),
                                         korvel::KorvelOpen, table, extension)
                ->Unit(benchmark::kMillisecond);
        for (const auto& o : orders) {
            for (const char* extension : {".tab", ".mif"}) {
                const std::string name = "MapInfoWalk/" + kind + o.name + "/" + (extension + 1) + "/korvel";
                benchmark::RegisterBenchmark(name.c_str(), korvel::KorvelWalk, table, extension, o.order)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    benchmark::RegisterBenchmark("MapInfoWalk/points/forward/mif/gdal-sequential", korvel::GdalWalk)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
