// Shapefile reading: a full scan and 1,000 rectangle queries on the largest
// real test file and on a synthetic file of a million points, through the
// shapefile source (scanning, with its ".stx" index, and the index search
// alone without reading records), shapelib's reader
// (with its ".qix" tree for the queries) and `ogrinfo -spat`.
//
// Every query collects the records whose bounds meet the rectangle and
// reads their shapes. ogrinfo runs once per query, so only a sample of
// queries is timed and its start-up (a run without a filter) subtracted;
// the result is scaled to 1,000 queries.
//
// Data: $KORVEL_TEST_DATA (default ~/.cache/korvel-test-data) and a work
// folder $KORVEL_BENCH_DIR (default /tmp/korvel-bench) where the copies,
// indexes and the synthetic file are made once.
#include "datasources/IRecset.h"
#include "datasources/index/BuildSpatialIndex.h"
#include "datasources/shape/CShpDS.h"
#include "datasources/shape/OpenVectorDataSource.h"
#include "geometry/shape/CShapeImpl.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/WideString.h"

#include "BenchFiles.h"

#include <benchmark/benchmark.h>
#include <shapefil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace korvel {
namespace {

namespace fs = std::filesystem;

constexpr int kQueries = 1000;
// OgrinfoQueries times the first 25 queries and multiplies by 40 to reach 1,000. The sample must
// not exceed kQueries, as it indexes into that list.
constexpr int kOgrinfoSample = 25;

std::string LargestRealFile() { return bench::LargestRealFile("real-"); }
std::string SyntheticFile() { return bench::SyntheticPointsFile("points1m"); }

// Our ".stx" and shapelib's ".qix" beside the file, made once.
void BuildIndexes(const std::string& path) {
    fs::path stx(path), qix(path);
    stx.replace_extension(".stx");
    qix.replace_extension(".qix");
    if (!fs::exists(stx)) BuildSpatialIndex(FromUtf8(path), 0);
    if (!fs::exists(qix)) {
        SHPHandle shp = SHPOpen(path.c_str(), "rb");
        // Two dimensions, x and y; depth 0 lets shapelib choose the depth from the number of
        // records, and the null bounds make it take the file's own. The shapefile has to stay open
        // while its shapes are read into the tree.
        SHPTree* tree = SHPCreateTree(shp, 2, 0, nullptr, nullptr);
        // Nodes that hold no shapes are removed before writing, so that searches on disk do not
        // visit them.
        SHPTreeTrimExtraNodes(tree);
        SHPWriteTree(tree, qix.string().c_str());
        SHPDestroyTree(tree);
        SHPClose(shp);
    }
}

// The order here is minimums, then maximums, as -spat wants it. DRect's constructor takes ymax
// before ymin, so the fields cannot be passed to it in sequence.
struct Box {
    double xmin, ymin, xmax, ymax;
};

std::vector<Box> MakeQueries(const std::string& path) {
    SHPHandle shp = SHPOpen(path.c_str(), "rb");
    int count, type;
    double lo[4], hi[4];
    SHPGetInfo(shp, &count, &type, lo, hi);
    SHPClose(shp);
    // A fixed seed gives each reader the same rectangles for a file, so their found counters can
    // be compared.
    std::mt19937 random(2024);
    std::uniform_real_distribution<double> u(0, 1);
    const double w = hi[0] - lo[0], h = hi[1] - lo[1];
    std::vector<Box> out;
    for (int i = 0; i < kQueries; ++i) {
        // The corner stays within the first 97% of each side and the box adds 3%, so it does not
        // leave the extent: on a width of 100, x is below 97 and the box ends by 100. Each box
        // covers 0.09% of the extent's area.
        const double x = lo[0] + u(random) * w * 0.97, y = lo[1] + u(random) * h * 0.97;
        out.push_back({x, y, x + 0.03 * w, y + 0.03 * h});
    }
    return out;
}

// The creation calls' results are not looked at here; callers test the returned pointer instead.
ComPtr<IGeoDS> OpenSource(const std::string& path, bool withIndex) {
    ComPtr<IGeoDS> source;
    if (withIndex)
        CreateShapefileSource(FromUtf8(path), u"", source.put(), nullptr);
    else
        CreateShapefileSourceWithoutIndex(FromUtf8(path), u"", source.put(), nullptr);
    return source;
}

void KorvelFullScan(benchmark::State& state, std::string path) {
    auto source = OpenSource(path, false);
    if (!source) return state.SkipWithError("cannot open");
    int64_t records = 0;
    for (auto _ : state) {
        ComPtr<IRecset> all;
        source->GetAllRecords(all.put());
        // An empty set makes MoveFirst return zero, and the body is then skipped.
        for (int more = all->MoveFirst(); more; more = all->MoveNext()) {
            ComPtr<IShape> shape;
            if (all->GetShape(shape.put(), 0)) ++records;
            // Keeps the compiler from treating the shape as unused and dropping work on it.
            benchmark::DoNotOptimize(shape.get());
        }
    }
    // The total over all iterations becomes records per second, so no division by the iteration
    // count is needed, unlike the found counters below.
    state.counters["records"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
}

void ShapelibFullScan(benchmark::State& state, std::string path) {
    SHPHandle shp = SHPOpen(path.c_str(), "rb");
    if (!shp) return state.SkipWithError("cannot open");
    int count, type;
    SHPGetInfo(shp, &count, &type, nullptr, nullptr);
    int64_t records = 0;
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            SHPObject* o = SHPReadObject(shp, i);
            if (o) ++records;
            benchmark::DoNotOptimize(o);
            // The object is allocated anew by each read, so freeing it is part of the measured
            // cost; a null from a failed read is accepted.
            SHPDestroyObject(o);
        }
    }
    SHPClose(shp);
    state.counters["records"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
}

// Touching edges count as meeting: a record ending at x = 5 meets a query starting there.
// ShapelibQueries uses the same closed comparisons, and the two must stay alike for the counts to
// agree.
bool Meets(const DRect& r, const Box& q) { return r.xmin <= q.xmax && q.xmin <= r.xmax && r.ymin <= q.ymax && q.ymin <= r.ymax; }

void KorvelQueries(benchmark::State& state, std::string path, bool withIndex) {
    auto source = OpenSource(path, withIndex);
    if (!source) return state.SkipWithError("cannot open");
    // Stops the run when no index was loaded, because figures under the "korvel-stx" name would
    // then not be the index's. The cast relies on OpenSource creating shapefile sources.
    if (withIndex && !static_cast<CShpDS*>(source.get())->HasIndex()) return state.SkipWithError("no index");
    const std::vector<Box> queries = MakeQueries(path);
    int64_t found = 0;
    for (auto _ : state) {
        for (const Box& q : queries) {
            ComPtr<IRecset> cursor;
            source->SearchRect(DRect(q.xmin, q.ymax, q.xmax, q.ymin), cursor.put());
            for (int more = cursor->MoveFirst(); more; more = cursor->MoveNext()) {
                // The index answers by cells: keep the records that meet.
                DRect bounds;
                // For a query from x = 10 to 13, a record at 14 may share a cell and be returned;
                // its bounds rule it out before the dearer read of its shape. A record whose
                // bounds cannot be read is dropped too. Without the index this test is skipped
                // entirely.
                if (withIndex && (!cursor->GetBounds(&bounds) || !Meets(bounds, q))) continue;
                ComPtr<IShape> shape;
                if (cursor->GetShape(shape.put(), 0)) ++found;
                benchmark::DoNotOptimize(shape.get());
            }
        }
    }
    state.counters["found/iter"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

// The index alone: the ids of the cells each query meets, nothing read
// from the shapefile.
void KorvelIndexOnly(benchmark::State& state, std::string path) {
    auto source = OpenSource(path, true);
    // The null test comes first, so HasIndex is not called on a source that failed to open.
    if (!source || !static_cast<CShpDS*>(source.get())->HasIndex()) return state.SkipWithError("no index");
    const std::vector<Box> queries = MakeQueries(path);
    int64_t ids = 0;
    for (auto _ : state) {
        for (const Box& q : queries) {
            ComPtr<IRecset> cursor;
            source->SearchRect(DRect(q.xmin, q.ymax, q.xmax, q.ymin), cursor.put());
            // Candidates are counted without the bounds test of KorvelQueries, so ids/iter can be
            // higher than that benchmark's found/iter. The gap shows how many records the cells
            // bring in needlessly.
            for (int more = cursor->MoveFirst(); more; more = cursor->MoveNext()) ++ids;
        }
    }
    state.counters["ids/iter"] = static_cast<double>(ids) / static_cast<double>(state.iterations());
}

void ShapelibQueries(benchmark::State& state, std::string path) {
    SHPHandle shp = SHPOpen(path.c_str(), "rb");
    fs::path qix(path);
    qix.replace_extension(".qix");
    SHPTreeDiskHandle tree = SHPOpenDiskTree(qix.string().c_str(), nullptr);
    if (!shp || !tree) return state.SkipWithError("cannot open");
    const std::vector<Box> queries = MakeQueries(path);
    int64_t found = 0;
    for (auto _ : state) {
        for (const Box& q : queries) {
            // The search takes four-element bounds; z and m stay 0 because BuildIndexes made the
            // tree with two dimensions.
            double lo[4] = {q.xmin, q.ymin, 0, 0}, hi[4] = {q.xmax, q.ymax, 0, 0};
            int n = 0;
            // The ids come in an allocated array that the caller frees. With no hits n is 0, the
            // loop does not run, and freeing a null pointer is harmless.
            int* ids = SHPSearchDiskTreeEx(tree, lo, hi, &n);
            for (int i = 0; i < n; ++i) {
                SHPObject* o = SHPReadObject(shp, ids[i]);
                // The tree answers by nodes, so each candidate's own bounds are tested again. Null
                // shapes are excluded by type, since their bounds are zeros and would seem to meet
                // a rectangle containing the origin.
                if (o && o->nSHPType != SHPT_NULL && o->dfXMin <= q.xmax && q.xmin <= o->dfXMax && o->dfYMin <= q.ymax &&
                    q.ymin <= o->dfYMax)
                    ++found;
                SHPDestroyObject(o);
            }
            free(ids);
        }
    }
    SHPCloseDiskTree(tree);
    SHPClose(shp);
    state.counters["found/iter"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

// Wall time of a shell command from launch to exit, or -1 if it cannot be started or ends with a
// non-zero status. The shell's own start is included, in the start-up run as well as in the
// queries, so the subtraction removes it.
double RunSeconds(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    // The output is read to its end and thrown away: a program writing to a full pipe would wait,
    // and closing the pipe early could end it before its work is done.
    while (fgets(buffer, sizeof buffer, pipe)) {
    }
    if (pclose(pipe) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Manual time: the sample's time less start-up, scaled to 1,000 queries.
void OgrinfoQueries(benchmark::State& state, std::string path) {
    const std::vector<Box> queries = MakeQueries(path);
    const std::string quoted = "'" + path + "'";
    for (auto _ : state) {
        // The summary option opens the layer without listing features, which gives the fixed cost
        // to take off. It is measured again in each iteration.
        const double startup = RunSeconds("ogrinfo -ro -so -al " + quoted + " 2>/dev/null");
        if (startup < 0) return state.SkipWithError("ogrinfo is not installed");
        double total = 0;
        for (int i = 0; i < kOgrinfoSample; ++i) {
            const Box& q = queries[static_cast<size_t>(i)];
            char spat[256];
            // Four numbers of at most 24 characters plus the option and spaces come to about 107,
            // well within the buffer.
            std::snprintf(spat, sizeof spat, " -spat %.17g %.17g %.17g %.17g ", q.xmin, q.ymin, q.xmax, q.ymax);
            const double t = RunSeconds("ogrinfo -ro -q -al" + std::string(spat) + quoted + " 2>/dev/null");
            // Timing noise can make a quick query seem faster than the start-up run; it then
            // counts as zero and does not reduce the total.
            total += std::max(0.0, t - startup);
        }
        // The value is in seconds: a total of 0.5 over 25 queries is 0.02 each, reported as 20 for
        // 1,000. It takes effect through UseManualTime at registration.
        state.SetIterationTime(total / kOgrinfoSample * kQueries);
    }
}

void RegisterAll() {
    std::vector<std::pair<std::string, std::string>> files;
    if (std::string real = LargestRealFile(); !real.empty()) files.emplace_back("real:" + fs::path(real).stem().string(), real);
    files.emplace_back("synthetic:points1m", SyntheticFile());
    for (const auto& [name, path] : files) {
        // Both indexes must exist before the query benchmarks open them, and building them here
        // keeps that work untimed.
        BuildIndexes(path);
        benchmark::RegisterBenchmark(("FullScan/korvel/" + name).c_str(), KorvelFullScan, path)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("FullScan/shapelib/" + name).c_str(), ShapelibFullScan, path)->Unit(benchmark::kMillisecond);
        // The final argument selects the mode: the same function runs as a plain scan with false
        // and through the ".stx" index with true.
        benchmark::RegisterBenchmark(("Queries1000/korvel-scan/" + name).c_str(), KorvelQueries, path, false)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Queries1000/korvel-stx/" + name).c_str(), KorvelQueries, path, true)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Queries1000/korvel-stx-ids-only/" + name).c_str(), KorvelIndexOnly, path)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Queries1000/shapelib-qix/" + name).c_str(), ShapelibQueries, path)->Unit(benchmark::kMillisecond);
        // One iteration is fixed because each starts 26 programs, and the library would otherwise
        // repeat it to reach its minimum time.
        benchmark::RegisterBenchmark(("Queries1000/ogrinfo-spat/" + name).c_str(), OgrinfoQueries, path)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace
}  // namespace korvel

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Registration has to precede the run, since the benchmark names and paths depend on the files
    // found at run time.
    korvel::RegisterAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
