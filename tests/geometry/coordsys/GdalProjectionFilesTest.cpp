// Projection files written by GDAL (ogr2ogr -t_srs, gdalsrsinfo -o
// wkt_esri) set the same system as the code they were written for.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "CoordSysTestSupport.h"

namespace korvel {
namespace {

using testsupport::DefinitionTokens;

// One row drives both tests: GDAL is given authorityCode, and the system read back from its text
// must match the one built here from code.
struct PrjCase {
    std::string authorityCode;  // what GDAL writes the file for
    // Usually the same number as in authorityCode, but not always: the text written for EPSG:3857
    // must come back as 3785. It also goes into the output file names of the ogr2ogr test, so two
    // rows must not share it.
    int code;                   // the code it must equal here
    const char* why;
};

const std::vector<PrjCase> kCases = {
    {"EPSG:4326", 4326, "geographic WGS 84"},
    {"EPSG:4267", 4267, "NAD27"},
    {"EPSG:4269", 4269, "NAD83"},
    {"EPSG:4807", 4807, "grads, Paris"},
    {"EPSG:32633", 32633, "UTM north"},
    {"EPSG:32733", 32733, "UTM south"},
    {"EPSG:2056", 2056, "Hotine B"},
    {"EPSG:28992", 28992, "Double_Stereographic"},
    {"EPSG:3031", 3031, "Stereographic_South_Pole"},
    {"EPSG:3413", 3413, "Stereographic_North_Pole"},
    {"EPSG:3388", 3388, "Mercator with a standard parallel"},
    {"EPSG:26931", 26931, "Hotine A"},
    {"EPSG:5514", 5514, "Krovak"},
    {"EPSG:2227", 2227, "US feet"},
    {"EPSG:27572", 27572, "grads parameters"},
    {"EPSG:31467", 31467, "Gauss_Kruger"},
    {"EPSG:2154", 2154, "LCC 2SP"},
    {"EPSG:27700", 27700, "transverse Mercator"},
    {"EPSG:3035", 3035, "LAEA"},
    {"EPSG:23031", 23031, "ED50 UTM"},
    {"EPSG:3078", 3078, "Hotine A, Michigan"},
    {"EPSG:3857", 3785, "Mercator_Auxiliary_Sphere is the spherical Web Mercator"},
    {"ESRI:102001", 102001, "ESRI Albers"},
    {"ESRI:54030", 54030, "Robinson"},
    {"EPSG:31300", 31300, "Lambert_Conformal_Conic_2SP_Belgium"},
    {"EPSG:3395", 3395, "Mercator variant A"},
    {"EPSG:3068", 3068, "Cassini"},
    {"EPSG:32661", 32661, "Polar_Stereographic, variant A"},
    {"EPSG:27200", 27200, "New_Zealand_Map_Grid"},
    {"EPSG:29702", 29702, "Laborde as Hotine_Oblique_Mercator_Azimuth_Center, Paris meridian"},
    {"EPSG:5880", 5880, "Polyconic"},
    {"EPSG:5070", 5070, "Albers"},
    {"EPSG:2065", 2065, "Krovak on the Ferro meridian"},
    {"EPSG:2193", 2193, "transverse Mercator, NZGD2000"},
    {"EPSG:3576", 3576, "Lambert_Azimuthal_Equal_Area, polar"},
    {"EPSG:21781", 21781, "Swiss LV03, Hotine B"},
    {"EPSG:3067", 3067, "ETRS89 TM35FIN"},
    {"EPSG:2180", 2180, "Poland CS92"},
    {"EPSG:3112", 3112, "Lambert 2SP, GDA94"},
    {"EPSG:7855", 7855, "GDA2020 MGA zone 55"},
};

// Brings an angle into [0, 360). The inner fmod keeps the sign, so 360 is added before the second
// one: -30 stays -30, becomes 330 and stays 330, while 400 becomes 40, then 400, then 40 again.
double Azimuth(double degrees) { return std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0); }

// Every parameter of the code's definition, apart from the datum shift a
// projection file does not carry, appears in the file's with the same
// value (ESRI text rounds to 15 digits). Azimuths compare modulo 360, and
// a rectified grid angle equal to the azimuth may be left out: PROJ then
// takes the azimuth.
void ExpectSameSystem(const std::string& fromFile, const std::string& fromCode) {
    const auto file = DefinitionTokens(fromFile);
    const auto code = DefinitionTokens(fromCode);
    for (const auto& [key, value] : code) {
        if (key == "+towgs84") continue;
        // Leaving +gamma out is accepted only if the code's own +gamma equals its +alpha. A code
        // with +gamma but no +alpha falls through to the missing-key check below.
        if (key == "+gamma" && !file.count(key) && code.count("+alpha")) {
            EXPECT_NEAR(std::stod(value), std::stod(code.at("+alpha")), 1e-9);
            continue;
        }
        // A failed ASSERT here leaves only this function, so the calling test goes on with its
        // next statement. The check also guards the at() below, which throws for an absent key.
        ASSERT_TRUE(file.count(key)) << key << " missing from " << fromFile << "\n code: " << fromCode;
        const std::string& other = file.at(key);
        char* end = nullptr;
        double a = std::strtod(value.c_str(), &end);
        // A value counts as a number only if strtod consumed something and stopped at the very
        // end. Names, empty values and comma lists therefore go to the exact text comparison,
        // while 6378137 and 6378137.0 compare as equal numbers.
        if (end != value.c_str() && *end == '\0') {
            double b = std::strtod(other.c_str(), nullptr);
            if (key == "+alpha" || key == "+gamma") a = Azimuth(a), b = Azimuth(b);
            // The tolerance is relative but never below 1e-9: a false easting of 500000 may differ
            // by 0.0005, a scale of 0.9996 by only 1e-9.
            EXPECT_NEAR(a, b, 1e-9 * std::max(1.0, std::fabs(a))) << key << " in " << fromFile << "\n code: " << fromCode;
        } else {
            EXPECT_EQ(value, other) << key;
        }
    }
    // The loop above finds only what the file lacks. This one finds what it has in excess, since
    // an additional parameter could change the system while every shared one still agrees.
    for (const auto& [key, value] : file)
        if (key != "+towgs84") { EXPECT_TRUE(code.count(key)) << key << " only in " << fromFile; }
}

TEST(GdalProjectionFiles, GdalsrsinfoEsriText) {
    if (!testsupport::HaveTool("gdalsrsinfo")) GTEST_SKIP() << "gdal-bin missing";
    for (const PrjCase& c : kCases) {
        SCOPED_TRACE(c.authorityCode + ": " + c.why);
        const std::string text = testsupport::RunTool("gdalsrsinfo -o wkt_esri " + c.authorityCode);
        ASSERT_FALSE(text.empty());
        auto system = testsupport::CoordSysFromWkt(text);
        ASSERT_TRUE(system) << text;
        ExpectSameSystem(testsupport::DefinitionOf(system.get()), testsupport::DefinitionOfCode(c.code));
        // Matching text does not prove that PROJ accepts the definition, so the projection is
        // built as well.
        EXPECT_TRUE(system->GetNativeProjection());
    }
}

TEST(GdalProjectionFiles, Ogr2ogrPrjFiles) {
    if (!testsupport::HaveTool("ogr2ogr")) GTEST_SKIP() << "gdal-bin missing";
    testsupport::TempFolder folder;
    // ogr2ogr needs some layer to convert before it writes a shapefile with its .prj. Only the
    // .prj is read afterwards, so one point is enough.
    folder.Write("point.geojson",
                 "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{},"
                 "\"geometry\":{\"type\":\"Point\",\"coordinates\":[0,0]}}]}");
    const std::string input = (folder.Path() / "point.geojson").string();
    for (const PrjCase& c : kCases) {
        SCOPED_TRACE(c.authorityCode + ": " + c.why);
        const std::string name = "out" + std::to_string(c.code) + c.authorityCode.substr(0, 1);
        const std::string shp = (folder.Path() / (name + ".shp")).string();
        // The point 0,0 lies far outside many of these systems and may fail to project, hence
        // -skipfailures. The exit status is not looked at: whether the .prj exists decides.
        std::system(("ogr2ogr -s_srs EPSG:4326 -t_srs " + c.authorityCode + " -skipfailures '" + shp + "' '" + input +
                     "' >/dev/null 2>&1")
                        .c_str());
        const std::filesystem::path prj = folder.Path() / (name + ".prj");
        ASSERT_TRUE(std::filesystem::exists(prj));
        ICoordSys* raw = nullptr;
        ASSERT_TRUE(CreateCoordSysFromFile(FromUtf8(prj.string()).c_str(), &raw));
        auto system = ComPtr<ICoordSys>::Adopt(raw);
        ExpectSameSystem(testsupport::DefinitionOf(system.get()), testsupport::DefinitionOfCode(c.code));
    }
}

}  // namespace
}  // namespace korvel
