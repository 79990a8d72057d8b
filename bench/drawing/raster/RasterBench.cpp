// Drawing a 1024 x 768 view of a large raster (the Landsat scene of
// r-cran-stars upsampled to 8000 x 8000: tiled, striped, and as JPEG 2000),
// next to gdal_translate -outsize -r near and MapServer's raster layer
// (map2img) on the same view. The peers run as processes, so their times
// include starting up and writing their output; ours do not.
//
// The files are made once with gdal_translate into a folder that is kept
// between runs (KORVEL_BENCH_RASTERS, else /tmp/korvel-raster-bench).
#include "drawing/image/MapImage.h"
#include "drawing/raster/CFileFormat.h"
#include "platform/comrt/WideString.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using korvel::MapImage;

std::filesystem::path Folder() {
    const char* folder = std::getenv("KORVEL_BENCH_RASTERS");
    return folder && *folder ? std::filesystem::path(folder) : std::filesystem::path("/tmp/korvel-raster-bench");
}

bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// The source scene, from the test data cache.
std::string Landsat() {
    const char* root = std::getenv("KORVEL_TEST_DATA");
    std::string base = root && *root ? root : std::string(std::getenv("HOME") ? std::getenv("HOME") : "") + "/.cache/korvel-test-data";
    return base + "/r-cran-stars/L7_ETMs.tif";
}

// Makes the file once; empty when it cannot be made.
std::string Raster(const std::string& name, const std::string& options) {
    std::filesystem::create_directories(Folder());
    const std::filesystem::path path = Folder() / name;
    if (!std::filesystem::exists(path)) {
        const std::filesystem::path partial = Folder() / ("partial-" + name);
        if (!Run("gdal_translate -q -b 3 -b 2 -b 1 -outsize 8000 8000 -r near " + options + " '" + Landsat() + "' '" +
                 partial.string() + "'"))
            return {};
        std::filesystem::rename(partial, path);
    }
    return path.string();
}

std::string Tiled() { return Raster("large-tiled.tif", "-co TILED=YES"); }
std::string Striped() { return Raster("large-striped.tif", ""); }
std::string Jpeg2000() { return Raster("large.jp2", "-of JP2OpenJPEG -co QUALITY=50 -co RESOLUTIONS=6"); }

// The view: the whole scene, 1024 wide, at its aspect.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

void DrawWith(benchmark::State& state, const std::string& path, bool (*create)(const char16_t*, CFileFormat**)) {
    if (path.empty()) {
        state.SkipWithError("gdal_translate or the test data is missing");
        return;
    }
    CFileFormat* reader = nullptr;
    const std::u16string wide = korvel::FromUtf8(path);
    if (!create(wide.c_str(), &reader)) {
        state.SkipWithError("the raster did not open");
        return;
    }
    double extent[4];
    reader->GetExtent(extent);
    MapImage image(24);
    image.Create(kWidth, kHeight);
    RasterDrawRequest request{};
    request.hdc = image.GetDC();
    request.image = &image;
    request.ymax = extent[0];
    request.xmin = extent[1];
    request.xmax = extent[2];
    request.ymin = extent[3];
    request.right = kWidth;
    request.bottom = kHeight;
    request.transparent = 1;
    for (auto _ : state) benchmark::DoNotOptimize(reader->Draw(&request));
    reader->Close();
}

void TiffTiled(benchmark::State& state) { DrawWith(state, Tiled(), korvel::CreateTifFormat); }
void TiffStriped(benchmark::State& state) { DrawWith(state, Striped(), korvel::CreateTifFormat); }
void Jp2(benchmark::State& state) { DrawWith(state, Jpeg2000(), korvel::CreateEcwFormat); }

// The peers draw the same view: the whole scene, 1024 pixels wide with the
// height its aspect gives (they fit both axes; ours keeps one scale).
void GdalTranslate(benchmark::State& state, const std::string& path) {
    if (path.empty()) {
        state.SkipWithError("gdal_translate or the test data is missing");
        return;
    }
    const std::string out = (Folder() / "gdal-out.tif").string();
    for (auto _ : state) Run("gdal_translate -q -outsize 1024 768 -r near '" + path + "' '" + out + "'");
}
void GdalTiled(benchmark::State& state) { GdalTranslate(state, Tiled()); }
void GdalStriped(benchmark::State& state) { GdalTranslate(state, Striped()); }
void GdalJp2(benchmark::State& state) { GdalTranslate(state, Jpeg2000()); }

void MapServer(benchmark::State& state, const std::string& path) {
    if (path.empty()) {
        state.SkipWithError("gdal_translate or the test data is missing");
        return;
    }
    const std::filesystem::path mapfile = Folder() / ("view-" + std::filesystem::path(path).stem().string() + ".map");
    std::ofstream(mapfile) << "MAP\n  SIZE 1024 768\n  EXTENT 288776.25 9110728.75 298722.75 9120760.75\n"
                              "  IMAGETYPE PNG\n  LAYER\n    NAME \"scene\"\n    TYPE RASTER\n    STATUS DEFAULT\n"
                              "    DATA \""
                           << path << "\"\n    PROCESSING \"RESAMPLE=NEAREST\"\n  END\nEND\n";
    const std::string out = (Folder() / "mapserver-out.png").string();
    for (auto _ : state) Run("map2img -m '" + mapfile.string() + "' -o '" + out + "'");
}
void MapServerTiled(benchmark::State& state) { MapServer(state, Tiled()); }
void MapServerJp2(benchmark::State& state) { MapServer(state, Jpeg2000()); }

}  // namespace

BENCHMARK(TiffTiled)->Unit(benchmark::kMillisecond);
BENCHMARK(GdalTiled)->Unit(benchmark::kMillisecond);
BENCHMARK(MapServerTiled)->Unit(benchmark::kMillisecond);
BENCHMARK(TiffStriped)->Unit(benchmark::kMillisecond);
BENCHMARK(GdalStriped)->Unit(benchmark::kMillisecond);
BENCHMARK(Jp2)->Unit(benchmark::kMillisecond);
BENCHMARK(GdalJp2)->Unit(benchmark::kMillisecond);
BENCHMARK(MapServerJp2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
