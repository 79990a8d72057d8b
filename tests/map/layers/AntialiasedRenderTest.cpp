// Maps drawn antialiased: the coverage of a real polygon layer against
// GDAL's rasteriser of the same layer, and a Map drawn at an offset into
// an antialiased picture, which must land there and stay in its rectangle.
#include "../object/MapTestSupport.h"

#include "drawing/agg/CAggDC.h"
#include "drawing/image/MapImage.h"
#include "map/IGeometryObject.h"

#include <gdal.h>
#include <gdal_utils.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace korvel::test {
namespace {

std::string DataPath(const char* relative) {
    const char* root = std::getenv("KORVEL_TEST_DATA");
    return std::string(root ? root : "") + "/" + relative;
}

const char* kNc = "r-cran-sf/nc.shp";

class AntialiasedMap : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(DataPath(kNc))) GTEST_SKIP() << "no test data; run scripts/fetch-test-data";
    }

    // A Map of the counties, all in one colour, antialiased.
    ComPtr<ICMap> CountyMap(int width, int height, COLORREF fill, COLORREF line, int lineStyle) {
        ComPtr<ICMap> map = NewMap();
        map->put_Width(width);
        map->put_Height(height);
        map->put_BackColor(0xFFFFFF);
        map->put_SmoothingMode(static_cast<eSmoothingMode>(1));
        BStr path = BStrOf(FromUtf8(DataPath(kNc)));
        VARIANT source;
        VariantInit(&source);
        source.vt = VT_BSTR;
        source.bstrVal = path.get();
        VARIANT_BOOL added = VARIANT_FALSE;
        EXPECT_EQ(map->AddLayerEx(source, VARIANT_TRUE, &added), S_OK);
        EXPECT_TRUE(added);
        ComPtr<ICLayer> layer;
        map->get_Layer(I4(0), layer.put());
        ComPtr<ISymbol> symbol;
        layer->get_Symbol(symbol.put());
        symbol->put_FillColor(fill);
        symbol->put_LineColor(line);
        symbol->put_LineStyle(static_cast<eLineStyle>(lineStyle));
        return map;
    }

    static DRect MapPointAt(ICMap* map, int x, int y) {
        ComPtr<IPoint> p;
        EXPECT_EQ(map->ToMapPoint(x, y, p.put()), S_OK);
        DRect r;
        p->get_X(&r.xmin);
        p->get_Y(&r.ymax);
        return r;
    }
};

TEST_F(AntialiasedMap, CoverageOfCountiesAgreesWithGdalRasterize) {
    constexpr int kWidth = 600, kHeight = 260;
    ComPtr<ICMap> map = CountyMap(kWidth, kHeight, 0x000000, 0x000000, 0);
    HostBitmap bitmap(kWidth, kHeight);
    ASSERT_TRUE(bitmap.Valid());
    ASSERT_EQ(map->DrawMapHdc(bitmap.Handle(), 0, 0, VARIANT_TRUE), S_OK);

    // Device points are pixel centres: the map point of device (0, 0) is
    // the centre of the first pixel.
    const DRect origin = MapPointAt(map.get(), 0, 0);
    const DRect far = MapPointAt(map.get(), kWidth, kHeight);
    const double sx = (far.xmin - origin.xmin) / kWidth;
    const double sy = (origin.ymax - far.ymax) / kHeight;
    const double left = origin.xmin - sx / 2, top = origin.ymax + sy / 2;

    GDALAllRegister();
    GDALDatasetH source = GDALOpenEx(DataPath(kNc).c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    ASSERT_NE(source, nullptr);
    const std::string te[4] = {std::to_string(left), std::to_string(top - kHeight * sy),
                               std::to_string(left + kWidth * sx), std::to_string(top)};
    const std::string ts[2] = {std::to_string(kWidth), std::to_string(kHeight)};
    const char* argv[] = {"-of", "MEM", "-burn", "1", "-init", "0", "-ot", "Byte",
                          "-te", te[0].c_str(), te[1].c_str(), te[2].c_str(), te[3].c_str(),
                          "-ts", ts[0].c_str(), ts[1].c_str(), nullptr};
    GDALRasterizeOptions* options = GDALRasterizeOptionsNew(const_cast<char**>(argv), nullptr);
    int failed = 0;
    GDALDatasetH raster = GDALRasterize("", nullptr, source, options, &failed);
    GDALRasterizeOptionsFree(options);
    ASSERT_NE(raster, nullptr);
    std::vector<uint8_t> burned(static_cast<size_t>(kWidth) * kHeight);
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(raster, 1), GF_Read, 0, 0, kWidth, kHeight, burned.data(), kWidth,
                           kHeight, GDT_Byte, 0, 0),
              CE_None);
    GDALClose(raster);
    GDALClose(source);

    std::vector<double> coverage(burned.size());
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            coverage[static_cast<size_t>(y) * kWidth + x] = 1.0 - ((bitmap.At(x, y) >> 16) & 0xFF) / 255.0;
    auto partial = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return false;
        const double c = coverage[static_cast<size_t>(y) * kWidth + x];
        return c > 0.02 && c < 0.98;
    };
    double ours = 0;
    int theirs = 0, edges = 0, disagreeing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const size_t i = static_cast<size_t>(y) * kWidth + x;
            ours += coverage[i];
            theirs += burned[i];
            if (partial(x, y)) {
                ++edges;
                continue;
            }
            bool nearEdge = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) nearEdge = nearEdge || partial(x + dx, y + dy);
            // Away from the edges both say the same: inside or outside.
            if (!nearEdge && (coverage[i] >= 0.5) != (burned[i] != 0)) ++disagreeing;
        }
    ASSERT_GT(theirs, 20000) << "the counties fill much of the picture";
    EXPECT_GT(edges, 1000) << "the counties' edges are antialiased";
    EXPECT_EQ(disagreeing, 0);
    // Vertices are rounded to whole device points: the areas agree within
    // a fraction of the edge pixels.
    EXPECT_NEAR(ours, theirs, 0.15 * edges);
}

TEST_F(AntialiasedMap, MapDrawnAtAnOffsetLandsThereAndIsClipped) {
    // Zoomed into the middle of the state, so the counties reach beyond
    // the placed Map's rectangle on every side.
    ComPtr<ICMap> inner = CountyMap(200, 120, 0x0000FF, 0x000000, 1);
    ASSERT_EQ(inner->putref_Extent(NewRectangle(-80.5, 36.2, -78.5, 35.0).get()), S_OK);
    IGeometryObject* object = nullptr;
    ASSERT_EQ(inner->QueryInterface(IID_IGeometryObject, reinterpret_cast<void**>(&object)), S_OK);
    ComPtr<IGeometryObject> placed = ComPtr<IGeometryObject>::Adopt(object);

    MapImage target(32);
    ASSERT_TRUE(target.Create(400, 300));
    CAggDC surface;
    surface.AttachImage(&target);
    placed->Draw(&surface, 150, 100);
    const auto pixel = [&](int x, int y) {
        const uint8_t* p = target.GetPixels().RowFromTop(y) + x * 4;
        return RGB(p[2], p[1], p[0]);
    };
    int red = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            const bool inside = x >= 150 && x < 350 && y >= 100 && y < 220;
            if (!inside) {
                ASSERT_EQ(pixel(x, y), 0xFFFFFFu) << "outside the placed Map at " << x << "," << y;
            } else {
                red += pixel(x, y) == 0x0000FFu;
            }
        }
    EXPECT_GT(red, 200 * 120 / 2) << "the counties fill the placed Map";
}

}  // namespace
}  // namespace korvel::test
