// Encoding a map-like picture: palette reduction, PNG, GIF and JPEG, next
// to the command-line peers run on the same pixels.
#include "MapPicture.h"

#include "drawing/image/CImageMemFile.h"
#include "drawing/image/ColorQuantizer.h"
#include "drawing/image/MapImage.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>

namespace {

using korvel::CImageMemFile;
using korvel::MapImage;

MapImage& Picture(int width, int height) {
    static std::map<std::pair<int, int>, std::unique_ptr<MapImage>> cache;
    auto& slot = cache[{width, height}];
    if (!slot) {
        slot = std::make_unique<MapImage>(24);
        korvel::bench::DrawMapPicture(*slot, width, height);
    }
    return *slot;
}

// The peers' input files, removed when the run ends.
struct PeerFiles {
    std::vector<std::string> paths;
    ~PeerFiles() {
        std::error_code ignored;
        for (const std::string& path : paths) std::filesystem::remove(path, ignored);
    }
};
PeerFiles peerFiles;

// The picture as files for the peers: PPM, and a quality-100 JPEG for
// djpeg, which only reads JPEG.
std::string PeerInput(int width, int height, const char* extension) {
    std::string path = (std::filesystem::temp_directory_path() /
                        ("korvel-bench-" + std::to_string(getpid()) + "-" + std::to_string(width) + "x" +
                         std::to_string(height) + extension))
                           .string();
    if (std::filesystem::exists(path)) return path;
    peerFiles.paths.push_back(path);
    MapImage& image = Picture(width, height);
    if (std::string(extension) == ".ppm") {
        korvel::bench::WritePpm(image, path);
    } else {
        int format = image.GetFormat();
        int quality = image.GetJpegQuality();
        image.SetFormat(korvel::mcJPEG);
        image.SetJpegQuality(100);
        image.SaveToFile(std::u16string(path.begin(), path.end()));
        image.SetFormat(format);
        image.SetJpegQuality(quality);
    }
    return path;
}

void Encode(benchmark::State& state, int format) {
    MapImage& image = Picture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    image.SetFormat(format);
    size_t bytes = 0;
    for (auto _ : state) {
        CImageMemFile memory;
        if (!image.SaveToMemory(&memory)) state.SkipWithError("encoding failed");
        bytes = memory.Length();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}

void BM_Quantize(benchmark::State& state) {
    MapImage& image = Picture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    korvel::ImagePixels pixels = image.GetPixels();
    int colours = 0;
    for (auto _ : state) {
        korvel::PaletteImage palette;
        if (!korvel::QuantizeImage(pixels, &palette)) state.SkipWithError("quantiser failed");
        colours = palette.colours;
    }
    state.counters["colours"] = colours;
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}

void BM_Png(benchmark::State& state) { Encode(state, korvel::mcPNG); }
void BM_Gif(benchmark::State& state) { Encode(state, korvel::mcGIF); }
void BM_Jpeg(benchmark::State& state) { Encode(state, korvel::mcJPEG); }

void RunPeer(benchmark::State& state, const std::string& command) {
    for (auto _ : state)
        if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}

// cjpeg at our default quality, from the same pixels.
void BM_PeerCjpeg(benchmark::State& state) {
    if (std::system("command -v cjpeg >/dev/null 2>&1") != 0) {
        state.SkipWithError("cjpeg is not installed");
        return;
    }
    std::string ppm = PeerInput(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), ".ppm");
    RunPeer(state, "cjpeg -quality 80 -outfile /dev/null " + ppm);
}

// libjpeg in this process, as cjpeg drives it: top-down red, green, blue
// rows of the same pixels, default settings, quality 80, into memory. What
// our JPEG costs beyond this is our own.
void BM_PeerLibjpegInProcess(benchmark::State& state) {
    MapImage& image = Picture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    korvel::ImagePixels pixels = image.GetPixels();
    std::vector<uint8_t> rgb(static_cast<size_t>(pixels.width) * pixels.height * 3);
    for (int y = 0; y < pixels.height; ++y) {
        const uint8_t* source = pixels.RowFromTop(y);
        uint8_t* target = rgb.data() + static_cast<size_t>(y) * pixels.width * 3;
        for (int x = 0; x < pixels.width; ++x) {
            target[x * 3] = source[x * pixels.BytesPerPixel() + 2];
            target[x * 3 + 1] = source[x * pixels.BytesPerPixel() + 1];
            target[x * 3 + 2] = source[x * pixels.BytesPerPixel()];
        }
    }
    unsigned long bytes = 0;
    for (auto _ : state) {
        jpeg_compress_struct compressor;
        jpeg_error_mgr errors;
        compressor.err = jpeg_std_error(&errors);
        jpeg_create_compress(&compressor);
        unsigned char* output = nullptr;
        bytes = 0;
        jpeg_mem_dest(&compressor, &output, &bytes);
        compressor.image_width = static_cast<JDIMENSION>(pixels.width);
        compressor.image_height = static_cast<JDIMENSION>(pixels.height);
        compressor.input_components = 3;
        compressor.in_color_space = JCS_RGB;
        jpeg_set_defaults(&compressor);
        jpeg_set_quality(&compressor, 80, TRUE);
        jpeg_start_compress(&compressor, TRUE);
        while (compressor.next_scanline < compressor.image_height) {
            JSAMPROW row = rgb.data() + static_cast<size_t>(compressor.next_scanline) * pixels.width * 3;
            jpeg_write_scanlines(&compressor, &row, 1);
        }
        jpeg_finish_compress(&compressor);
        jpeg_destroy_compress(&compressor);
        std::free(output);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}

// ImageMagick's palette PNG and GIF. Only the real program is used: a
// convert elsewhere on the path may be something else.
const char* ImageMagick() {
    for (const char* candidate : {"/usr/bin/magick", "/usr/bin/convert"})
        if (std::filesystem::exists(candidate)) return candidate;
    return nullptr;
}

void ImageMagickPng8(benchmark::State& state, const std::string& options) {
    const char* program = ImageMagick();
    if (!program) {
        state.SkipWithError("ImageMagick is not installed");
        return;
    }
    std::string ppm = PeerInput(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), ".ppm");
    RunPeer(state, std::string(program) + " " + ppm + " " + options + " png8:/dev/null");
}

// As users run it (ImageMagick dithers by default), and without dithering,
// which is what our quantiser does.
void BM_PeerImageMagickPng8(benchmark::State& state) { ImageMagickPng8(state, "-colors 256"); }
void BM_PeerImageMagickPng8NoDither(benchmark::State& state) { ImageMagickPng8(state, "-dither None -colors 256"); }

// libjpeg's own quantiser and GIF writer in djpeg; subtract the plain
// decode (BM_PeerDjpegDecode) to see what quantising and GIF cost there.
void BM_PeerDjpegGif(benchmark::State& state) {
    if (std::system("command -v djpeg >/dev/null 2>&1") != 0) {
        state.SkipWithError("djpeg is not installed");
        return;
    }
    std::string jpeg = PeerInput(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), ".jpg");
    RunPeer(state, "djpeg -colors 256 -dither none -gif -outfile /dev/null " + jpeg);
}

void BM_PeerDjpegDecode(benchmark::State& state) {
    if (std::system("command -v djpeg >/dev/null 2>&1") != 0) {
        state.SkipWithError("djpeg is not installed");
        return;
    }
    std::string jpeg = PeerInput(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), ".jpg");
    RunPeer(state, "djpeg -pnm -outfile /dev/null " + jpeg);
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({1024, 768})->Args({2000, 2000})->Unit(benchmark::kMillisecond)->UseRealTime();
}

// The peers run as programs: the 16 x 16 case is their start-up cost, to
// take off the larger cases before comparing.
void PeerSizes(benchmark::internal::Benchmark* b) {
    b->Args({16, 16});
    Sizes(b);
}

BENCHMARK(BM_Quantize)->Apply(Sizes);
BENCHMARK(BM_Png)->Apply(Sizes);
BENCHMARK(BM_Gif)->Apply(Sizes);
BENCHMARK(BM_Jpeg)->Apply(Sizes);
BENCHMARK(BM_PeerLibjpegInProcess)->Apply(Sizes);
BENCHMARK(BM_PeerCjpeg)->Apply(PeerSizes);
BENCHMARK(BM_PeerImageMagickPng8)->Apply(PeerSizes);
BENCHMARK(BM_PeerImageMagickPng8NoDither)->Apply(PeerSizes);
BENCHMARK(BM_PeerDjpegGif)->Apply(PeerSizes);
BENCHMARK(BM_PeerDjpegDecode)->Apply(PeerSizes);

}  // namespace
BENCHMARK_MAIN();
