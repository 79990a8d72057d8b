// Systems on datums other than WGS 84 reach WGS 84 where PROJ takes them
// (what cs2cs EPSG:n EPSG:4326 does), whether they are set by code or read
// from the ESRI-dialect projection files GDAL writes, which carry no datum
// shift of their own. Points where PROJ would use a grid are left out: no
// Helmert shift can follow a grid.
#include <gtest/gtest.h>

#include <proj.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CoordSysTestSupport.h"

namespace korvel {
namespace {

struct DatumCase {
    int code;
    CPointFloat64 lonLat;  // WGS 84, inside the system's area of use
    const char* datum;
};

const std::vector<DatumCase> kCases = {
    // Europe
    {27700, {-1.5, 52.5}, "OSGB36"},
    {29902, {-7.5, 53.2}, "TM65, Irish Grid"},
    {29903, {-8.0, 53.5}, "TM75, Irish Grid"},
    {31467, {9.2, 50.1}, "DHDN, Gauss-Kruger zone 3"},
    {31468, {12.0, 49.0}, "DHDN, Gauss-Kruger zone 4"},
    {28992, {5.4, 52.1}, "Amersfoort, RD New"},
    {21781, {7.5, 46.9}, "CH1903, LV03"},
    {2056, {8.2, 47.1}, "CH1903+, LV95"},
    {31370, {4.4, 50.8}, "BD72, Belgian Lambert 72"},
    {5514, {15.5, 49.8}, "S-JTSK, Krovak"},
    {2100, {23.7, 38.0}, "GGRS87, Greek Grid"},
    {3844, {26.1, 44.4}, "Pulkovo 1942(58), Stereo 70"},
    {23700, {19.0, 47.5}, "HD72, EOV"},
    {2393, {25.0, 62.0}, "KKJ, Finland zone 3"},
    {20790, {-9.1, 38.7}, "Lisbon, Portuguese grid"},
    {3003, {12.5, 41.9}, "Monte Mario, Italy zone 1"},
    {2180, {19.0, 52.0}, "ETRF2000-PL, CS92"},
    {25832, {9.0, 51.0}, "ETRS89, UTM 32N"},
    {3035, {10.0, 52.0}, "ETRS89, LAEA Europe"},
    {2062, {-3.7, 40.4}, "Madrid 1870, Spain"},
    {31287, {14.0, 47.5}, "MGI, Austria Lambert"},
    {3912, {14.5, 46.05}, "MGI 1901, Slovene National Grid"},
    {3346, {24.0, 55.0}, "LKS94, Lithuania TM"},
    {2169, {6.1, 49.6}, "Luxembourg 1930, Gauss"},
    // Africa
    {22234, {21.0, -30.0}, "Cape, UTM 34S"},
    {21036, {36.8, -1.3}, "Arc 1960, UTM 36S"},
    {26332, {7.5, 9.0}, "Minna, UTM 32N"},
    {26191, {-7.6, 33.6}, "Merchich, Nord Maroc"},
    {2136, {-0.2, 5.6}, "Accra, Ghana National Grid"},
    {21037, {39.7, -4.0}, "Arc 1960, UTM 37S"},
    {2053, {29.0, -26.0}, "Hartebeesthoek94, Lo29"},
    {22235, {27.0, -26.0}, "Cape, UTM 35S"},
    // Asia and the Pacific
    {24047, {100.5, 13.7}, "Indian 1975, UTM 47N"},
    {3414, {103.8, 1.35}, "SVY21, Singapore TM"},
    {2326, {114.17, 22.3}, "Hong Kong 1980 Grid"},
    {29873, {115.0, 5.0}, "Timbalai 1948, RSO Borneo"},
    {2039, {35.2, 31.8}, "Israel 1993, Israeli TM"},
    {3405, {105.8, 21.0}, "VN-2000, UTM 48N"},
    {3826, {121.5, 25.0}, "TWD97, TM2 zone 121"},
    {3857, {10.0, 50.0}, "Web Mercator"},
    {28355, {145.0, -37.8}, "GDA94, MGA 55"},
    {2193, {174.8, -41.3}, "NZGD2000, NZTM"},
    // The Americas
    {26917, {-81.0, 35.0}, "NAD83, UTM 17N"},
    {2227, {-121.9, 37.3}, "NAD83, California zone 3, US feet"},
    {29193, {-45.0, -23.0}, "SAD69, UTM 23S"},
    {31983, {-46.6, -23.5}, "SIRGAS 2000, UTM 23S"},
    {22523, {-45.0, -22.0}, "Corrego Alegre 1970-72, UTM 23S"},
    {22185, {-60.0, -34.6}, "POSGAR 94, Argentina 5"},
    {3116, {-74.1, 4.6}, "MAGNA-SIRGAS, Colombia Bogota zone"},
    {2276, {-97.0, 32.8}, "NAD83, Texas North Central, US feet"},
};

// Datums PROJ shifts by country, choosing per point the most accurate
// transformation whose area holds it: one shift for the whole system (the
// one PROJ applies at the centre of its area) stays within the accuracy of
// the system-wide transformations, 10 m.
const std::vector<DatumCase> kRegionalCases = {
    {23031, {2.5, 41.8}, "ED50, UTM 31N, in Spain"},
    {23032, {8.5, 45.0}, "ED50, UTM 32N, in Italy"},
    {23030, {-3.7, 40.4}, "ED50, UTM 30N, in Spain"},
    {23033, {15.0, 50.0}, "ED50, UTM 33N, in Germany"},
    {20136, {32.5, 15.6}, "Adindan, UTM 36N, in Sudan"},
    {22391, {10.2, 36.8}, "Carthage, Nord Tunisie"},
    {22332, {10.2, 36.8}, "Carthage, UTM 32N"},
};

// Metres between two longitude/latitude points a few metres apart.
double Metres(const CPointFloat64& a, const CPointFloat64& b) {
    const double dx = (a.x - b.x) * 111320.0 * std::cos(a.y * M_PI / 180.0);
    const double dy = (a.y - b.y) * 110574.0;
    return std::hypot(dx, dy);
}

// PROJ's own transformation from EPSG:code to WGS 84 (or another code), as
// cs2cs makes it, in longitude/latitude and easting/northing order.
class ProjReference {
public:
    explicit ProjReference(int code, int target = 4326) : ctx_(proj_context_create()) {
        proj_log_level(ctx_, PJ_LOG_NONE);
        PJ* raw = proj_create_crs_to_crs(ctx_, ("EPSG:" + std::to_string(code)).c_str(),
                                         ("EPSG:" + std::to_string(target)).c_str(), nullptr);
        if (raw) {
            op_ = proj_normalize_for_visualization(ctx_, raw);
            proj_destroy(raw);
        }
    }
    ~ProjReference() {
        if (op_) proj_destroy(op_);
        proj_context_destroy(ctx_);
    }
    explicit operator bool() const { return op_ != nullptr; }

    // The system in the ESRI dialect, as PROJ writes it for GDAL's
    // gdalsrsinfo -o wkt_esri and the ".prj" files of its shapefiles.
    std::string EsriWkt(int code) const {
        PJ* crs = proj_create(ctx_, ("EPSG:" + std::to_string(code)).c_str());
        if (!crs) return {};
        const char* text = proj_as_wkt(ctx_, crs, PJ_WKT1_ESRI, nullptr);
        std::string wkt = text ? text : "";
        proj_destroy(crs);
        return wkt;
    }

    // The system's coordinates of a WGS 84 point, and the WGS 84 point PROJ
    // gives back for them; false when the way back needs a grid.
    bool Prepare(const CPointFloat64& lonLat, CPointFloat64* projected, CPointFloat64* back, std::string* how) {
        PJ_COORD c = proj_coord(lonLat.x, lonLat.y, 0, 0);
        c = proj_trans(op_, PJ_INV, c);
        *projected = {c.xy.x, c.xy.y};
        c = proj_trans(op_, PJ_FWD, c);
        *back = {c.lp.lam, c.lp.phi};
        PJ* used = proj_trans_get_last_used_operation(op_);
        if (!used) return true;
        *how = proj_get_name(used) ? proj_get_name(used) : "";
        const bool grid = proj_coordoperation_get_grid_used_count(ctx_, used) > 0;
        proj_destroy(used);
        return !grid;
    }

    // The point transformed; false when PROJ took a grid or no datum shift
    // at all (a ballpark), where no Helmert shift is the reference.
    bool Transform(CPointFloat64 p, PJ_DIRECTION direction, CPointFloat64* out, std::string* how) {
        PJ_COORD c = proj_trans(op_, direction, proj_coord(p.x, p.y, 0, 0));
        *out = {c.xy.x, c.xy.y};
        PJ* used = proj_trans_get_last_used_operation(op_);
        if (!used) return false;
        *how = proj_get_name(used) ? proj_get_name(used) : "";
        const bool grid = proj_coordoperation_get_grid_used_count(ctx_, used) > 0;
        const bool ballpark = proj_coordoperation_has_ballpark_transformation(ctx_, used) != 0;
        proj_destroy(used);
        return !grid && !ballpark && std::isfinite(out->x) && std::isfinite(out->y);
    }

private:
    PJ_CONTEXT* ctx_;
    PJ* op_ = nullptr;
};

ComPtr<ICoordSys> FromPrjFile(const std::filesystem::path& prj) {
    ICoordSys* raw = nullptr;
    if (!CreateCoordSysFromFile(FromUtf8(prj.string()).c_str(), &raw)) return nullptr;
    return ComPtr<ICoordSys>::Adopt(raw);
}

// GDAL's own programs take about a second each to start on a busy machine:
// every this many cases also goes through them.
constexpr size_t kThroughGdalEvery = 8;

// Compares every case set by code, read from PROJ's ESRI text and from a
// ".prj" holding it, and, for a sample where gdal-bin is installed, read
// from the ESRI text of gdalsrsinfo and from the ".prj" ogr2ogr writes;
// answers how many cases PROJ transforms without a grid.
int ExpectCasesAgree(const std::vector<DatumCase>& cases, double tolerance) {
    const bool haveGdal = testsupport::HaveTool("gdalsrsinfo") && testsupport::HaveTool("ogr2ogr");
    auto wgs84 = testsupport::CoordSysFromCode(4326);
    EXPECT_TRUE(wgs84);
    if (!wgs84) return 0;
    testsupport::TempFolder folder;
    folder.Write("point.geojson",
                 "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{},"
                 "\"geometry\":{\"type\":\"Point\",\"coordinates\":[0,0]}}]}");
    int compared = 0;
    for (size_t at = 0; at < cases.size(); ++at) {
        const DatumCase& c = cases[at];
        SCOPED_TRACE("EPSG:" + std::to_string(c.code) + " " + c.datum);
        ProjReference proj(c.code);
        EXPECT_TRUE(proj);
        if (!proj) continue;
        CPointFloat64 projected, expected;
        std::string how;
        if (!proj.Prepare(c.lonLat, &projected, &expected, &how)) continue;
        ++compared;

        std::vector<std::pair<std::string, ComPtr<ICoordSys>>> systems;
        systems.emplace_back("by code", testsupport::CoordSysFromCode(c.code));
        const std::string esri = proj.EsriWkt(c.code);
        EXPECT_FALSE(esri.empty());
        systems.emplace_back("PROJ's ESRI text", testsupport::CoordSysFromWkt(esri));
        const std::string prj = "p" + std::to_string(c.code) + ".prj";
        folder.Write(prj, esri);
        systems.emplace_back("a .prj of PROJ's ESRI text", FromPrjFile(folder.Path() / prj));
        if (haveGdal && at % kThroughGdalEvery == 0) {
            const std::string gdalEsri = testsupport::RunTool("gdalsrsinfo -o wkt_esri EPSG:" + std::to_string(c.code));
            systems.emplace_back("gdalsrsinfo -o wkt_esri", testsupport::CoordSysFromWkt(gdalEsri));
            const std::string name = "s" + std::to_string(c.code);
            std::system(("ogr2ogr -s_srs EPSG:4326 -t_srs EPSG:" + std::to_string(c.code) + " '" +
                         (folder.Path() / (name + ".shp")).string() + "' '" +
                         (folder.Path() / "point.geojson").string() + "' >/dev/null 2>&1")
                            .c_str());
            systems.emplace_back("ogr2ogr .prj", FromPrjFile(folder.Path() / (name + ".prj")));
        }
        for (const auto& [from, system] : systems) {
            SCOPED_TRACE(from + "; PROJ used " + how);
            EXPECT_TRUE(system);
            if (!system) continue;
            CPointFloat64 p = projected;
            EXPECT_TRUE(wgs84->TransformPoint(system.get(), &p));
            EXPECT_LT(Metres(p, expected), tolerance)
                << "ours " << p.x << " " << p.y << ", PROJ " << expected.x << " " << expected.y << "\n"
                << testsupport::DefinitionOf(system.get());
        }
    }
    return compared;
}

TEST(DatumShift, AgreesWithProjByCodeAndByEsriProjectionFiles) {
    EXPECT_GE(ExpectCasesAgree(kCases, 1.0), 40) << "too few codes PROJ takes without a grid";
}

TEST(DatumShift, RegionalTransformationsStayWithinTheirAccuracy) {
    EXPECT_EQ(ExpectCasesAgree(kRegionalCases, 10.0), static_cast<int>(kRegionalCases.size()));
}

// A WKT that carries its own shift keeps it, and a datum name shared with
// another figure takes no shift from the tables.
TEST(DatumShift, OwnShiftWinsAndTheEllipsoidMustMatch) {
    const std::string withShift =
        "GEOGCS[\"OSGB 1936\",DATUM[\"OSGB_1936\",SPHEROID[\"Airy 1830\",6377563.396,299.3249646],"
        "TOWGS84[1,2,3,0,0,0,0]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]";
    auto own = testsupport::CoordSysFromWkt(withShift);
    ASSERT_TRUE(own);
    EXPECT_EQ(testsupport::DefinitionTokens(testsupport::DefinitionOf(own.get()))["+towgs84"], "1,2,3,0,0,0,0");

    const std::string esri =
        "GEOGCS[\"GCS_OSGB_1936\",DATUM[\"D_OSGB_1936\",SPHEROID[\"Airy_1830\",6377563.396,299.3249646]],"
        "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
    auto byName = testsupport::CoordSysFromWkt(esri);
    ASSERT_TRUE(byName);
    EXPECT_EQ(testsupport::DefinitionTokens(testsupport::DefinitionOf(byName.get()))["+towgs84"],
              testsupport::DefinitionTokens(testsupport::DefinitionOfCode(4277))["+towgs84"]);

    std::string otherFigure = esri;
    otherFigure.replace(otherFigure.find("6377563.396"), 11, "6378388.000");
    auto mismatched = testsupport::CoordSysFromWkt(otherFigure);
    ASSERT_TRUE(mismatched);
    EXPECT_EQ(testsupport::DefinitionTokens(testsupport::DefinitionOf(mismatched.get())).count("+towgs84"), 0u);
}

// Web Mercator set by its codes is the spherical Mercator of the 3785 row,
// keeping the code it was set by.
TEST(DatumShift, WebMercatorCodes) {
    auto wgs84 = testsupport::CoordSysFromCode(4326);
    for (int code : {3857, 102100, 3785}) {
        SCOPED_TRACE(code);
        auto system = testsupport::CoordSysFromCode(code);
        ASSERT_TRUE(system);
        EXPECT_EQ(system->GetCode(), code);
        EXPECT_TRUE(system->IsProjected());
        CPointFloat64 p{10, 50};
        ASSERT_TRUE(system->TransformPoint(wgs84.get(), &p));
        EXPECT_NEAR(p.x, 1113194.908, 1e-3);
        EXPECT_NEAR(p.y, 6446275.841, 1e-3);
    }
}

// Web Mercator reached by any route is the spherical Mercator of its codes,
// the same point cs2cs EPSG:4326 EPSG:3857 gives: by code, by the WKT1 GDAL
// writes (Mercator_1SP on the WGS 84 ellipsoid) with or without its
// authority, by the dataset's method name, by an ESRI projection file, and
// by the PROJ definition GDAL carries along. World Mercator, written the
// same way but for its name and code, stays on the ellipsoid.
constexpr const char* kGdalWebMercator =
    "PROJCS[\"WGS 84 / Pseudo-Mercator\",\n"
    "    GEOGCS[\"WGS 84\",\n"
    "        DATUM[\"WGS_1984\",\n"
    "            SPHEROID[\"WGS 84\",6378137,298.257223563,\n"
    "                AUTHORITY[\"EPSG\",\"7030\"]],\n"
    "            AUTHORITY[\"EPSG\",\"6326\"]],\n"
    "        PRIMEM[\"Greenwich\",0,\n"
    "            AUTHORITY[\"EPSG\",\"8901\"]],\n"
    "        UNIT[\"degree\",0.0174532925199433,\n"
    "            AUTHORITY[\"EPSG\",\"9122\"]],\n"
    "        AUTHORITY[\"EPSG\",\"4326\"]],\n"
    "    PROJECTION[\"Mercator_1SP\"],\n"
    "    PARAMETER[\"central_meridian\",0],\n"
    "    PARAMETER[\"scale_factor\",1],\n"
    "    PARAMETER[\"false_easting\",0],\n"
    "    PARAMETER[\"false_northing\",0],\n"
    "    UNIT[\"metre\",1,\n"
    "        AUTHORITY[\"EPSG\",\"9001\"]],\n"
    "    AXIS[\"Easting\",EAST],\n"
    "    AXIS[\"Northing\",NORTH],\n"
    "    EXTENSION[\"PROJ4\",\"+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m "
    "+nadgrids=@null +wktext +no_defs\"],\n"
    "    AUTHORITY[\"EPSG\",\"3857\"]]";

// A plain Mercator on the WGS 84 ellipsoid named `name`, with `extra` nodes.
std::string EllipsoidalMercator(const std::string& name, const std::string& projection, const std::string& extra) {
    return "PROJCS[\"" + name +
           "\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
           "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"" +
           projection +
           "\"],PARAMETER[\"central_meridian\",0],PARAMETER[\"scale_factor\",1],PARAMETER[\"false_easting\",0],"
           "PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]" +
           extra + "]";
}

TEST(DatumShift, WebMercatorByEveryRoute) {
    if (!testsupport::HaveTool("cs2cs")) GTEST_SKIP() << "cs2cs (proj-bin) missing";
    const std::vector<CPointFloat64> lonLat = {{10, 50}, {-74, 41}, {139.7, 35.7}, {-58.4, -34.6}, {0, 0}, {179, 84}};
    // cs2cs takes EPSG:4326 in its own axis order, latitude first.
    auto reference = [&](const char* target) {
        std::ostringstream input;
        input.precision(17);
        for (const CPointFloat64& p : lonLat) input << p.y << ' ' << p.x << '\n';
        std::istringstream output(testsupport::RunTool(std::string("cs2cs -f %.6f EPSG:4326 ") + target, input.str()));
        std::vector<CPointFloat64> points;
        double x = 0, y = 0, z = 0;
        while (output >> x >> y >> z) points.push_back({x, y});
        return points;
    };
    const std::vector<CPointFloat64> spherical = reference("EPSG:3857");
    const std::vector<CPointFloat64> ellipsoidal = reference("EPSG:3395");
    ASSERT_EQ(spherical.size(), lonLat.size());
    ASSERT_EQ(ellipsoidal.size(), lonLat.size());
    ASSERT_GT(std::fabs(spherical[1].y - ellipsoidal[1].y), 19000.0) << "the two must differ at latitude 41";

    auto withoutAuthorities = [](std::string wkt) {
        for (size_t at; (at = wkt.find("AUTHORITY[")) != std::string::npos;) {
            const size_t comma = wkt.rfind(',', at);
            wkt.erase(comma, wkt.find(']', at) + 1 - comma);
        }
        return wkt;
    };
    auto withoutExtension = [](std::string wkt) {
        const size_t at = wkt.find(",\n    EXTENSION");
        wkt.erase(at, wkt.find("\"]", at) + 2 - at);
        return wkt;
    };
    const std::string noAuthority = withoutAuthorities(kGdalWebMercator);
    ASSERT_EQ(noAuthority.find("AUTHORITY"), std::string::npos) << noAuthority;
    ASSERT_NE(noAuthority.find("EXTENSION"), std::string::npos);

    testsupport::TempFolder folder;
    folder.Write("web.prj",
                 "PROJCS[\"WGS_1984_Web_Mercator_Auxiliary_Sphere\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\","
                 "SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],"
                 "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Mercator_Auxiliary_Sphere\"],"
                 "PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",0.0],"
                 "PARAMETER[\"Standard_Parallel_1\",0.0],PARAMETER[\"Auxiliary_Sphere_Type\",0.0],UNIT[\"Meter\",1.0]]");
    auto fromFile = [&] {
        ComPtr<ICoordSys> system = testsupport::NewCoordSys();
        const std::u16string path = FromUtf8((folder.Path() / "web.prj").string());
        return system && system->LoadFromFile(path.c_str()) ? system : nullptr;
    };

    struct Route {
        const char* why;
        ComPtr<ICoordSys> system;
        int code;
        const std::vector<CPointFloat64>* expected;
    } routes[] = {
        {"code 3857", testsupport::CoordSysFromCode(3857), 3857, &spherical},
        {"ESRI code 102100", testsupport::CoordSysFromCode(102100), 102100, &spherical},
        {"WKT1 as GDAL writes it", testsupport::CoordSysFromWkt(kGdalWebMercator), 3857, &spherical},
        {"the same without authorities", testsupport::CoordSysFromWkt(noAuthority), 0, &spherical},
        {"without authorities or PROJ definition, by its name",
         testsupport::CoordSysFromWkt(withoutExtension(noAuthority)), 0, &spherical},
        {"an ESRI projection file", fromFile(), 0, &spherical},
        {"the dataset's method name",
         testsupport::CoordSysFromWkt(EllipsoidalMercator("unnamed", "Popular_Visualisation_Pseudo_Mercator", "")), 0,
         &spherical},
        {"a PROJ definition on a sphere (+a = +b)",
         testsupport::CoordSysFromWkt(EllipsoidalMercator(
             "unnamed", "Mercator_1SP",
             ",EXTENSION[\"PROJ4\",\"+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m "
             "+no_defs\"]")),
         0, &spherical},
        {"a PROJ definition without a datum (+nadgrids=@null)",
         testsupport::CoordSysFromWkt(EllipsoidalMercator(
             "unnamed", "Mercator_1SP",
             ",EXTENSION[\"PROJ4\",\"+proj=merc +a=6378137 +lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m +nadgrids=@null "
             "+wktext +no_defs\"]")),
         0, &spherical},
        {"World Mercator stays on the ellipsoid",
         testsupport::CoordSysFromWkt(EllipsoidalMercator("WGS 84 / World Mercator", "Mercator_1SP",
                                                          ",AUTHORITY[\"EPSG\",\"3395\"]")),
         3395, &ellipsoidal},
        {"an ellipsoidal PROJ definition stays on the ellipsoid",
         testsupport::CoordSysFromWkt(EllipsoidalMercator(
             "unnamed", "Mercator_1SP", ",EXTENSION[\"PROJ4\",\"+proj=merc +ellps=WGS84 +lon_0=0 +units=m\"]")),
         0, &ellipsoidal},
    };
    auto wgs84 = testsupport::CoordSysFromCode(4326);
    for (const Route& route : routes) {
        SCOPED_TRACE(route.why);
        ASSERT_TRUE(route.system);
        EXPECT_EQ(route.system->GetCode(), route.code);
        for (size_t i = 0; i < lonLat.size(); ++i) {
            CPointFloat64 p = lonLat[i];
            ASSERT_TRUE(route.system->TransformPoint(wgs84.get(), &p));
            EXPECT_NEAR(p.x, (*route.expected)[i].x, 1e-3) << lonLat[i].x << ", " << lonLat[i].y;
            EXPECT_NEAR(p.y, (*route.expected)[i].y, 1e-3) << lonLat[i].x << ", " << lonLat[i].y;
        }
    }
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// The ".prj" ogr2ogr writes for an EPSG code; null without gdal-bin.
ComPtr<ICoordSys> OgrProjectionFile(const testsupport::TempFolder& folder, int code) {
    if (!testsupport::HaveTool("ogr2ogr")) return nullptr;
    const std::string name = "m" + std::to_string(code);
    if (!std::filesystem::exists(folder.Path() / "point.geojson"))
        folder.Write("point.geojson",
                     "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{},"
                     "\"geometry\":{\"type\":\"Point\",\"coordinates\":[0,0]}}]}");
    std::system(("ogr2ogr -s_srs EPSG:4326 -t_srs EPSG:" + std::to_string(code) + " '" +
                 (folder.Path() / (name + ".shp")).string() + "' '" + (folder.Path() / "point.geojson").string() +
                 "' >/dev/null 2>&1")
                    .c_str());
    return FromPrjFile(folder.Path() / (name + ".prj"));
}

// A transformation straight into or out of a Mercator system shifts the
// datum as the two steps through geographic WGS 84 do, and as cs2cs does:
// Web Mercator has no datum of its own, and PROJ left alone would take no
// shift at all between it and a system with one (150 to 200 m in Europe).
// Every system comes by code and from the ".prj" GDAL writes for it.
TEST(DatumShift, MercatorSystemsTakeTheShiftOfTheirSource) {
    struct Case {
        int code;
        CPointFloat64 lonLat;  // WGS 84
        const char* why;
    };
    const Case cases[] = {
        {27700, {-1.5, 52.5}, "OSGB36, England"},
        {27700, {-4.2, 57.0}, "OSGB36, Scotland"},
        {4267, {-100.0, 40.0}, "NAD27, where PROJ takes a Helmert shift"},
        {31370, {4.4, 50.8}, "BD72, Belgian Lambert 72"},
        // Where PROJ takes the shift the tables hold for ED50; in Spain it
        // takes a regional one, a few metres away.
        {23031, {3.0, 56.0}, "ED50, UTM 31N, North Sea"},
    };
    testsupport::TempFolder folder;
    auto wgs84 = testsupport::CoordSysFromCode(4326);
    ASSERT_TRUE(wgs84);
    // Each system by code and from the ".prj" GDAL writes for it.
    std::map<int, std::vector<std::pair<std::string, ComPtr<ICoordSys>>>> routes;
    auto routesOf = [&](int code) -> const std::vector<std::pair<std::string, ComPtr<ICoordSys>>>& {
        auto& found = routes[code];
        if (found.empty()) {
            found.emplace_back("by code", testsupport::CoordSysFromCode(code));
            if (auto prj = OgrProjectionFile(folder, code)) found.emplace_back(".prj", prj);
        }
        return found;
    };
    int compared = 0;
    for (int mercator : {3857, 3395}) {
        const auto& targets = routesOf(mercator);
        for (const Case& c : cases) {
            SCOPED_TRACE("EPSG:" + std::to_string(c.code) + " (" + c.why + ") and EPSG:" + std::to_string(mercator));
            ProjReference toWgs84(4326, c.code);
            ProjReference toMercator(c.code, mercator);
            ASSERT_TRUE(toWgs84);
            ASSERT_TRUE(toMercator);
            CPointFloat64 source, expected;
            std::string how;
            toWgs84.Transform(c.lonLat, PJ_FWD, &source, &how);
            if (!toMercator.Transform(source, PJ_FWD, &expected, &how)) continue;
            ++compared;
            const auto& sources = routesOf(c.code);
            for (const auto& [sourceRoute, from] : sources) {
                for (const auto& [targetRoute, to] : targets) {
                    SCOPED_TRACE("source " + sourceRoute + ", target " + targetRoute + "; PROJ used " + how);
                    ASSERT_TRUE(from);
                    ASSERT_TRUE(to);
                    CPointFloat64 p = source;
                    ASSERT_TRUE(to->TransformPoint(from.get(), &p));
                    EXPECT_LT(std::hypot(p.x - expected.x, p.y - expected.y), 1.0)
                        << "ours " << p.x << " " << p.y << ", cs2cs " << expected.x << " " << expected.y;
                    p = expected;
                    ASSERT_TRUE(from->TransformPoint(to.get(), &p));
                    const double scale = from->IsProjected() ? 1.0 : 111000.0;
                    EXPECT_LT(std::hypot(p.x - source.x, p.y - source.y) * scale, 1.0)
                        << "back: ours " << p.x << " " << p.y << ", cs2cs " << source.x << " " << source.y;
                    // Straight or in two steps through WGS 84: the same.
                    CPointFloat64 twoSteps = source;
                    ASSERT_TRUE(wgs84->TransformPoint(from.get(), &twoSteps));
                    ASSERT_TRUE(to->TransformPoint(wgs84.get(), &twoSteps));
                    p = source;
                    ASSERT_TRUE(to->TransformPoint(from.get(), &p));
                    EXPECT_NEAR(p.x, twoSteps.x, 1e-3);
                    EXPECT_NEAR(p.y, twoSteps.y, 1e-3);
                }
            }
        }
    }
    EXPECT_GE(compared, 8) << "too few points PROJ shifts with a Helmert transformation";
}

}  // namespace
}  // namespace korvel
