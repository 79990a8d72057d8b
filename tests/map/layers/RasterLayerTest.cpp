// Raster layers in a Map: GeoTIFFs under vector layers, the Layer object
// over a raster, files that are no raster, and a format module.
#include "../hostile/HostileFixtures.h"
#include "../object/MapTestSupport.h"

#include "map/ILayer.h"
#include "support/TempFolder.h"
#include "support/TestData.h"

#include <dlfcn.h>

#include <korvel/rasterformat.h>

#include <tiffio.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace korvel::test {
namespace {

const char* kCountries = "python3-geopandas/naturalearth_lowres/naturalearth_lowres.shp";

std::string DataFile(const char* relative) {
    const char* root = std::getenv("KORVEL_TEST_DATA");
    return std::string(root ? root : "") + "/" + relative;
}

class RasterLayers : public ::testing::Test {
protected:
    bool Add(const std::u16string& path) { return AddLayerByPath(map.get(), path); }
    ComPtr<ICLayer> LayerAt(int32_t index) {
        ComPtr<ICLayer> layer;
        EXPECT_EQ(map->get_Layer(I4(index), layer.put()), S_OK);
        return layer;
    }
    int32_t Count() {
        int32_t count = 0;
        map->get_LayerCount(&count);
        return count;
    }
    POINT Pixel(double x, double y) {
        VARIANT px, py;
        VariantInit(&px);
        VariantInit(&py);
        EXPECT_EQ(map->FromMapPoint(NewPoint(x, y).get(), &px, &py), S_OK);
        return POINT{px.lVal, py.lVal};
    }
    std::u16string FileError() {
        BSTR text = nullptr;
        map->get_FileError(&text);
        std::u16string result(text ? text : u"", SysStringLen(text));
        SysFreeString(text);
        return result;
    }

    testsupport::TempFolder folder;
    ComPtr<ICMap> map = NewMap();
};

// The countries burnt into a GeoTIFF of half-degree cells: land red, sea
// blue.
bool MakeLandRaster(const testsupport::TempFolder& folder) {
    const std::string command = "gdal_rasterize -q -ot Byte -te -180 -90 180 90 -ts 720 360 -init 0 -init 0 -init 255 "
                                "-burn 255 -burn 0 -burn 0 -a_nodata none '" +
                                DataFile(kCountries) + "' '" + (folder.Path() / "land.tif").string() +
                                "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

TEST_F(RasterLayers, GeoTiffUnderCountriesMatchesTheirBorders) {
    if (!std::filesystem::exists(DataFile(kCountries))) KORVEL_DATA_SKIP() << "run scripts/fetch-test-data";
    if (!MakeLandRaster(folder)) GTEST_SKIP() << "gdal_rasterize is not installed";
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        map = NewMap();
        map->put_Width(720);
        map->put_Height(360);
        map->put_BackColor(0xFFFFFF);
        map->put_SmoothingMode(static_cast<eSmoothingMode>(mode));
        ASSERT_TRUE(Add(folder.Wide("land.tif")));
        ASSERT_TRUE(Add(FromUtf8(DataFile(kCountries))));
        ComPtr<ISymbol> outline;
        LayerAt(0)->get_Symbol(outline.put());
        outline->put_FillStyle(static_cast<eFillStyle>(0));
        outline->put_LineColor(0x000000);
        HostBitmap bitmap(720, 360);
        ASSERT_EQ(map->DrawMapHdc(bitmap.Handle(), 0, 0, VARIANT_TRUE), S_OK);

        const POINT chad = Pixel(18.0, 15.0);
        const POINT pacific = Pixel(-130.0, -40.0);
        EXPECT_EQ(bitmap.At(chad.x, chad.y), 0xFF0000u);
        EXPECT_EQ(bitmap.At(pacific.x, pacific.y), 0x0000FFu);
        // Along the rows through the tropics, every change between land and
        // sea in the raster has a border drawn within two pixels of it.
        int changes = 0;
        int bordered = 0;
        for (double latitude : {-20.0, 0.5, 10.5, 30.5}) {
            const int y = Pixel(0, latitude).y;
            uint32_t previous = 0;
            for (int x = 0; x < 720; ++x) {
                const uint32_t here = bitmap.At(x, y);
                if (here != 0xFF0000u && here != 0x0000FFu) continue;
                if (previous && here != previous) {
                    ++changes;
                    bool border = false;
                    for (int dx = -3; dx <= 2 && !border; ++dx)
                        for (int dy = -2; dy <= 2 && !border; ++dy) {
                            const int px = x + dx;
                            const int py = y + dy;
                            if (px < 0 || px >= 720 || py < 0 || py >= 360) continue;
                            const uint32_t c = bitmap.At(px, py);
                            border = c != 0xFF0000u && c != 0x0000FFu;
                        }
                    bordered += border;
                }
                previous = here;
            }
        }
        EXPECT_GT(changes, 20);
        EXPECT_GE(bordered, changes * 9 / 10);
    }
}

// A width x height TIFF of one colour (0xRRGGBB), placed by a world file
// with its upper-left corner at (x, y) and cells of 1.
void WritePlacedTiff(const testsupport::TempFolder& folder, const std::string& name, uint32_t width, uint32_t height,
                     uint32_t rgb, double x, double y) {
    const std::string path = (folder.Path() / (name + ".tif")).string();
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    std::vector<uint8_t> row;
    for (uint32_t i = 0; i < width; ++i)
        row.insert(row.end(), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
    for (uint32_t r = 0; r < height; ++r) TIFFWriteScanline(tif, row.data(), r, 0);
    TIFFClose(tif);
    // World files place the centre of the upper-left pixel.
    folder.Write(name + ".tfw", "1\n0\n0\n-1\n" + std::to_string(x + 0.5) + "\n" + std::to_string(y - 0.5) + "\n");
}

// A raster and polygons that share edges, drawn at views whose sides lie a
// fraction of a pixel past whole pixels: the raster ends where the
// polygons begin, with no background between them and without reaching
// under them. At one pixel a unit the edges fall between pixels on both
// surfaces; at other scales the aliased surface truncates them within
// their pixel, and the raster follows, where coordinates are negative too.
TEST_F(RasterLayers, RasterAndVectorsShareTheirEdges) {
    struct Case {
        double x, y;            // the lower left corner of the 100 x 100 layout
        double offset;          // of the view's left and bottom sides
        double pixelsPerUnit;
        bool antialiased;       // also drawn antialiased
    } cases[] = {
        {0, 0, 0, 1, true},
        {0, 0, 0.3, 1, true},
        {0, 0, 0.7, 1, true},
        {0, 0, 0.3, 1.37, false},
        {1000, 2000, 0.55, 0.83, false},
        {-100, -100, 0.3, 1.37, false},
        {-50, -50, 0.45, 1.37, false},
        {-30, -70, 0.2, 0.91, false},
    };
    constexpr uint32_t kBlack = 0x000000, kRed = 0xFF0000, kBack = 0xFFFFFF;
    int index = 0;
    for (const Case& c : cases) {
        // Black raster over x 0-50, y 50-100 of the layout; red polygons
        // over x 50-100 and over x 0-50, y 0-50.
        const std::string name = "layout" + std::to_string(index++);
        WritePlacedTiff(folder, name, 50, 50, 0x000000, c.x, c.y + 100);
        WritePolygonShapefile(folder.Path() / (name + ".shp"),
                              {FixtureRing{{c.x + 50, c.x + 50, c.x + 100, c.x + 100, c.x + 50},
                                           {c.y, c.y + 100, c.y + 100, c.y, c.y}},
                               Square(c.x, c.y, 50)});
        for (int mode : {0, 1}) {
            if (mode == 1 && !c.antialiased) continue;
            SCOPED_TRACE(name + (mode ? ", antialiased" : ", aliased"));
            map = NewMap();
            map->put_Width(120);
            map->put_Height(120);
            map->put_BackColor(static_cast<int32_t>(kBack));
            map->put_SmoothingMode(static_cast<eSmoothingMode>(mode));
            ASSERT_TRUE(Add(folder.Wide(name + ".tif")));
            ASSERT_TRUE(Add(folder.Wide(name + ".shp")));
            ComPtr<ISymbol> fill;
            LayerAt(0)->get_Symbol(fill.put());
            fill->put_FillStyle(mcSolidFill);
            fill->put_FillColor(0x0000FF);
            fill->put_LineStyle(mcInvisibleLine);
            const double side = 120 / c.pixelsPerUnit;
            const double left = c.x - 10 / c.pixelsPerUnit + c.offset;
            const double bottom = c.y - 10 / c.pixelsPerUnit + c.offset;
            ASSERT_EQ(map->putref_Extent(NewRectangle(left, bottom + side, left + side, bottom).get()), S_OK);
            // Where the scaler puts the shared edges x = 50 and y = 50;
            // antialiased, exactly, within the pixel edge.x - 1 (edge.y - 1)
            // that both cover in part, so the checks step over it.
            const bool exact = mode == 1;
            const double ex = (c.x + 50 - left) * c.pixelsPerUnit, ey = (bottom + side - c.y - 50) * c.pixelsPerUnit;
            const POINT edge = exact ? POINT{static_cast<LONG>(std::ceil(ex)), static_cast<LONG>(std::ceil(ey))}
                                     : Pixel(c.x + 50, c.y + 50);
            const int insideX = exact && ex != std::floor(ex) ? 2 : 1;
            const int insideY = exact && ey != std::floor(ey) ? 2 : 1;
            ASSERT_GT(edge.x, 20);
            ASSERT_GT(edge.y, 20);
            for (bool vectors : {true, false}) {
                LayerAt(0)->put_Visible(vectors ? VARIANT_TRUE : VARIANT_FALSE);
                HostBitmap bitmap(120, 120);
                ASSERT_EQ(map->DrawMapHdc(bitmap.Handle(), 0, 0, VARIANT_TRUE), S_OK);
                for (int k = 15; k < 40; k += 6) {
                    const int row = edge.y - k;     // through the raster and the right polygon
                    const int column = edge.x - k;  // through the raster and the lower polygon
                    EXPECT_EQ(bitmap.At(edge.x - insideX, row), kBlack) << "the raster's last column, row " << row;
                    EXPECT_EQ(bitmap.At(column, edge.y - insideY), kBlack) << "the raster's last row, column " << column;
                    EXPECT_EQ(bitmap.At(edge.x, row), vectors ? kRed : kBack) << "past the raster, row " << row;
                    EXPECT_EQ(bitmap.At(column, edge.y), vectors ? kRed : kBack) << "past the raster, column " << column;
                }
            }
        }
    }
}

TEST_F(RasterLayers, LayerOverARasterRefusesVectorMembers) {
    if (!std::filesystem::exists(DataFile(kCountries))) KORVEL_DATA_SKIP() << "run scripts/fetch-test-data";
    if (!MakeLandRaster(folder)) GTEST_SKIP() << "gdal_rasterize is not installed";
    ASSERT_TRUE(Add(folder.Wide("land.tif")));
    ComPtr<ICLayer> layer = LayerAt(0);
    eLayerType type{};
    layer->get_LayerType(&type);
    EXPECT_EQ(static_cast<int>(type), 3);
    int32_t sourceType = 0;
    layer->get_DataSourceType(&sourceType);
    EXPECT_EQ(sourceType, 6);
    ComPtr<IRectangle> extent;
    ASSERT_EQ(layer->get_Extent(extent.put()), S_OK);
    const DRect e = ReadRect(extent.get());
    EXPECT_DOUBLE_EQ(e.xmin, -180);
    EXPECT_DOUBLE_EQ(e.ymax, 90);
    EXPECT_DOUBLE_EQ(e.xmax, 180);
    EXPECT_DOUBLE_EQ(e.ymin, -90);
    int32_t colour = 0;
    ASSERT_EQ(layer->get_GetPixelValue(18.0, 15.0, &colour), S_OK);
    EXPECT_EQ(colour, 0x0000FF) << "red as a COLORREF";
    ASSERT_EQ(layer->get_GetPixelValue(-180.1, 0, &colour), S_OK);
    EXPECT_EQ(colour, -1);

    BStr expression{std::u16string_view(u"NAME = 'x'")};
    ComPtr<IRecordset> found;
    EXPECT_EQ(layer->SearchExpression(expression.get(), found.put()), E_INVALIDARG);
    ComPtr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK);
    BSTR description = nullptr;
    info->GetDescription(&description);
    EXPECT_EQ(std::u16string(description, SysStringLen(description)),
              u"This property or method can't be used with raster layers.");
    SysFreeString(description);
}

TEST_F(RasterLayers, FilesThatAreNoRasterAreNotAdded) {
    folder.Write("photo.ecw", std::string("\x02\x01\x00", 3) + std::string(64, 'e'));
    folder.Write("scan.tif", "not a tiff");
    for (const std::u16string& path :
         {folder.Wide("photo.ecw"), folder.Wide("scan.tif"), folder.Wide("missing.jp2"),
          std::u16string(u"ecwp://example.com/images/photo.ecw"), folder.Wide("notes.abc")}) {
        SCOPED_TRACE(ToUtf8(path));
        EXPECT_FALSE(Add(path));
        EXPECT_EQ(Count(), 0);
        EXPECT_FALSE(FileError().empty()) << "the vector opener says why";
    }
}

// A TIFF libtiff reads, whose 65535 samples per pixel the reader would
// decode at every draw to show three of them: refused when it is added,
// and FileError says why.
TEST_F(RasterLayers, UndrawableSampleLayoutIsRefusedWithAReason) {
    const std::string path = (folder.Path() / "bands.tif").string();
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    const uint16_t samples = 65535;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    std::vector<uint16_t> extra(samples - 3, EXTRASAMPLE_UNSPECIFIED);
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, static_cast<uint16_t>(extra.size()), extra.data());
    std::vector<uint8_t> row(size_t{2} * samples, 0x40);
    for (uint32_t y = 0; y < 2; ++y) TIFFWriteScanline(tif, row.data(), y, 0);
    TIFFClose(tif);

    EXPECT_FALSE(Add(FromUtf8(path)));
    EXPECT_EQ(Count(), 0);
    EXPECT_NE(ToUtf8(FileError()).find("65535 samples per pixel"), std::string::npos);
}

TEST_F(RasterLayers, FormatModuleOpensItsExtension) {
    folder.Write("sample.XYZ", "XYZ and whatever follows");
    folder.Write("other.xyz", "not ours");
    EXPECT_FALSE(Add(folder.Wide("other.xyz"))) << "the module answers false";
    ASSERT_TRUE(Add(folder.Wide("sample.XYZ")));
    void* module = dlopen(KORVEL_RASTER_MODULE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr) << "the library loaded the module";
    auto lastRequest = reinterpret_cast<const RasterDrawRequest* (*)()>(dlsym(module, "DemoLastRequest"));
    auto draws = reinterpret_cast<int (*)()>(dlsym(module, "DemoDraws"));
    auto closes = reinterpret_cast<int (*)()>(dlsym(module, "DemoCloses"));
    ASSERT_TRUE(lastRequest && draws && closes);

    ComPtr<ICLayer> layer = LayerAt(0);
    ComPtr<IRectangle> extent;
    ASSERT_EQ(layer->get_Extent(extent.put()), S_OK);
    const DRect e = ReadRect(extent.get());
    EXPECT_EQ(e, DRect(10, 50, 30, 20));
    int32_t colour = 0;
    layer->get_GetPixelValue(12, 34, &colour);
    EXPECT_EQ(colour, 12034);

    map->put_Width(200);
    map->put_Height(100);
    map->put_BackColor(0x123456);
    const int before = draws();
    HostBitmap bitmap(200, 100);
    ASSERT_EQ(map->DrawMapHdc(bitmap.Handle(), 0, 0, VARIANT_TRUE), S_OK);
    EXPECT_EQ(draws(), before + 1);
    const RasterDrawRequest& request = *lastRequest();
    EXPECT_NE(request.hdc, nullptr);
    EXPECT_EQ(request.left, 0);
    EXPECT_EQ(request.top, 0);
    EXPECT_EQ(request.right, 200);
    EXPECT_EQ(request.bottom, 100);
    EXPECT_EQ(request.transparent, 1);
    EXPECT_EQ(request.backColor, 0x123456u);
    // The whole view, not cut to the raster's extent, placed where the
    // scaler puts the device's corners: within a pixel of the view.
    const DRect view = Extent(map.get());
    const double pixel = (view.xmax - view.xmin) / 200;
    EXPECT_NEAR(request.xmin, view.xmin, pixel);
    EXPECT_NEAR(request.ymax, view.ymax, pixel);
    EXPECT_NEAR(request.xmax, view.xmax, pixel);
    EXPECT_NEAR(request.ymin, view.ymin, pixel);
    // Antialiased (the default), the window is the view, as vectors are
    // placed exactly there; aliased, each pixel is sampled where its
    // vectors are decided, the right end of a column and the top of a row.
    for (int mode : {1, 0}) {
        map->put_SmoothingMode(static_cast<eSmoothingMode>(mode));
        ASSERT_EQ(map->DrawMapHdc(bitmap.Handle(), 0, 0, VARIANT_TRUE), S_OK);
        const RasterDrawRequest& drawn = *lastRequest();
        const double shift = mode ? 0 : pixel / 2;
        for (auto [px, py, x, y] : {std::tuple{0, 0, drawn.xmin, drawn.ymax}, {200, 100, drawn.xmax, drawn.ymin}}) {
            ComPtr<IPoint> corner;
            ASSERT_EQ(map->ToMapPoint(px, py, corner.put()), S_OK);
            double cx = 0, cy = 0;
            corner->get_X(&cx);
            corner->get_Y(&cy);
            if (mode) {
                cx = px ? view.xmax : view.xmin;
                cy = py ? view.ymin : view.ymax;
            }
            EXPECT_NEAR(x, cx + shift, pixel * 1e-5) << mode;
            EXPECT_NEAR(y, cy + shift, pixel * 1e-5) << mode;
        }
    }

    const int closed = closes();
    map->RemoveAllLayers();
    layer = ComPtr<ICLayer>();
    EXPECT_EQ(closes(), closed + 1) << "the reader is closed once";
    dlclose(module);
}

}  // namespace
}  // namespace korvel::test
