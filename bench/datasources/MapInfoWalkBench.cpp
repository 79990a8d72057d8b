// Walking a MapInfo table record by record as a Recordset walk does (each
// field value read through attributes of its own, then the shape): two
// fields and the shape of every record, through the MapInfo source, over a
// MIF file and over its TAB twin, beside GDAL's own sequential read of the
// MIF file. A MIF walk should cost about what the TAB walk costs.
//
// Data: the vertices of the Olinda census tracts (every other one, about
// 6,350 points with the tracts' fields), written once by GDAL's writer as
// MIF and TAB into $KORVEL_BENCH_DIR (default /tmp/korvel-bench).
#include "datasources/IRecset.h"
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

// The twin's path (".mif" or ".tab"); empty when the test data is missing.
std::string TwinPath(const char* extension) {
    const fs::path folder = bench::WorkFolder();
    const fs::path mif = folder / "olinda-vertices.mif", tab = folder / "olinda-vertices.tab";
    if (!fs::exists(mif) || !fs::exists(tab)) {
        const fs::path tracts = bench::TestDataFolder() / "r-cran-sf/olinda1.shp";
        const fs::path vertices = folder / "olinda-vertices-all.gpkg";
        GDALAllRegister();
        CPLPushErrorHandler(CPLQuietErrorHandler);
        fs::remove(vertices);
        const bool made =
            fs::exists(tracts) &&
            Translate(tracts.string(), vertices,
                      {"-f", "GPKG", "-nln", "vertices", "-explodecollections", "-nlt", "POINT", "-dialect", "SQLite",
                       "-sql", "SELECT ST_DissolvePoints(geometry) AS geometry, ID, CD_GEOCODI, TIPO, NM_BAIR FROM olinda1"}) &&
            Translate(vertices.string(), mif,
                      {"-f", "MapInfo File", "-sql", "SELECT * FROM vertices WHERE fid % 2 = 0"}) &&
            Translate(mif.string(), tab, {"-f", "MapInfo File"});
        CPLPopErrorHandler();
        if (!made) return {};
    }
    return (folder / (std::string("olinda-vertices") + extension)).string();
}

// Every record's shape and its tract name, through a cursor over all
// records.
void KorvelWalk(benchmark::State& state, const char* extension) {
    const std::string path = TwinPath(extension);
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
    int64_t records = 0;
    for (auto _ : state) {
        ComPtr<IRecset> cursor;
        source->GetAllRecords(cursor.put());
        for (int more = cursor->MoveFirst(); more; more = cursor->MoveNext()) {
            ComPtr<IShapeAttr> first, second;
            CIStr text;
            double id = 0;
            if (cursor->GetAttributes(first.put())) first->GetString(name, &text);
            if (cursor->GetAttributes(second.put())) second->GetDouble(tract, &id);
            ComPtr<IShape> shape;
            cursor->GetShape(shape.put(), 0);
            benchmark::DoNotOptimize(shape.get());
            benchmark::DoNotOptimize(id);
            ++records;
        }
    }
    state.counters["records/iter"] = static_cast<double>(records) / static_cast<double>(state.iterations());
}

void GdalWalk(benchmark::State& state) {
    const std::string path = TwinPath(".mif");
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
    benchmark::RegisterBenchmark("MapInfoWalk/tab/korvel", korvel::KorvelWalk, ".tab")->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("MapInfoWalk/mif/korvel", korvel::KorvelWalk, ".mif")->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("MapInfoWalk/mif/gdal-sequential", korvel::GdalWalk)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
