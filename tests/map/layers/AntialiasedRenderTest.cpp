// Maps drawn antialiased: the coverage of a real polygon layer against
// GDAL's rasteriser of the same layer and against Mapnik's picture of it,
// and a Map drawn at an offset into an antialiased picture, which must land
// there and stay in its rectangle.
#include "../object/MapTestSupport.h"

#include "drawing/agg/CAggDC.h"
#include "drawing/image/MapImage.h"
#include "map/IGeometryObject.h"

#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_api.h>

#include "../../support/TempFolder.h"
#include "support/TestData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace korvel::test {
namespace {

std::string DataPath(const char* relative) {
    const char* root = std::getenv("KORVEL_TEST_DATA");
    return std::string(root ? root : "") + "/" + relative;
}

const char* kNc = "r-cran-sf/nc.shp";

// GDAL's rasteriser burns a pixel whose centre lies in a polygon: burned
// at `factor` times the resolution and averaged back, the share of each
// pixel that the layer covers, to 1 / factor^2.
std::vector<double> GdalCoverage(const std::string& path, double left, double top, double right, double bottom,
                                 int width, int height, int factor) {
    GDALAllRegister();
    std::vector<double> coverage;
    GDALDatasetH source = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (!source) return coverage;
    const int w = width * factor, h = height * factor;
    const std::string te[4] = {std::to_string(left), std::to_string(bottom), std::to_string(right),
                               std::to_string(top)};
    const std::string ts[2] = {std::to_string(w), std::to_string(h)};
    const char* argv[] = {"-of", "MEM", "-burn", "1", "-init", "0", "-ot", "Byte",
                          "-te", te[0].c_str(), te[1].c_str(), te[2].c_str(), te[3].c_str(),
                          "-ts", ts[0].c_str(), ts[1].c_str(), nullptr};
    GDALRasterizeOptions* options = GDALRasterizeOptionsNew(const_cast<char**>(argv), nullptr);
    int failed = 0;
    GDALDatasetH raster = GDALRasterize("", nullptr, source, options, &failed);
    GDALRasterizeOptionsFree(options);
    GDALClose(source);
    if (!raster) return coverage;
    std::vector<uint8_t> burned(static_cast<size_t>(w) * h);
    const CPLErr read = GDALRasterIO(GDALGetRasterBand(raster, 1), GF_Read, 0, 0, w, h, burned.data(), w, h,
                                     GDT_Byte, 0, 0);
    GDALClose(raster);
    if (read != CE_None) return coverage;
    coverage.assign(static_cast<size_t>(width) * height, 0.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            coverage[static_cast<size_t>(y / factor) * width + x / factor] += burned[static_cast<size_t>(y) * w + x];
    for (double& c : coverage) c /= factor * factor;
    return coverage;
}

// Mapnik (antialiased, AGG) fills the layer black on white over the extent
// and writes the raw RGBA pixels.
const char* kMapnikScript = R"(
import mapnik, sys
shp, out, w, h = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
m = mapnik.Map(w, h)
m.background = mapnik.Color('white')
style = mapnik.Style()
rule = mapnik.Rule()
symbolizer = mapnik.PolygonSymbolizer()
symbolizer.fill = mapnik.Color('black')
rule.symbols.append(symbolizer)
style.rules.append(rule)
m.append_style('s', style)
layer = mapnik.Layer('l')
layer.datasource = mapnik.Shapefile(file=shp)
layer.styles.append('s')
m.layers.append(layer)
m.zoom_to_box(mapnik.Box2d(*[float(v) for v in sys.argv[5:9]]))
image = mapnik.Image(w, h)
mapnik.render(m, image)
open(out, 'wb').write(image.tostring())
)";

class AntialiasedMap : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(DataPath(kNc))) KORVEL_DATA_SKIP() << "no test data; run scripts/fetch-test-data";
    }

    // A Map of the counties (or of the layer at `file`), all in one colour,
    // antialiased.
    ComPtr<ICMap> CountyMap(int width, int height, COLORREF fill, COLORREF line, int lineStyle,
                            const std::string& file = DataPath(kNc)) {
        ComPtr<ICMap> map = NewMap();
        map->put_Width(width);
        map->put_Height(height);
        map->put_BackColor(0xFFFFFF);
        map->put_SmoothingMode(static_cast<eSmoothingMode>(1));
        BStr path = BStrOf(FromUtf8(file));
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

    // The counties (or the layer at `file`, over `view` when it is given)
    // filled black and drawn antialiased, as the share of each pixel they
    // cover, beside the exact share (GDAL at 8 x 8 samples a pixel) and the
    // map rectangle the picture spans.
    struct Pictures {
        std::vector<double> ours;
        std::vector<double> exact;
        DRect box;
    };
    Pictures DrawCounties(int width, int height, const std::string& file = DataPath(kNc), const DRect* view = nullptr) {
        Pictures pictures;
        ComPtr<ICMap> map = CountyMap(width, height, 0x000000, 0x000000, 0, file);
        if (view) {
            EXPECT_EQ(map->putref_Extent(NewRectangle(view->xmin, view->ymax, view->xmax, view->ymin).get()), S_OK);
        }
        pictures.ours = DrawCoverage(map.get(), width, height);
        // The antialiased picture spans the view exactly.
        pictures.box = Extent(map.get());
        const DRect& b = pictures.box;
        pictures.exact = GdalCoverage(file, b.xmin, b.ymax, b.xmax, b.ymin, width, height, 8);
        return pictures;
    }

    // Mapnik's picture of the layer at `file` over `box`, as the share of
    // each pixel it covers; empty when Mapnik could not draw it.
    static std::vector<double> MapnikCoverage(const std::string& file, const DRect& box, int width, int height) {
        testsupport::TempFolder folder;
        folder.Write("render_mapnik.py", kMapnikScript);
        char numbers[160];
        std::snprintf(numbers, sizeof numbers, "%d %d %.12g %.12g %.12g %.12g", width, height, box.xmin, box.ymin,
                      box.xmax, box.ymax);
        const std::string raw = (folder.Path() / "mapnik.raw").string();
        const std::string command = "/usr/bin/python3 \"" + (folder.Path() / "render_mapnik.py").string() + "\" \"" +
                                    file + "\" \"" + raw + "\" " + numbers;
        std::vector<double> coverage;
        if (std::system(command.c_str()) != 0) return coverage;
        std::ifstream in(raw, std::ios::binary);
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        if (!in.read(reinterpret_cast<char*>(rgba.data()), static_cast<std::streamsize>(rgba.size()))) return coverage;
        coverage.resize(static_cast<size_t>(width) * height);
        for (size_t i = 0; i < coverage.size(); ++i) coverage[i] = 1.0 - rgba[4 * i] / 255.0;
        return coverage;
    }

    static bool HaveMapnik() { return std::system("/usr/bin/python3 -c 'import mapnik' >/dev/null 2>&1") == 0; }

    // The summed difference of two coverages.
    static double EdgeError(const std::vector<double>& a, const std::vector<double>& b) {
        double sum = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) sum += std::fabs(a[i] - b[i]);
        return sum;
    }

    // The Map drawn antialiased onto a host bitmap, as the share of each
    // pixel that the black fill covers.
    static std::vector<double> DrawCoverage(ICMap* map, int width, int height) {
        HostBitmap bitmap(width, height);
        std::vector<double> coverage;
        if (!bitmap.Valid() || map->DrawMapHdc(bitmap.Handle(), 0, 0, VARIANT_TRUE) != S_OK) return coverage;
        coverage.resize(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                coverage[static_cast<size_t>(y) * width + x] = 1.0 - ((bitmap.At(x, y) >> 16) & 0xFF) / 255.0;
        return coverage;
    }

};

TEST_F(AntialiasedMap, CoverageOfCountiesAgreesWithGdalRasterize) {
    constexpr int kWidth = 600, kHeight = 260;
    const Pictures pictures = DrawCounties(kWidth, kHeight);
    const std::vector<double>& coverage = pictures.ours;
    const std::vector<double>& burned = pictures.exact;
    ASSERT_FALSE(coverage.empty());
    ASSERT_EQ(burned.size(), coverage.size());

    // An edge pixel in either picture: partial in either, or beside its
    // opposite in the exact coverage (an edge on a pixel border).
    auto exact = [&](int x, int y) {
        x = std::clamp(x, 0, kWidth - 1);
        y = std::clamp(y, 0, kHeight - 1);
        return burned[static_cast<size_t>(y) * kWidth + x];
    };
    auto partial = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return false;
        const double c = coverage[static_cast<size_t>(y) * kWidth + x];
        const double e = exact(x, y);
        return (c > 0.02 && c < 0.98) || (e > 0 && e < 1) || std::fabs(e - exact(x + 1, y)) > 0.5 ||
               std::fabs(e - exact(x, y + 1)) > 0.5;
    };
    double ours = 0, theirs = 0;
    int edges = 0, disagreeing = 0;
    // Counted in our picture alone, as the areas' allowance.
    int ourEdges = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const size_t i = static_cast<size_t>(y) * kWidth + x;
            ours += coverage[i];
            theirs += burned[i];
            ourEdges += coverage[i] > 0.02 && coverage[i] < 0.98;
            if (partial(x, y)) {
                ++edges;
                continue;
            }
            bool nearEdge = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) nearEdge = nearEdge || partial(x + dx, y + dy);
            // Away from the edges both say the same: inside or outside.
            if (!nearEdge && (coverage[i] >= 0.5) != (burned[i] >= 0.5)) ++disagreeing;
        }
    ASSERT_GT(theirs, 20000) << "the counties fill much of the picture";
    EXPECT_GT(ourEdges, 1000) << "the counties' edges are antialiased";
    EXPECT_EQ(disagreeing, 0);
    // Neighbouring counties share their edges, and two half-covered pixels
    // blend to three quarters, not to one: the areas agree within a
    // fraction of the edge pixels.
    EXPECT_NEAR(ours, theirs, 0.15 * ourEdges);
}

// Against the exact coverage of each pixel, the antialiased counties are
// measured beside Mapnik's over the same extent: the summed error may be no
// larger. Drawn from device points truncated to whole pixels, every edge
// moved by up to a pixel and the error came to 1677 against Mapnik's 756;
// from the exact positions it is 747.
TEST_F(AntialiasedMap, EdgeErrorOfCountiesBesideMapniks) {
    if (!HaveMapnik()) GTEST_SKIP() << "python3-mapnik missing";
    constexpr int kWidth = 600, kHeight = 260;
    const Pictures pictures = DrawCounties(kWidth, kHeight);
    const std::vector<double>& coverage = pictures.ours;
    const std::vector<double>& exact = pictures.exact;
    ASSERT_FALSE(coverage.empty());
    ASSERT_EQ(exact.size(), coverage.size());
    const std::vector<double> mapnikCoverage = MapnikCoverage(DataPath(kNc), pictures.box, kWidth, kHeight);
    ASSERT_EQ(mapnikCoverage.size(), coverage.size());

    double area = 0;
    for (double e : exact) area += e;
    ASSERT_GT(area, 20000) << "the counties fill much of the picture";
    const double ours = EdgeError(coverage, exact);
    const double mapnik = EdgeError(mapnikCoverage, exact);
    EXPECT_LE(ours, mapnik) << "summed edge error against the exact coverage";
    RecordProperty("ours", std::to_string(ours));
    RecordProperty("mapnik", std::to_string(mapnik));
}

// A detailed coast: New York City's boroughs, whose shores have piers,
// marshes and islands a few feet across (about 76,000 vertices), over the
// whole city (some 190 feet a pixel, many vertices to each) and zoomed on
// Jamaica Bay. Kept to one point a pixel, an edge that wiggles inside a
// pixel was drawn as one straight step, and the error came to about 440
// against Mapnik's 127 over the city (400 against 156 on the bay); every
// point that shapes the outline kept, 127 and 156.
TEST_F(AntialiasedMap, EdgeErrorOfADetailedCoastBesideMapniks) {
    if (!HaveMapnik()) GTEST_SKIP() << "python3-mapnik missing";
    const std::string zip = DataPath("python3-geopandas/nybb_16a.zip");
    if (!std::filesystem::exists(zip)) KORVEL_DATA_SKIP() << "no nybb_16a.zip; run scripts/fetch-test-data";
    testsupport::TempFolder folder;
    const std::string boroughs = (folder.Path() / "nybb.shp").string();
    {
        GDALAllRegister();
        GDALDatasetH source = GDALOpenEx(("/vsizip/" + zip + "/nybb.shp").c_str(), GDAL_OF_VECTOR, nullptr, nullptr,
                                         nullptr);
        ASSERT_NE(source, nullptr);
        const char* argv[] = {"-f", "ESRI Shapefile", nullptr};
        GDALVectorTranslateOptions* options = GDALVectorTranslateOptionsNew(const_cast<char**>(argv), nullptr);
        GDALDatasetH copy = GDALVectorTranslate(boroughs.c_str(), nullptr, 1, &source, options, nullptr);
        GDALVectorTranslateOptionsFree(options);
        GDALClose(source);
        ASSERT_NE(copy, nullptr);
        GDALClose(copy);
    }
    constexpr int kWidth = 800, kHeight = 600;
    const DRect jamaicaBay(1015000, 185000, 1055000, 155000);
    for (const DRect* view : {static_cast<const DRect*>(nullptr), &jamaicaBay}) {
        const char* name = view ? "Jamaica Bay" : "the city";
        const Pictures pictures = DrawCounties(kWidth, kHeight, boroughs, view);
        ASSERT_FALSE(pictures.ours.empty()) << name;
        ASSERT_EQ(pictures.exact.size(), pictures.ours.size()) << name;
        const std::vector<double> mapnikCoverage = MapnikCoverage(boroughs, pictures.box, kWidth, kHeight);
        ASSERT_EQ(mapnikCoverage.size(), pictures.ours.size()) << name;
        double area = 0;
        for (double e : pictures.exact) area += e;
        ASSERT_GT(area, 0.1 * kWidth * kHeight) << name << ": land fills much of the picture";
        const double ours = EdgeError(pictures.ours, pictures.exact);
        const double mapnik = EdgeError(mapnikCoverage, pictures.exact);
        EXPECT_LE(ours, mapnik) << name << ": summed edge error against the exact coverage";
        RecordProperty(view ? "ours_zoomed" : "ours", std::to_string(ours));
        RecordProperty(view ? "mapnik_zoomed" : "mapnik", std::to_string(mapnik));
    }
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

// Shapes written by GDAL from well-known text into a new shapefile.
std::string WriteShapefile(const testsupport::TempFolder& folder, const char* name, OGRwkbGeometryType kind,
                           const std::vector<std::string>& wkts) {
    GDALAllRegister();
    const std::string path = (folder.Path() / (std::string(name) + ".shp")).string();
    GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
    GDALDatasetH data = driver ? GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr) : nullptr;
    if (!data) return "";
    OGRLayerH layer = GDALDatasetCreateLayer(data, name, nullptr, kind, nullptr);
    for (const std::string& wkt : wkts) {
        OGRGeometryH geometry = nullptr;
        char* text = const_cast<char*>(wkt.c_str());
        OGR_G_CreateFromWkt(&text, nullptr, &geometry);
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetGeometryDirectly(feature, geometry);
        const OGRErr created = OGR_L_CreateFeature(layer, feature);
        EXPECT_EQ(created, OGRERR_NONE);
        OGR_F_Destroy(feature);
    }
    GDALClose(data);
    return path;
}

// The same fixture for layers the tests make themselves.
class PlacedMap : public AntialiasedMap {
protected:
    void SetUp() override {}
};

// The coverage-weighted mean pixel position.
struct Centroid {
    double x = 0, y = 0;
};
Centroid CentroidOf(const std::vector<double>& coverage, int width) {
    Centroid c;
    double sum = 0;
    for (size_t i = 0; i < coverage.size(); ++i) {
        const double px = static_cast<double>(i % width) + 0.5;
        const double py = static_cast<double>(i / width) + 0.5;
        c.x += coverage[i] * px;
        c.y += coverage[i] * py;
        sum += coverage[i];
    }
    if (sum > 0) {
        c.x /= sum;
        c.y /= sum;
    }
    return c;
}

// A disc of radius 0.3 about (10, 20), a 720-gon, at 100 pixels a unit
// (radius 30 px) on views whose edges fall on whole pixels from the world
// origin or not, and on a device of an odd size: the antialiased picture
// lies where the view puts it, to a fraction of a pixel, and its edges are
// as close to the exact coverage as Mapnik's. Placed by the offsets
// truncated to whole pixels, the odd view moved the disc by (+0.37, -0.51)
// px and its edge error was some 50 times Mapnik's.
TEST_F(PlacedMap, DiscLiesExactlyWhereTheViewPutsIt) {
    testsupport::TempFolder folder;
    std::string wkt = "POLYGON((";
    for (int i = 0; i <= 720; ++i) {
        const double a = 2 * M_PI * (i % 720) / 720;
        char vertex[64];
        std::snprintf(vertex, sizeof vertex, "%s%.15g %.15g", i ? "," : "", 10 + 0.3 * std::cos(a),
                      20 + 0.3 * std::sin(a));
        wkt += vertex;
    }
    wkt += "))";
    const std::string disc = WriteShapefile(folder, "disc", wkbPolygon, {wkt});
    ASSERT_FALSE(disc.empty());
    const bool mapnik = HaveMapnik();
    struct View {
        const char* name;
        int size;
        DRect box;
    };
    const View views[] = {
        {"lined up", 200, DRect(9, 21, 11, 19)},
        {"odd offset", 200, DRect(9.0037, 21.0051, 11.0037, 19.0051)},
        {"odd size", 193, DRect(9, 21, 11, 19)},
        {"odd offset and size", 193, DRect(9.0037, 21.0051, 11.0037, 19.0051)},
    };
    for (const View& v : views) {
        const Pictures pictures = DrawCounties(v.size, v.size, disc, &v.box);
        ASSERT_EQ(pictures.ours.size(), pictures.exact.size()) << v.name;
        ASSERT_FALSE(pictures.ours.empty()) << v.name;
        const DRect& b = pictures.box;
        ASSERT_NEAR(b.xmin, v.box.xmin, 1e-12) << v.name << ": the view is the box put";
        ASSERT_NEAR(b.ymax, v.box.ymax, 1e-12) << v.name;
        const Centroid ours = CentroidOf(pictures.ours, v.size);
        const Centroid exact = CentroidOf(pictures.exact, v.size);
        EXPECT_NEAR(ours.x, exact.x, 1.0 / 64) << v.name;
        EXPECT_NEAR(ours.y, exact.y, 1.0 / 64) << v.name;
        // Where the world puts the centre, in pixels from the top left.
        const double scale = v.size / 2.0;
        EXPECT_NEAR(exact.x, (10 - v.box.xmin) * scale, 1.0 / 64) << v.name;
        EXPECT_NEAR(exact.y, (v.box.ymax - 20) * scale, 1.0 / 64) << v.name;
        if (!mapnik) continue;
        const std::vector<double> theirs = MapnikCoverage(disc, b, v.size, v.size);
        ASSERT_EQ(theirs.size(), pictures.ours.size()) << v.name;
        const double ourError = EdgeError(pictures.ours, pictures.exact);
        const double mapnikError = EdgeError(theirs, pictures.exact);
        EXPECT_LE(ourError, 1.1 * mapnikError) << v.name << ": summed edge error against the exact coverage";
        RecordProperty(std::string(v.name) + " ours", std::to_string(ourError));
        RecordProperty(std::string(v.name) + " mapnik", std::to_string(mapnikError));
    }
}

// A layer of one point has a full extent of no width or height; the view
// the host puts around it stays as put, and the point's marker is drawn
// where that view places it, on either surface.
TEST_F(PlacedMap, OnePointLayerKeepsTheViewPutAroundIt) {
    testsupport::TempFolder folder;
    const std::string point = WriteShapefile(folder, "point", wkbPoint, {"POINT (10 20)"});
    ASSERT_FALSE(point.empty());
    for (int smoothing : {0, 1}) {
        ComPtr<ICMap> map = CountyMap(200, 200, 0x000000, 0x000000, 1, point);
        map->put_SmoothingMode(static_cast<eSmoothingMode>(smoothing));
        const DRect box(9.25, 21, 11.25, 19);
        ASSERT_EQ(map->putref_Extent(NewRectangle(box.xmin, box.ymax, box.xmax, box.ymin).get()), S_OK);
        const DRect read = Extent(map.get());
        EXPECT_NEAR(read.xmin, box.xmin, 1e-12) << smoothing;
        EXPECT_NEAR(read.xmax, box.xmax, 1e-12) << smoothing;
        EXPECT_NEAR(read.ymax, box.ymax, 1e-12) << smoothing;
        EXPECT_NEAR(read.ymin, box.ymin, 1e-12) << smoothing;
        // 100 pixels a unit: the point lies 75 pixels from the left and 100
        // from the top.
        HostBitmap bitmap(200, 200);
        ASSERT_TRUE(bitmap.Valid());
        ASSERT_EQ(map->DrawMapHdc(bitmap.Handle(), 0, 0, VARIANT_TRUE), S_OK);
        std::vector<double> marked(200 * 200);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) marked[static_cast<size_t>(y) * 200 + x] = bitmap.At(x, y) != 0xFFFFFF;
        ASSERT_GT(std::count(marked.begin(), marked.end(), 1.0), 4) << smoothing << ": a marker is drawn";
        const Centroid c = CentroidOf(marked, 200);
        EXPECT_NEAR(c.x, 75.5, 1.0) << smoothing;
        EXPECT_NEAR(c.y, 100.5, 1.0) << smoothing;
    }
}

}  // namespace
}  // namespace korvel::test
