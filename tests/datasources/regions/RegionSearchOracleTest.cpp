// Region searches on real shapefiles against GDAL's SQLite dialect (with
// SpatiaLite's GEOS predicates) asking the same question of the same file.
#include "datasources/IRecset.h"
#include "datasources/SearchArgs.h"
#include "datasources/expression/CExprProcessor.h"
#include "datasources/regions/CCircleSearchRegion.h"
#include "datasources/regions/CPointInPolygonSearchRegion.h"
#include "datasources/regions/CreateShapeSearchRegion.h"
#include "datasources/shape/OpenVectorDataSource.h"
#include "datasources/support/DataSourceTestSupport.h"
#include "geometry/support/ShapeTestSupport.h"
#include "geometry/geos/GeosBridge.h"

#include <gtest/gtest.h>

#include <gdal.h>
#include <ogr_api.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace korvel {
namespace {

using namespace testsupport;

// The SQL in GdalIds uses the file's stem as its table name, so renaming one of these files also
// changes the layer that is queried: nc.shp is read as the layer nc.
const char* const kCountries = "python3-geopandas/naturalearth_lowres/naturalearth_lowres.shp";
const char* const kCities = "python3-geopandas/naturalearth_cities/naturalearth_cities.shp";
const char* const kCounties = "r-cran-sf/nc.shp";

// The feature ids GDAL selects with `where` (SQLite dialect) on the file's
// only layer.
std::set<int32_t> GdalIds(const std::string& path, const std::string& where) {
    std::set<int32_t> ids;
    GDALAllRegister();
    GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    // An unopened file yields an empty set without a failure here. SameIdsAsGdal still notices,
    // because it expects GDAL's answer to be non-empty.
    if (!ds) return ids;
    const std::string layer = std::filesystem::path(path).stem().string();
    // In the SQLite dialect, rowid is the feature id, which is the number our own search reports.
    // The layer name is quoted so that it is taken literally as an identifier.
    const std::string sql = "SELECT rowid FROM \"" + layer + "\" WHERE " + where;
    // The ST_ functions used in the conditions need the SQLite dialect; OGR's default SQL does not
    // have them.
    if (OGRLayerH result = GDALDatasetExecuteSQL(ds, sql.c_str(), nullptr, "SQLITE")) {
        while (OGRFeatureH f = OGR_L_GetNextFeature(result)) {
            // The query selects one column, so field 0 is the rowid. It is read as 64 bits and
            // narrowed to match the ids from OurIds.
            ids.insert(static_cast<int32_t>(OGR_F_GetFieldAsInteger64(f, 0)));
            OGR_F_Destroy(f);
        }
        // The result layer belongs to the dataset and has to be released before GDALClose.
        GDALDatasetReleaseResultSet(ds, result);
    } else {
        ADD_FAILURE() << "GDAL refused: " << sql;
    }
    GDALClose(ds);
    return ids;
}

// A failed open only records a test failure, with the source's own message, and the function still
// returns. Callers that need a source assert on the pointer.
ComPtr<IGeoDS> Open(const std::string& path) {
    ComPtr<IGeoDS> source;
    char16_t error[kOpenErrorCapacity] = {};
    EXPECT_EQ(CreateShapefileSource(FromUtf8(path), u"", source.put(), error), 1) << ToUtf8(error);
    return source;
}

// The checks are EXPECT, not ASSERT, because a fatal gtest assertion can only be used in a
// function returning void. Adopt takes over the reference that ShapeFromWkt hands out, so the
// shape is released when this returns and the region has to manage without the caller's reference.
ComPtr<ISearchRegion> ShapeRegion(const char* wkt) {
    IShape* raw = nullptr;
    EXPECT_EQ(ShapeFromWkt(wkt, &raw), 1) << wkt;
    auto shape = ComPtr<IShape>::Adopt(raw);
    ComPtr<ISearchRegion> region;
    EXPECT_EQ(CreateShapeSearchRegion(shape.get(), region.put()), 1);
    return region;
}

// Builds the region in two steps: the shape is buffered first, then the resulting shape becomes
// the region. The matching SQL rows call ST_Buffer with 18 segments per quarter circle, since the
// round parts of a buffer are approximated by straight edges and the count affects where the
// outline runs.
ComPtr<ISearchRegion> BufferRegion(const char* wkt, double distance) {
    IShape* raw = nullptr;
    EXPECT_EQ(ShapeFromWkt(wkt, &raw), 1) << wkt;
    auto shape = ComPtr<IShape>::Adopt(raw);
    IShape* buffer = nullptr;
    EXPECT_EQ(ShapeBuffer(shape.get(), distance, &buffer), 1);
    ComPtr<ISearchRegion> region;
    // The adopted temporary lives until the end of this full expression, so the buffer stays valid
    // throughout the factory call and is released straight after it.
    EXPECT_EQ(CreateShapeSearchRegion(ComPtr<IShape>::Adopt(buffer).get(), region.put()), 1);
    return region;
}

ComPtr<ISearchRegion> Circle(double x, double y, double r) {
    ComPtr<CCircleSearchRegion> circle(new CCircleSearchRegion);
    circle->Init({x, y}, r);
    // The returned pointer has to hold a reference of its own, because the local one is dropped on
    // return.
    return ComPtr<ISearchRegion>(circle.get());
}

ComPtr<ISearchRegion> PointIn(double x, double y) {
    ComPtr<CPointInPolygonSearchRegion> region(new CPointInPolygonSearchRegion);
    region->Init({x, y});
    return ComPtr<ISearchRegion>(region.get());
}

// Runs one search on our side and returns the ids found. Method 1 asks for records that meet the
// region and method 0 for records inside it, as the SQL paired with each in kSearches shows. A
// null expression means no attribute filter.
std::set<int32_t> OurIds(IGeoDS* source, ISearchRegion* region, int method, const char16_t* expression = nullptr) {
    SearchArgs args(region, method);
    if (expression) {
        ComPtr<IExpression> filter(new CExprProcessor);
        // The expression is compiled against this source's field description, so one naming
        // pop_est only suits a file that has that field. A compile failure is reported here and
        // gives an empty set.
        if (filter->Compile(source->GetFieldDesc(), expression) != S_OK) {
            ADD_FAILURE() << "does not compile: " << ToUtf8(expression);
            return {};
        }
        args.filter = filter;
    }
    ComPtr<IRecset> cursor;
    // A refused search and a missing cursor both look like an empty result to the caller. The
    // comparison with GDAL's ids exposes them whenever GDAL finds something.
    if (!source->SearchRegion(args, cursor.put()) || !cursor) return {};
    const std::vector<int32_t> ids = WalkIdsFromCurrent(cursor.get());
    // Going through a set makes the comparison independent of the order in which the cursor
    // returns records. It also hides an id returned twice.
    return {ids.begin(), ids.end()};
}

// One question put in two forms: region, method and expression drive our search, while where
// states the same condition for GDAL. The two are kept in step by hand, so a change to one side
// needs the same change in the other.
struct Search {
    const char* file;
    // A function rather than a finished region, because the table is initialised before the tests
    // start. The region, with its EXPECT checks, is built only when its row runs.
    std::function<ComPtr<ISearchRegion>()> region;
    int method;
    const char16_t* expression;
    std::string where;
    const char* why;
};

constexpr const char* kEurope = "POLYGON ((-11.3 35.2, -11.3 61.7, 31.9 61.7, 31.9 35.2, -11.3 35.2))";
// The hole spans x 0.7 to 30.1 and y -10.2 to 20.6. A country wholly within it neither meets the
// region nor lies inside it, although it is well within the outer box.
constexpr const char* kDonut =
    "POLYGON ((-20.5 -36.1, -20.5 38.3, 52.4 38.3, 52.4 -36.1, -20.5 -36.1),"
    " (0.7 -10.2, 30.1 -10.2, 30.1 20.6, 0.7 20.6, 0.7 -10.2))";
constexpr const char* kAcrossAfrica = "LINESTRING (-17.1 14.7, 10.3 3.2, 39.7 -6.8)";
// WKT coordinates are x then y, so longitude comes first: (2.35 48.85) is the point in Paris.
constexpr const char* kCapitals = "MULTIPOINT ((2.35 48.85), (13.4 52.52), (-77.04 38.9), (151.2 -33.87))";
constexpr const char* kTriangle = "POLYGON ((-81.3 35.1, -79.1 36.4, -77.6 34.8, -81.3 35.1))";

// Wraps the same constant that ShapeRegion parses, so both sides of a row work from identical
// coordinates.
std::string Wkt(const char* wkt) { return std::string("GeomFromText('") + wkt + "')"; }

// For circles the two methods treat the rim differently. Meeting accepts a nearest distance equal
// to the radius (<=), while being inside needs the farthest distance to be strictly less (<). With
// radius 8, a country whose nearest point is exactly 8 away is selected by method 1. A city is a
// single point, so its nearest and farthest distances are equal and ST_Distance serves for method
// 0 too. Distances are planar, in degrees. Filtered rows repeat the expression in SQL syntax, as
// with Left(name, 1) and substr(name, 1, 1).
const Search kSearches[] = {
    {kCountries, [] { return ShapeRegion(kEurope); }, 1, nullptr,
     "ST_Intersects(geometry, " + Wkt(kEurope) + ")", "countries meeting a European box"},
    {kCountries, [] { return ShapeRegion(kEurope); }, 0, nullptr, "ST_Within(geometry, " + Wkt(kEurope) + ")",
     "countries inside a European box"},
    {kCountries, [] { return ShapeRegion(kDonut); }, 1, nullptr, "ST_Intersects(geometry, " + Wkt(kDonut) + ")",
     "countries meeting a box with a hole"},
    {kCountries, [] { return ShapeRegion(kDonut); }, 0, nullptr, "ST_Within(geometry, " + Wkt(kDonut) + ")",
     "countries inside a box with a hole"},
    {kCountries, [] { return ShapeRegion(kAcrossAfrica); }, 1, nullptr,
     "ST_Intersects(geometry, " + Wkt(kAcrossAfrica) + ")", "countries a line crosses"},
    {kCountries, [] { return ShapeRegion(kCapitals); }, 1, nullptr,
     "ST_Intersects(geometry, " + Wkt(kCapitals) + ")", "countries holding any of four points"},
    {kCountries, [] { return Circle(10, 50, 8); }, 1, nullptr, "ST_Distance(geometry, MakePoint(10, 50)) <= 8",
     "countries within 8 degrees of a point"},
    {kCountries, [] { return Circle(10, 50, 15); }, 0, nullptr, "ST_MaxDistance(geometry, MakePoint(10, 50)) < 15",
     "countries wholly within 15 degrees"},
    {kCountries, [] { return PointIn(2.35, 48.85); }, 1, nullptr, "ST_Contains(geometry, MakePoint(2.35, 48.85))",
     "the country around Paris"},
    {kCountries, [] { return BufferRegion(kAcrossAfrica, 3); }, 1, nullptr,
     "ST_Intersects(geometry, ST_Buffer(" + Wkt(kAcrossAfrica) + ", 3, 18))", "countries meeting a line's buffer"},
    {kCountries, [] { return BufferRegion(kAcrossAfrica, 6); }, 0, nullptr,
     "ST_Within(geometry, ST_Buffer(" + Wkt(kAcrossAfrica) + ", 6, 18))", "countries inside a line's buffer"},
    {kCountries, [] { return ShapeRegion(kEurope); }, 1, u"pop_est > 20000000 And continent = \"Europe\"",
     "ST_Intersects(geometry, " + Wkt(kEurope) + ") AND pop_est > 20000000 AND continent = 'Europe'",
     "large European countries meeting the box"},
    {kCountries, [] { return Circle(20, 0, 30); }, 1, u"Left(name, 1) = \"C\"",
     "ST_Distance(geometry, MakePoint(20, 0)) <= 30 AND substr(name, 1, 1) = 'C'",
     "countries starting with C near central Africa"},
    {kCounties, [] { return Circle(-79, 35.5, 0.5); }, 1, nullptr,
     "ST_Distance(geometry, MakePoint(-79, 35.5)) <= 0.5", "counties meeting a circle"},
    {kCounties, [] { return Circle(-79, 35.5, 0.9); }, 0, nullptr,
     "ST_MaxDistance(geometry, MakePoint(-79, 35.5)) < 0.9", "counties inside a circle"},
    {kCounties, [] { return ShapeRegion(kTriangle); }, 1, nullptr, "ST_Intersects(geometry, " + Wkt(kTriangle) + ")",
     "counties meeting a triangle"},
    {kCounties, [] { return ShapeRegion(kTriangle); }, 0, nullptr, "ST_Within(geometry, " + Wkt(kTriangle) + ")",
     "counties inside a triangle"},
    {kCounties, [] { return ShapeRegion(kTriangle); }, 1, u"BIR74 > 3000",
     "ST_Intersects(geometry, " + Wkt(kTriangle) + ") AND BIR74 > 3000", "large counties meeting a triangle"},
    {kCities, [] { return ShapeRegion(kEurope); }, 0, nullptr, "ST_Within(geometry, " + Wkt(kEurope) + ")",
     "cities in a European box"},
    {kCities, [] { return Circle(10, 50, 12); }, 0, nullptr, "ST_Distance(geometry, MakePoint(10, 50)) < 12",
     "cities strictly within 12 degrees"},
    {kCities, [] { return BufferRegion("POINT (100 10)", 15); }, 1, nullptr,
     "ST_Intersects(geometry, ST_Buffer(MakePoint(100, 10), 15, 18))", "cities in a point's buffer"},
    {kCities, [] { return ShapeRegion(kDonut); }, 1, nullptr, "ST_Intersects(geometry, " + Wkt(kDonut) + ")",
     "cities in a box with a hole"},
};

TEST(RegionSearchOracle, SameIdsAsGdal) {
    for (const Search& s : kSearches) {
        // Setting SKIPEXPR to any value, even an empty one, leaves out the rows with an attribute
        // filter, which separates region failures from expression failures.
        if (s.expression && getenv("SKIPEXPR")) continue;
        KORVEL_REQUIRE_DATA(path, s.file);
        auto source = Open(path);
        // This ends the whole test, so the remaining rows are not tried. The EXPECT checks below
        // let the loop go on to the next row.
        ASSERT_TRUE(source) << s.why;
        auto region = s.region();
        const std::set<int32_t> ours = OurIds(source.get(), region.get(), s.method, s.expression);
        const std::set<int32_t> theirs = GdalIds(path, s.where);
        // Two empty sets would compare equal and prove nothing, so each row has to select at least
        // one record according to GDAL.
        EXPECT_FALSE(theirs.empty()) << s.why << ": the case should select something";
        EXPECT_EQ(ours, theirs) << s.why;
    }
}

// The geometries GDAL reads from the file's only layer, by feature id.
class GdalGeometries {
public:
    // Copies the geometries into memory and closes the file, so Containing can be called for many
    // points without reading it again. If the file does not open, the list stays empty and the
    // caller's check on size() catches it.
    explicit GdalGeometries(const std::string& path) {
        GDALAllRegister();
        GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        if (!ds) return;
        OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
        OGR_L_ResetReading(layer);
        while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
            // The geometry reference belongs to the feature and dies with it, hence the clone
            // before OGR_F_Destroy. Features without a geometry are skipped, so size() counts
            // geometries, not records.
            if (OGRGeometryH g = OGR_F_GetGeometryRef(f))
                geometries_.emplace_back(static_cast<int32_t>(OGR_F_GetFID(f)), OGR_G_Clone(g));
            OGR_F_Destroy(f);
        }
        GDALClose(ds);
    }
    ~GdalGeometries() {
        for (auto& [id, g] : geometries_) OGR_G_DestroyGeometry(g);
    }
    // The destructor destroys the cloned handles, so a copy holding the same handles would destroy
    // them a second time.
    GdalGeometries(const GdalGeometries&) = delete;
    GdalGeometries& operator=(const GdalGeometries&) = delete;

    size_t size() const { return geometries_.size(); }

    // The ids of the geometries that contain the point (GEOS's Contains).
    std::set<int32_t> Containing(double x, double y) const {
        OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
        OGR_G_SetPoint_2D(point, 0, x, y);
        std::set<int32_t> ids;
        // Contains is false for a point exactly on a polygon's boundary, so the comparison assumes
        // that no grid point falls on a county line.
        for (const auto& [id, g] : geometries_)
            if (OGR_G_Contains(g, point)) ids.insert(id);
        OGR_G_DestroyGeometry(point);
        return ids;
    }

private:
    // Feature id and a clone owned by this object.
    std::vector<std::pair<int32_t, OGRGeometryH>> geometries_;
};

// Every county holds the points of a grid that fall in it, and no other.
// GDAL reads the counties once and GEOS answers for every point.
TEST(RegionSearchOracle, PointInPolygonOverAGrid) {
    KORVEL_REQUIRE_DATA(path, kCounties);
    auto source = Open(path);
    const GdalGeometries counties(path);
    ASSERT_EQ(counties.size(), 100u);
    int found = 0;
    // The steps give 24 values of x and 12 of y, 288 points in all. The last ones are about x =
    // -75.69 and y = 36.43.
    for (double x = -84.2; x < -75.5; x += 0.37) {
        for (double y = 33.9; y < 36.6; y += 0.23) {
            auto region = PointIn(x, y);
            const std::set<int32_t> ours = OurIds(source.get(), region.get(), 1);
            EXPECT_EQ(ours, counties.Containing(x, y)) << x << ", " << y;
            found += static_cast<int>(ours.size());
        }
    }
    // Guards against a run in which both sides agree only because they find nothing. Points
    // outside the counties add 0 to the sum.
    EXPECT_GT(found, 100);
}

// Each country, as a search region, finds itself both ways: it meets
// itself and lies within itself (South Africa's hole included).
TEST(RegionSearchOracle, CountriesFindThemselves) {
    KORVEL_REQUIRE_DATA(path, kCountries);
    auto source = Open(path);
    ASSERT_TRUE(source);
    const auto records = ReadShapefile(path);
    ASSERT_EQ(records.size(), 177u);
    // The position in records doubles as the feature id, so ReadShapefile has to return the
    // records in file order, counting from 0.
    for (size_t id = 0; id < records.size(); ++id) {
        ComPtr<ISearchRegion> region;
        ASSERT_EQ(CreateShapeSearchRegion(records[id].get(), region.put()), 1);
        // Only the record's own id is required. Others may be found as well, such as neighbours
        // sharing a border when the method is 1.
        for (int method : {0, 1})
            EXPECT_EQ(OurIds(source.get(), region.get(), method).count(static_cast<int32_t>(id)), 1u)
                << "record " << id << (method ? " meeting" : " inside") << " itself";
    }
}

}  // namespace
}  // namespace korvel
