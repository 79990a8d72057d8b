// Transforming the Natural Earth countries (177 polygons, 10,643 points)
// between WGS 84 and UTM zone 33N and the spherical Web Mercator; and
// rectangles between WGS 84 and Lambert azimuthal equal-area, against
// PROJ's proj_trans_bounds.
//
//   Korvel      TransformShapeCopy per shape: the draw loop's path (copy
//               into a scratch shape, transform it part by part).
//   ProjGeneric proj_trans_generic per part on the same points, the same
//               definition texts and the same operation: the floor.
//   Ogr2ogr     `ogr2ogr -f Memory -t_srs EPSG:n` over the layer repeated
//               100 times, and once without -t_srs: a process that also
//               opens, reads and copies the layer, so its transform cost is
//               the difference of the two.
//
// Countries far from the 15th meridian fall outside UTM zone 33 and
// Antarctica's pole outside Mercator; those points come back failed on
// every side, as they would when such a layer is drawn.
#include "geometry/DRect.h"
#include "geometry/coordsys/CNativeProjection.h"
#include "geometry/coordsys/ICoordSys.h"
#include "geometry/shape/CShapeImpl.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/WideString.h"
#include "tests/geometry/support/ShapeTestSupport.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace korvel::bench {
namespace {

constexpr int kRepetitionsForOgr2ogr = 100;
constexpr int kWebMercator = 3785;
constexpr int kUtm33 = 32633;

ComPtr<ICoordSys> SystemFromCode(int code) {
    ICoordSys* raw = nullptr;
    if (!CreateCoordSys(&raw)) return nullptr;
    auto system = ComPtr<ICoordSys>::Adopt(raw);
    return system->SetCode(code) ? system : nullptr;
}

// The countries as read, their projection file, and the same countries in
// UTM zone 33N for the way back.
struct Countries {
    std::filesystem::path shp;
    ComPtr<ICoordSys> wgs84;  // from the layer's own .prj
    std::vector<ComPtr<CShapeImpl>> geographic;
    std::vector<ComPtr<CShapeImpl>> utm;
    int64_t points = 0;
    bool ok = false;
};

const Countries& Data() {
    static const Countries data = [] {
        Countries d;
        d.shp = testsupport::TestDataFile(testsupport::kNaturalEarthShp);
        if (d.shp.empty()) return d;
        std::filesystem::path prj = d.shp;
        prj.replace_extension(".prj");
        ICoordSys* raw = nullptr;
        if (!CreateCoordSysFromFile(FromUtf8(prj.string()).c_str(), &raw)) return d;
        d.wgs84 = ComPtr<ICoordSys>::Adopt(raw);
        d.geographic = testsupport::ReadShapefile(d.shp);
        auto utm = SystemFromCode(kUtm33);
        for (const auto& shape : d.geographic) {
            int n = 0;
            shape->GetPointCount(&n);
            d.points += n;
            ComPtr<CShapeImpl> copy(new CShapeImpl);
            copy->CopyFrom(shape.get(), 0);
            utm->TransformShape(d.wgs84.get(), copy.get());
            d.utm.push_back(copy);
        }
        d.ok = !d.geographic.empty();
        return d;
    }();
    return data;
}

struct Direction {
    ComPtr<ICoordSys> from;
    ComPtr<ICoordSys> to;
    const std::vector<ComPtr<CShapeImpl>>* shapes = nullptr;
};

// 0: WGS 84 to UTM 33N, 1: WGS 84 to Web Mercator, 2: UTM 33N to WGS 84.
Direction DirectionOf(int which) {
    const Countries& d = Data();
    Direction dir;
    switch (which) {
        case 0:
            dir = {d.wgs84, SystemFromCode(kUtm33), &d.geographic};
            break;
        case 1:
            dir = {d.wgs84, SystemFromCode(kWebMercator), &d.geographic};
            break;
        default:
            dir = {SystemFromCode(kUtm33), d.wgs84, &d.utm};
            break;
    }
    return dir;
}

const char* const kDirectionNames[] = {"WGS84_to_UTM33N", "WGS84_to_WebMercator", "UTM33N_to_WGS84"};

// PROJ's operation between the definition texts of two of our systems, made
// in a context of its own; op is null when it cannot be made.
struct ProjOperation {
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* source = nullptr;
    PJ* target = nullptr;
    PJ* op = nullptr;

    ProjOperation(ICoordSys* from, ICoordSys* to) {
        CNativeProjection* fromNative = from ? from->GetNativeProjection() : nullptr;
        CNativeProjection* toNative = to ? to->GetNativeProjection() : nullptr;
        if (!ctx || !fromNative || !toNative) return;
        proj_log_level(ctx, PJ_LOG_NONE);
        source = proj_create(ctx, (fromNative->Definition() + " +type=crs").c_str());
        target = proj_create(ctx, (toNative->Definition() + " +type=crs").c_str());
        if (source && target) op = proj_create_crs_to_crs_from_pj(ctx, source, target, nullptr, nullptr);
    }
    ~ProjOperation() {
        proj_destroy(op);
        proj_destroy(target);
        proj_destroy(source);
        if (ctx) proj_context_destroy(ctx);
    }
    ProjOperation(const ProjOperation&) = delete;
    ProjOperation& operator=(const ProjOperation&) = delete;
};

void BM_Transform_Korvel(benchmark::State& state) {
    const Countries& d = Data();
    if (!d.ok) {
        state.SkipWithError("the Natural Earth countries are missing (KORVEL_TEST_DATA)");
        return;
    }
    const Direction dir = DirectionOf(int(state.range(0)));
    state.SetLabel(kDirectionNames[state.range(0)]);
    ComPtr<CShapeImpl> scratch(new CShapeImpl);
    // Made outside the timing: the first transform builds the operation.
    if (TransformShapeCopy(dir.from.get(), dir.to.get(), (*dir.shapes)[0].get(), scratch.get()) != scratch.get()) {
        state.SkipWithError("no transform happened");
        return;
    }
    for (auto _ : state) {
        for (const auto& shape : *dir.shapes) {
            IShape* out = TransformShapeCopy(dir.from.get(), dir.to.get(), shape.get(), scratch.get());
            benchmark::DoNotOptimize(out);
        }
    }
    dir.to->ReleaseBuffers();
    state.SetItemsProcessed(int64_t(state.iterations()) * d.points);
}

// PROJ alone on the same points, one call per part as ours makes, with the
// copy in and out that transforming a scratch copy needs.
void BM_Transform_ProjGeneric(benchmark::State& state) {
    const Countries& d = Data();
    if (!d.ok) {
        state.SkipWithError("the Natural Earth countries are missing (KORVEL_TEST_DATA)");
        return;
    }
    const Direction dir = DirectionOf(int(state.range(0)));
    state.SetLabel(kDirectionNames[state.range(0)]);
    const ProjOperation proj(dir.from.get(), dir.to.get());
    if (!proj.op) {
        state.SkipWithError("no PROJ system");
        return;
    }
    PJ* op = proj.op;

    std::vector<std::vector<CPointFloat64>> parts;
    size_t longest = 0;
    for (const auto& shape : *dir.shapes) {
        for (int part = 0; part < shape->GetPartCount(); ++part) {
            int n = 0;
            shape->GetPartPointCount(part, &n);
            const CPointFloat64* points = shape->GetPartPoints(part);
            parts.emplace_back(points, points + n);
            longest = std::max(longest, size_t(n));
        }
    }
    std::vector<double> xs(longest), ys(longest);
    std::vector<CPointFloat64> out(longest);
    for (auto _ : state) {
        for (const auto& part : parts) {
            const size_t n = part.size();
            for (size_t i = 0; i < n; ++i) xs[i] = part[i].x, ys[i] = part[i].y;
            proj_trans_generic(op, PJ_FWD, xs.data(), sizeof(double), n, ys.data(), sizeof(double), n, nullptr, 0, 0,
                               nullptr, 0, 0);
            for (size_t i = 0; i < n; ++i) out[i] = {xs[i], ys[i]};
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * d.points);
}

bool HaveOgr2ogr() { return std::system("command -v ogr2ogr >/dev/null 2>&1") == 0; }

// The countries repeated, as a shapefile in a folder of its own; empty when
// it cannot be made.
const std::filesystem::path& RepeatedCountries() {
    static testsupport::TempFolder folder;
    static const std::filesystem::path path = []() -> std::filesystem::path {
        const Countries& d = Data();
        if (!d.ok || !HaveOgr2ogr()) return {};
        const std::filesystem::path out = folder.Path() / "world.shp";
        const std::string layer = d.shp.stem().string();
        const std::string command =
            "ogr2ogr -f 'ESRI Shapefile' '" + out.string() + "' '" + d.shp.string() +
            "' -dialect sqlite -sql \"WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < " +
            std::to_string(kRepetitionsForOgr2ogr) + ") SELECT n.geometry, c.i FROM " + layer +
            " n, c\" >/dev/null 2>&1";
        return std::system(command.c_str()) == 0 ? out : std::filesystem::path();
    }();
    return path;
}

// range(0): 0 no -t_srs, 1 EPSG:32633, 2 EPSG:3857.
void BM_Ogr2ogr(benchmark::State& state) {
    const std::filesystem::path& input = RepeatedCountries();
    if (input.empty()) {
        state.SkipWithError("ogr2ogr (gdal-bin) or the Natural Earth countries are missing");
        return;
    }
    static const char* const kTargets[] = {"", " -t_srs EPSG:32633", " -t_srs EPSG:3857"};
    static const char* const kLabels[] = {"copy_only", "WGS84_to_UTM33N", "WGS84_to_WebMercator"};
    state.SetLabel(kLabels[state.range(0)]);
    const std::string command =
        "ogr2ogr -f Memory mem '" + input.string() + "'" + kTargets[state.range(0)] + " -skipfailures >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ogr2ogr failed");
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * Data().points * kRepetitionsForOgr2ogr);
}

// Rectangles: the countries' lon/lat box into Lambert azimuthal equal-area
// for Europe (the full extent of a Map in EPSG:3035), and a view of Europe
// in that system back into WGS 84 (what drawing a geographic layer on such a
// Map asks for).
constexpr int kLaea = 3035;
// DRect takes left, top, right, bottom.
const DRect kRects[] = {{-180, 83.645, 180, -90}, {2500000, 5500000, 7500000, 1300000}};
const char* const kRectNames[] = {"world_WGS84_to_LAEA", "Europe_LAEA_to_WGS84"};

std::pair<ComPtr<ICoordSys>, ComPtr<ICoordSys>> RectSystems(int which) {
    ComPtr<ICoordSys> wgs84 = SystemFromCode(4326);
    ComPtr<ICoordSys> laea = SystemFromCode(kLaea);
    return which == 0 ? std::pair{wgs84, laea} : std::pair{laea, wgs84};
}

// Ours: the outline and the interior grid, 101 x 101 samples.
void BM_TransformRect_Korvel(benchmark::State& state) {
    const auto [from, to] = RectSystems(int(state.range(0)));
    state.SetLabel(kRectNames[state.range(0)]);
    DRect rect = kRects[state.range(0)];
    if (!from || !to || !to->TransformRect(from.get(), &rect)) {
        state.SkipWithError("no transform happened");
        return;
    }
    for (auto _ : state) {
        rect = kRects[state.range(0)];
        to->TransformRect(from.get(), &rect);
        benchmark::DoNotOptimize(rect);
    }
    to->ReleaseBuffers();
}

// PROJ's own proj_trans_bounds on the same operation with as many points per
// edge: the outline alone, which misses what only the interior reaches.
void BM_TransformRect_ProjBounds(benchmark::State& state) {
    const auto [from, to] = RectSystems(int(state.range(0)));
    state.SetLabel(kRectNames[state.range(0)]);
    const ProjOperation proj(from.get(), to.get());
    if (!proj.op) {
        state.SkipWithError("no PROJ system");
        return;
    }
    const DRect r = kRects[state.range(0)];
    for (auto _ : state) {
        double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
        proj_trans_bounds(proj.ctx, proj.op, PJ_FWD, r.xmin, r.ymin, r.xmax, r.ymax, &xmin, &ymin, &xmax, &ymax,
                          99);
        benchmark::DoNotOptimize(xmin + ymin + xmax + ymax);
    }
}

BENCHMARK(BM_Transform_Korvel)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Transform_ProjGeneric)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ogr2ogr)->DenseRange(0, 2)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformRect_Korvel)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TransformRect_ProjBounds)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvel::bench

BENCHMARK_MAIN();
