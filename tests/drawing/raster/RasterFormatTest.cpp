// The raster readers against GDAL on real rasters and on copies made with
// gdal_translate: extents equal GDAL's georeferencing, a window at one
// image pixel per device pixel equals the source pixels exactly, and a
// reduced draw picks the pixels GDAL's nearest-neighbour resampling picks.
#include "RasterOracle.h"

#include "drawing/image/MapImage.h"
#include "drawing/raster/CECWFormat.h"
#include "drawing/raster/CFileFormat.h"
#include "drawing/raster/CGeoJpegFormat.h"
#include "drawing/raster/CTifFormat.h"
#include "drawing/raster/CreateFileFormat.h"
#include "platform/comrt/WideString.h"
#include "support/TempFolder.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <set>

namespace {

using namespace korvel;
using testsupport::GdalRaster;
using testsupport::Translate;

struct ReaderCloser {
    void operator()(CFileFormat* reader) const {
        if (reader) reader->Close();
    }
};
using Reader = std::unique_ptr<CFileFormat, ReaderCloser>;

using Creator = bool (*)(const char16_t*, CFileFormat**);

Reader OpenWith(Creator create, const std::string& path) {
    CFileFormat* reader = nullptr;
    const std::u16string wide = FromUtf8(path);
    if (!create(wide.c_str(), &reader)) return Reader();
    return Reader(reader);
}

// What a reader draws of a world window into a white width x height image.
struct Drawn {
    bool result = false;
    int width = 0;
    std::vector<uint32_t> pixels;  // 0x00BBGGRR, rows from the top
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Drawn DrawWindow(CFileFormat* reader, double xmin, double ymax, double xmax, double ymin, int width, int height) {
    MapImage image(24);
    image.Create(width, height);
    RasterDrawRequest request{};
    request.hdc = image.GetDC();
    request.image = &image;
    request.xmin = xmin;
    request.ymax = ymax;
    request.xmax = xmax;
    request.ymin = ymin;
    request.right = width;
    request.bottom = height;
    request.transparent = 1;
    request.backColor = 0xFFFFFF;
    Drawn drawn;
    drawn.result = reader->Draw(&request);
    drawn.width = width;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) drawn.pixels.push_back(GetPixel(image.GetDC(), x, y));
    return drawn;
}

int Mismatches(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int tolerance) {
    if (a.size() != b.size()) return -1;
    int count = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift : {0, 8, 16}) {
            const int d = static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF);
            if (std::abs(d) > tolerance) {
                ++count;
                break;
            }
        }
    return count;
}

class RasterFormats : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new testsupport::TempFolder();
        const std::filesystem::path landsat = testsupport::RasterData("r-cran-stars/L7_ETMs.tif");
        if (landsat.empty() || std::system("command -v gdal_translate >/dev/null") != 0) return;
        const std::string in = std::string(1, '\'').append(landsat.string()).append("' ");
        const std::string rgb = "-b 3 -b 2 -b 1 " + in;
        ready_ = Translate(rgb + Out("striped.tif")) &&
                 Translate(rgb + "-co TILED=YES -co BLOCKXSIZE=64 -co BLOCKYSIZE=32 " + Out("tiled.tif")) &&
                 Translate(rgb + "-co BLOCKYSIZE=7 -co COMPRESS=DEFLATE " + Out("odd-strips.tif")) &&
                 Translate(rgb + "-co BIGTIFF=YES -co TILED=YES " + Out("bigtiff.tif")) &&
                 Translate(rgb + "-co TFW=YES " + Out("with-tfw.tif")) &&
                 Translate(rgb + "-mo AREA_OR_POINT=Point " + Out("pixel-is-point.tif")) &&
                 Translate("-b 1 " + in + Out("grey.tif")) &&
                 Translate(rgb + "-of JPEG -co QUALITY=95 -co WORLDFILE=YES " + Out("photo.jpg")) &&
                 Translate("-b 1 " + in + "-of JPEG -co QUALITY=95 -co WORLDFILE=YES " + Out("grey-photo.jpg")) &&
                 Translate(rgb + "-of JP2OpenJPEG -co REVERSIBLE=YES -co QUALITY=100 -co RESOLUTIONS=4 " +
                           Out("lossless.jp2"));
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override {
        if (!ready_) KORVEL_DATA_SKIP() << "needs gdal_translate and the r-cran-stars data (scripts/fetch-test-data)";
    }
    static std::string Out(const std::string& name) { return std::string(1, '\'').append(Path(name)).append(1, '\''); }
    static std::string Path(const std::string& name) { return (folder_->Path() / name).string(); }

    static testsupport::TempFolder* folder_;
    static bool ready_;
};

testsupport::TempFolder* RasterFormats::folder_ = nullptr;
bool RasterFormats::ready_ = false;

struct FormatCase {
    const char* file;
    Creator create;
};

const FormatCase kFormats[] = {
    {"striped.tif", CreateTifFormat},    {"tiled.tif", CreateTifFormat},   {"odd-strips.tif", CreateTifFormat},
    {"bigtiff.tif", CreateTifFormat},    {"with-tfw.tif", CreateTifFormat}, {"grey.tif", CreateTifFormat},
    {"pixel-is-point.tif", CreateTifFormat},
    {"photo.jpg", CreateGeoJpegFormat},  {"grey-photo.jpg", CreateGeoJpegFormat}, {"lossless.jp2", CreateEcwFormat},
};

TEST_F(RasterFormats, ExtentsEqualGdalsGeoreferencing) {
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.file);
        Reader reader = OpenWith(c.create, Path(c.file));
        ASSERT_TRUE(reader);
        GdalRaster gdal(Path(c.file));
        ASSERT_TRUE(gdal.georeferenced);
        double extent[4] = {};
        ASSERT_TRUE(reader->GetExtent(extent));
        const std::vector<double> expected = gdal.Extent();
        EXPECT_NEAR(extent[1], expected[0], 1e-6);
        EXPECT_NEAR(extent[0], expected[1], 1e-6);
        EXPECT_NEAR(extent[2], expected[2], 1e-6);
        EXPECT_NEAR(extent[3], expected[3], 1e-6);
    }
}

TEST_F(RasterFormats, OneToOneWindowEqualsTheSourcePixels) {
    // gdal_translate -srcwin 40 30 120 90, as GDAL reads it.
    const int x = 40, y = 30, w = 120, h = 90;
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.file);
        Reader reader = OpenWith(c.create, Path(c.file));
        ASSERT_TRUE(reader);
        GdalRaster gdal(Path(c.file));
        const double* t = gdal.transform;
        Drawn drawn = DrawWindow(reader.get(), t[0] + x * t[1], t[3] + y * t[5], t[0] + (x + w) * t[1],
                                 t[3] + (y + h) * t[5], w, h);
        EXPECT_TRUE(drawn.result);
        EXPECT_EQ(Mismatches(drawn.pixels, gdal.Read(x, y, w, h, w, h), 0), 0);
        // A second draw reads the file again from its start.
        Drawn again = DrawWindow(reader.get(), t[0] + x * t[1], t[3] + y * t[5], t[0] + (x + w) * t[1],
                                 t[3] + (y + h) * t[5], w, h);
        EXPECT_EQ(again.pixels, drawn.pixels);
    }
}

TEST_F(RasterFormats, ReducedDrawPicksGdalsNearestPixels) {
    // 300 x 300 image pixels into 60 x 60: five per device pixel, as
    // gdal_translate -srcwin 20 20 300 300 -outsize 60 60 -r near.
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.file);
        Reader reader = OpenWith(c.create, Path(c.file));
        ASSERT_TRUE(reader);
        GdalRaster gdal(Path(c.file));
        const double* t = gdal.transform;
        Drawn drawn =
            DrawWindow(reader.get(), t[0] + 20 * t[1], t[3] + 20 * t[5], t[0] + 320 * t[1], t[3] + 320 * t[5], 60, 60);
        EXPECT_TRUE(drawn.result);
        const std::vector<uint32_t> expected = gdal.Read(20, 20, 300, 300, 60, 60);
        if (c.create == CreateTifFormat) {
            EXPECT_EQ(Mismatches(drawn.pixels, expected, 0), 0);
        } else {
            // JPEG is decoded at a quarter of its size and JPEG 2000 at its
            // fourth-size resolution level: averages, not picked pixels.
            EXPECT_LT(Mismatches(drawn.pixels, expected, 40), 60 * 60 / 10);
        }
    }
}

TEST_F(RasterFormats, ViewBeyondTheImageLeavesTheRestAlone) {
    Reader reader = OpenWith(CreateTifFormat, Path("tiled.tif"));
    ASSERT_TRUE(reader);
    GdalRaster gdal(Path("tiled.tif"));
    const double* t = gdal.transform;
    // The window starts 10 pixels left of and above the image.
    Drawn drawn = DrawWindow(reader.get(), t[0] - 10 * t[1], t[3] - 10 * t[5], t[0] + 40 * t[1], t[3] + 40 * t[5], 50, 50);
    EXPECT_TRUE(drawn.result);
    EXPECT_EQ(drawn.At(9, 20), 0xFFFFFFu);
    EXPECT_EQ(drawn.At(20, 9), 0xFFFFFFu);
    EXPECT_EQ(drawn.At(10, 10), gdal.Read(0, 0, 1, 1, 1, 1)[0]);
    // Entirely outside: nothing drawn.
    Drawn outside = DrawWindow(reader.get(), t[0] - 100 * t[1], t[3], t[0] - 50 * t[1], t[3] + 50 * t[5], 50, 50);
    EXPECT_FALSE(outside.result);
}

TEST_F(RasterFormats, PixelColourIsTheCellUnderThePoint) {
    // Cells in an order that goes down the image, back up and down again.
    const std::pair<int, int> cells[] = {{17, 23}, {17, 23}, {200, 150}, {5, 2}, {300, 299}, {0, 0}};
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.file);
        Reader reader = OpenWith(c.create, Path(c.file));
        GdalRaster gdal(Path(c.file));
        const double* t = gdal.transform;
        for (auto [x, y] : cells) {
            // A point in the lower right part of a cell is that cell.
            const uint32_t expected = gdal.Read(x, y, 1, 1, 1, 1)[0];
            EXPECT_EQ(static_cast<uint32_t>(reader->GetPixelColor(t[0] + (x + 0.8) * t[1], t[3] + (y + 0.9) * t[5])),
                      expected)
                << x << ", " << y;
        }
        // A draw in between leaves the answers alone.
        DrawWindow(reader.get(), t[0], t[3], t[0] + 50 * t[1], t[3] + 50 * t[5], 25, 25);
        EXPECT_EQ(static_cast<uint32_t>(reader->GetPixelColor(t[0] + 40.5 * t[1], t[3] + 30.5 * t[5])),
                  gdal.Read(40, 30, 1, 1, 1, 1)[0]);
        // One half cell past each side.
        const std::pair<double, double> outside[] = {{-0.5, 5}, {gdal.width + 0.5, 5}, {5, -0.5}, {5, gdal.height + 0.5}};
        for (auto [x, y] : outside)
            EXPECT_EQ(reader->GetPixelColor(t[0] + x * t[1], t[3] + y * t[5]), -1) << x << ", " << y;
    }
}

// The GeoTIFF inside the GeoJP2 box made unreadable: the image still opens,
// unplaced, and the refused in-memory TIFF leaves nothing allocated (the
// leak checker of the sanitizer build reports it otherwise).
TEST_F(RasterFormats, RefusedGeoJp2BoxLeavesTheImageUnplaced) {
    std::ifstream in(Path("lossless.jp2"), std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string uuid("\xb1\x4b\xf8\xbd\x08\x3d\x4b\x43\xa5\xae\x8c\xd7\xd5\xa6\xce\x03", 16);
    const size_t box = bytes.find(uuid);
    ASSERT_NE(box, std::string::npos) << "GDAL wrote no GeoJP2 box";
    bytes.replace(box + 16, 4, std::string("XX*\0", 4));
    folder_->Write("refused-box.jp2", bytes);
    for (int i = 0; i < 3; ++i) {
        Reader reader = OpenWith(CreateEcwFormat, Path("refused-box.jp2"));
        ASSERT_TRUE(reader);
        double extent[4] = {};
        ASSERT_TRUE(reader->GetExtent(extent));
        GdalRaster gdal(Path("lossless.jp2"));
        EXPECT_EQ(std::vector<double>(extent, extent + 4),
                  (std::vector<double>{0, 0, double(gdal.width), -double(gdal.height)}));
    }
}

TEST_F(RasterFormats, GreyJpegKeepsEveryLevel) {
    Reader reader = OpenWith(CreateGeoJpegFormat, Path("grey-photo.jpg"));
    ASSERT_TRUE(reader);
    GdalRaster gdal(Path("grey-photo.jpg"));
    const double* t = gdal.transform;
    Drawn drawn = DrawWindow(reader.get(), t[0], t[3], t[0] + 200 * t[1], t[3] + 200 * t[5], 200, 200);
    std::set<uint32_t> levels(drawn.pixels.begin(), drawn.pixels.end());
    EXPECT_GT(levels.size(), 40u) << "not posterised to 16 levels";
    for (uint32_t colour : levels) EXPECT_EQ(colour & 0xFF, (colour >> 8) & 0xFF);
}

TEST_F(RasterFormats, JpegAndJpeg2000DecodeReducedWhenZoomedOut) {
    struct Case {
        double step;  // image pixels per device pixel
        int denominator;
    } cases[] = {{1, 1}, {1.9, 1}, {2, 2}, {3.9, 2}, {4, 4}, {7.9, 4}, {8, 8}, {20, 8}};
    for (const Case& c : cases) EXPECT_EQ(CGeoJpegFormat::Denominator(c.step), c.denominator) << c.step;

    CFileFormat* raw = nullptr;
    const std::u16string jp2 = FromUtf8(Path("lossless.jp2"));
    ASSERT_TRUE(CreateEcwFormat(jp2.c_str(), &raw));
    Reader reader(raw);
    auto* ecw = static_cast<CECWFormat*>(raw);
    GdalRaster gdal(Path("lossless.jp2"));
    const double* t = gdal.transform;
    struct Level {
        int devicePixels;
        int reduction;
    } levels[] = {{320, 0}, {160, 1}, {80, 2}, {40, 3}, {10, 3}};
    for (const Level& l : levels) {
        DrawWindow(raw, t[0], t[3], t[0] + 320 * t[1], t[3] + 320 * t[5], l.devicePixels, l.devicePixels);
        EXPECT_EQ(ecw->LastReduction(), l.reduction) << l.devicePixels;
    }
    // The image is a single tile: the next draw at the same level decodes
    // its window with the codec kept open, and gets the same pixels.
    Drawn first = DrawWindow(raw, t[0], t[3], t[0] + 160 * t[1], t[3] + 160 * t[5], 160, 160);
    EXPECT_FALSE(ecw->LastReusedCodec());
    Drawn second = DrawWindow(raw, t[0], t[3], t[0] + 160 * t[1], t[3] + 160 * t[5], 160, 160);
    EXPECT_TRUE(ecw->LastReusedCodec());
    EXPECT_EQ(second.pixels, first.pixels);
    Drawn shifted = DrawWindow(raw, t[0] + 40 * t[1], t[3], t[0] + 200 * t[1], t[3] + 160 * t[5], 160, 160);
    EXPECT_TRUE(ecw->LastReusedCodec());
    EXPECT_EQ(shifted.At(0, 0), first.At(40, 0));
    EXPECT_EQ(shifted.At(100, 150), first.At(140, 150));
}

TEST(RasterFiles, WhatIsNoRasterFailsCleanly) {
    testsupport::TempFolder folder;
    folder.Write("empty.tif", "");
    folder.Write("text.tif", "not a tiff at all");
    folder.Write("text.jpg", "not a jpeg");
    folder.Write("photo.ecw", std::string("\x02\x01\x00\x00\x00", 5) + std::string(100, 'x'));
    folder.Write("cut.jp2", std::string("\0\0\0\x0CjP  \r\n\x87\n", 12));
    for (auto [name, create] : std::initializer_list<std::pair<const char*, Creator>>{
             {"empty.tif", CreateTifFormat}, {"text.tif", CreateTifFormat}, {"missing.tif", CreateTifFormat},
             {"text.jpg", CreateGeoJpegFormat}, {"photo.ecw", CreateEcwFormat}, {"cut.jp2", CreateEcwFormat}}) {
        CFileFormat* reader = nullptr;
        EXPECT_FALSE(create(folder.Wide(name).c_str(), &reader)) << name;
        EXPECT_EQ(reader, nullptr) << name;
    }
    CFileFormat* reader = nullptr;
    EXPECT_FALSE(CreateEcwFormat(u"ECWP://example.com/images/photo.ecw", &reader));
    EXPECT_FALSE(CreateTifFormat(nullptr, &reader));
}

// A 2 x 1 RGBA TIFF: black at alpha 128, then red at alpha 0.
void WriteAlphaTiff(const std::string& path) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    uint8_t row[8] = {0, 0, 0, 128, 255, 0, 0, 0};
    TIFFWriteScanline(tif, row, 0, 0);
    TIFFClose(tif);
}

// A width x height RGB TIFF whose pixels carry `samples` samples of `bits`
// bits: red, green and blue of value 0x40, then unspecified extra samples
// at their largest (libtiff takes the first of them for alpha). Strips of
// one row, or tiles of tile x tile pixels when `tile` is not 0; tiles of
// more than 64 x 64 pixels hold a few bytes only, as a hostile file's do.
void WriteManySamplesTiff(const std::string& path, int samples, int bits, uint32_t tile = 0, uint32_t width = 3,
                          uint32_t height = 2) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    if (tile) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, tile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, tile);
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
    }
    std::vector<uint16_t> extra(static_cast<size_t>(samples - 3), EXTRASAMPLE_UNSPECIFIED);
    if (!extra.empty()) TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, static_cast<uint16_t>(extra.size()), extra.data());
    const size_t pixelBytes = static_cast<size_t>(samples) * bits / 8;
    const size_t rowPixels = tile ? tile : width;
    std::vector<uint8_t> row(rowPixels * pixelBytes, 0xFF);
    for (size_t x = 0; x < rowPixels; ++x) std::fill_n(row.begin() + x * pixelBytes, 3 * bits / 8, 0x40);
    if (tile > 64) {
        const uint8_t few[] = {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
        const uint32_t tiles = TIFFNumberOfTiles(tif);
        for (uint32_t t = 0; t < tiles; ++t) TIFFWriteRawTile(tif, t, const_cast<uint8_t*>(few), sizeof few);
    } else if (tile) {
        std::vector<uint8_t> block;
        for (uint32_t y = 0; y < tile; ++y) block.insert(block.end(), row.begin(), row.end());
        for (uint32_t y = 0; y < height; y += tile)
            for (uint32_t x = 0; x < width; x += tile) TIFFWriteTile(tif, block.data(), x, y, 0, 0);
    } else {
        for (uint32_t y = 0; y < height; ++y) TIFFWriteScanline(tif, row.data(), y, 0);
    }
    TIFFClose(tif);
}

// Layouts whose every draw would cost far more than the picture it makes
// are refused when the file opens, saying why; the others open and draw.
TEST(TifFormat, RefusesLayoutsItCannotDraw) {
    testsupport::TempFolder folder;
    struct Case {
        int samples;
        int bits;
        uint32_t tile;  // 0: strips
        uint32_t width, height;
        const char* refusal;  // null: opens
    } cases[] = {
        {3, 8, 0, 3, 2, nullptr},
        {6, 8, 0, 3, 2, nullptr},
        {1024, 8, 0, 3, 2, nullptr},
        {512, 16, 0, 3, 2, nullptr},
        {3, 8, 16, 3, 2, nullptr},
        {1025, 8, 0, 3, 2, "1025 samples per pixel"},
        {513, 16, 0, 3, 2, "513 samples per pixel"},
        {65535, 8, 0, 3, 2, "65535 samples per pixel"},
        // A tile bomb: one tile declared 50000 x 50000, a few bytes stored.
        {3, 8, 50000, 50000, 50000, "tiles of 50000 x 50000 pixels, more than 64 MiB each"},
        {3, 8, 4112, 3, 2, "tiles of 4112 x 4112 pixels"},
        // Rows too wide for one band.
        {3, 8, 1024, 16777232, 1, "rows of 16777232 pixels"},
    };
    for (const Case& c : cases) {
        const std::string name = "layout-" + std::to_string(c.samples) + "-" + std::to_string(c.bits) + "-" +
                                 std::to_string(c.tile) + "-" + std::to_string(c.width) + ".tif";
        SCOPED_TRACE(name);
        WriteManySamplesTiff((folder.Path() / name).string(), c.samples, c.bits, c.tile, c.width, c.height);
        ASSERT_LT(std::filesystem::file_size(folder.Path() / name), 1u << 20) << "a small file";
        CFileFormat* raw = nullptr;
        std::u16string reason;
        const bool opened = CreateFileFormat<CTifFormat>(folder.Wide(name).c_str(), &raw, &reason);
        Reader reader(opened ? raw : nullptr);
        ASSERT_EQ(opened, c.refusal == nullptr);
        if (c.refusal) {
            EXPECT_EQ(raw, nullptr);
            EXPECT_NE(ToUtf8(reason).find(c.refusal), std::string::npos) << ToUtf8(reason);
            continue;
        }
        EXPECT_TRUE(reason.empty());
        // What opens draws: the first three samples are the colour.
        Drawn drawn = DrawWindow(raw, 0, 0, 3, -2, 3, 2);
        EXPECT_TRUE(drawn.result);
        EXPECT_EQ(drawn.At(2, 1), 0x404040u);
    }
}

TEST(TifFormat, AlphaBlendsOverWhatIsDrawn) {
    testsupport::TempFolder folder;
    WriteAlphaTiff((folder.Path() / "alpha.tif").string());
    CFileFormat* raw = nullptr;
    ASSERT_TRUE(CreateTifFormat(folder.Wide("alpha.tif").c_str(), &raw));
    Reader reader(raw);
    Drawn drawn = DrawWindow(raw, 0, 0, 2, -1, 2, 1);
    EXPECT_TRUE(drawn.result);
    EXPECT_EQ(drawn.At(0, 0), 0x7F7F7Fu) << "255 + (0 - 255) * 128 / 255";
    EXPECT_EQ(drawn.At(1, 0), 0xFFFFFFu) << "alpha 0 leaves the white";
}

TEST(TifFormat, WorldFilesComeBeforeTagsAndOnlyFromTheFileName) {
    testsupport::TempFolder folder;
    std::filesystem::create_directory(folder.Path() / "maps.v2");
    WriteAlphaTiff((folder.Path() / "maps.v2" / "photo").string());
    WriteAlphaTiff((folder.Path() / "maps.v2" / "scan.TIF").string());
    // A folder's dot is no extension: "maps.v2/photo" has no world file,
    // even with "maps.tfw" beside the folder.
    folder.Write("maps.tfw", "5\n0\n0\n-5\n100\n200\n");
    // Lines end in CR LF; blank lines are skipped; the y cell's sign goes;
    // the origin is the centre of the upper-left pixel.
    folder.Write("maps.v2/SCAN.TFW", "2.0\r\n0\r\n\r\n0\r\n-2.5\r\n1000.5\r\n5000\r\n");
    struct Case {
        const char* name;
        double extent[4];  // ymax, xmin, xmax, ymin
    } cases[] = {
        {"maps.v2/photo", {0, 0, 2, -1}},
        {"maps.v2/scan.TIF", {5001.25, 999.5, 1003.5, 4998.75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFileFormat* raw = nullptr;
        ASSERT_TRUE(CreateTifFormat(folder.Wide(c.name).c_str(), &raw));
        Reader reader(raw);
        double extent[4] = {};
        ASSERT_TRUE(reader->GetExtent(extent));
        for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(extent[i], c.extent[i]) << i;
    }
}

}  // namespace

namespace {

TEST(RealRasters, DebianGeoTiffsHaveGdalsExtent) {
    struct Case {
        const char* file;
        bool opens;
        bool northUp;  // GDAL's georeferencing is a north-up one we read
    } cases[] = {
        {"r-cran-stars/L7_ETMs.tif", true, true},
        {"r-cran-terra/elev.tif", true, true},
        {"r-cran-terra/meuse.tif", true, true},
        // A rotated transformation matrix is all it has: it opens unplaced.
        {"r-cran-stars/geomatrix.tif", true, false},
        // Floating-point samples have no RGBA rendering in libtiff.
        {"r-cran-spdata/elev.tif", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::filesystem::path path = testsupport::RasterData(c.file);
        if (path.empty()) KORVEL_DATA_SKIP() << "run scripts/fetch-test-data";
        CFileFormat* raw = nullptr;
        const std::u16string wide = FromUtf8(path.string());
        ASSERT_EQ(CreateTifFormat(wide.c_str(), &raw), c.opens);
        if (!c.opens) continue;
        Reader reader(raw);
        GdalRaster gdal(path.string());
        double extent[4] = {};
        ASSERT_TRUE(reader->GetExtent(extent));
        const std::vector<double> expected =
            c.northUp ? gdal.Extent() : std::vector<double>{0, 0, double(gdal.width), -double(gdal.height)};
        EXPECT_NEAR(extent[1], expected[0], 1e-6);
        EXPECT_NEAR(extent[0], expected[1], 1e-6);
        EXPECT_NEAR(extent[2], expected[2], 1e-6);
        EXPECT_NEAR(extent[3], expected[3], 1e-6);
        // Something of it is drawn.
        Drawn drawn = DrawWindow(raw, extent[1], extent[0], extent[2], extent[3], 50, 50);
        EXPECT_TRUE(drawn.result);
    }
}

}  // namespace
