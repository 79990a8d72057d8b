// The PROJ definition text composed for a system: golden texts for real
// codes (each checked against cs2cs and PROJ's own EPSG definitions in
// TransformTest) and the composition rules on hand-made records.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "CoordSysTestSupport.h"
#include "geometry/coordsys/CNativeProjection.h"

namespace korvel {
namespace {

using testsupport::DefinitionOfCode;

// Pins the PROJ definition text character by character, so token order and the closing blank count
// as much as the numbers. A table of codes goes through DefinitionOfCode, and each resulting text
// is then handed to CNativeProjection to see that PROJ reads it. Hand-made records take the other
// route: Projected fills a base record, a case changes a few fields, and Compose turns it into
// text. The remaining tests cover the parameter access, with its units and prime meridian, and a
// host locale with a decimal comma. That last test changes state of the whole process and must put
// it back.
struct GoldenCase {
    int code;
    const char* text;
    const char* why;
};

// Order matters in one place: IndependentOfTheHostLocale takes the row of 2056 as kGolden[4], so a
// new row belongs after it. In the row of 2227, x_0 and y_0 are in metres although the system's
// unit is the US survey foot.
const GoldenCase kGolden[] = {
    {4326, "+proj=longlat +ellps=WGS84 +datum=WGS84 +pm=greenwich +no_defs ", "geographic: no unit part"},
    {32633, "+proj=utm +zone=33 +ellps=WGS84 +datum=WGS84 +pm=greenwich +units=m +no_defs ", "UTM north"},
    {32733, "+proj=utm +zone=33 +south +ellps=WGS84 +datum=WGS84 +pm=greenwich +units=m +no_defs ", "UTM south"},
    {3785,
     "+proj=merc +lon_0=0 +k=1.000000 +x_0=0 +y_0=0 +a=6378137 +b=6378137 +pm=greenwich +units=m +no_defs ",
     "code-to-WKT row on a sphere without datum"},
    {2056,
     "+proj=omerc +lat_0=46.95240555555556 +lonc=7.439583333333333 +alpha=90 +k=1 +x_0=2600000 +y_0=1200000 "
     "+ellps=bessel +towgs84=674.374,15.056,405.346 +pm=greenwich +units=m +no_defs ",
     "Hotine variant B, sexagesimal parameters"},
    {28992,
     "+proj=sterea +lat_0=52.15616055555555 +lon_0=5.38763888888889 +k=0.9999079 +x_0=155000 +y_0=463000 "
     "+ellps=bessel +towgs84=565.4171,50.3319,465.5524,-0.3989573882431337,0.3439878173782826,-1.877401639980446,"
     "4.0725 +pm=greenwich +units=m +no_defs ",
     "oblique stereographic is sterea with its scale in full; the seven-value shift PROJ ranks first"},
    {3031,
     "+proj=stere +lat_0=-90 +lat_ts=-71 +lon_0=0 +k=1 +x_0=0 +y_0=0 +ellps=WGS84 +datum=WGS84 +pm=greenwich "
     "+units=m +no_defs ",
     "polar variant B south: scale 1, not 0"},
    {3413,
     "+proj=stere +lat_0=90 +lat_ts=70 +lon_0=-45 +k=1 +x_0=0 +y_0=0 +ellps=WGS84 +datum=WGS84 +pm=greenwich "
     "+units=m +no_defs ",
     "polar variant B north"},
    {3388,
     "+proj=merc +lat_ts=42 +lon_0=51 +x_0=0 +y_0=0 +ellps=krass "
     "+towgs84=23.57,-140.95,-79.8,0,0.35,0.7899999999999999,-0.22 "
     "+pm=greenwich +units=m +no_defs ",
     "Mercator variant B keeps its standard parallel"},
    {26931,
     "+proj=omerc +no_uoff +lat_0=57 +lonc=-133.6666666666667 +alpha=323.1301023611111 +gamma=323.1301023611111 "
     "+k=0.9999 +x_0=5000000 +y_0=-5000000 +ellps=GRS80 +datum=NAD83 +pm=greenwich +units=m +no_defs ",
     "Hotine variant A: no u offset, rectified grid angle"},
    {5514,
     "+proj=krovak +lat_0=49.5 +lon_0=24.83333333333333 +alpha=30.28813975277778 +k=0.9999 +x_0=0 +y_0=0 "
     "+ellps=bessel +towgs84=572.213,85.334,461.94,4.9732,1.529,5.2484,3.5378 +pm=greenwich +units=m +no_defs ",
     "Krovak from the renumbered parameters; blank after the template"},
    {2227,
     "+proj=lcc +lat_1=38.43333333333333 +lat_2=37.06666666666667 +lat_0=36.5 +lon_0=-120.5 +x_0=2000000.000101601 "
     "+y_0=500000.0001016002 +ellps=GRS80 +datum=NAD83 +pm=greenwich +units=us-ft +no_defs ",
     "US survey feet"},
    {27572,
     "+proj=lcc +lat_1=46.8 +lat_0=46.8 +lon_0=0 +k_0=0.99987742 +x_0=600000 +y_0=2200000 +a=6378249.2 "
     "+b=6356515 +towgs84=-168,-60,320 +pm=paris +units=m +no_defs ",
     "grads on the Paris meridian: lon_0 measured from Paris"},
    {4807, "+proj=longlat +a=6378249.2 +b=6356515 +towgs84=-168,-60,320 +pm=paris +no_defs ", "grads, Paris"},
    {2051,
     "+proj=tmerc +axis=wsu +lat_0=0 +lon_0=25 +k=1.000000 +x_0=0 +y_0=0 +ellps=WGS84 +towgs84=0,0,0 +pm=greenwich "
     "+units=m +no_defs ",
     "south-orientated transverse Mercator"},
};

TEST(DefinitionText, GoldenTextsForCodes) {
    for (const GoldenCase& c : kGolden) {
        SCOPED_TRACE(std::to_string(c.code) + ": " + c.why);
        const std::string text = DefinitionOfCode(c.code);
        EXPECT_EQ(text, c.text);
        CNativeProjection native;
        // Equal text does not show that PROJ can read it, so the composed text is parsed as well.
        // Both checks are EXPECTs, so one bad code does not hide the rows after it.
        EXPECT_TRUE(native.Make(text)) << "PROJ refuses it";
    }
}

// A default-constructed record counts as unknown: the result is 0 and the caller's string keeps
// its content instead of being cleared. This test takes the UTF-16 output, while Compose takes the
// narrow one.
TEST(DefinitionText, UnknownSystemGivesNothing) {
    CoordSysParams params;
    std::u16string out = u"kept";
    EXPECT_EQ(BuildProj4Definition(params, out), 0);
    EXPECT_EQ(out, u"kept");
}

// A projected record in metres on WGS 84 axes, Greenwich, no datum.
CoordSysParams Projected(int type) {
    CoordSysParams p;
    // A default record gives no text at all, so this has to be cleared before any case can
    // compose.
    p.unknown = 0;
    p.projected = 1;
    p.projectionType = type;
    // These axes alone yield +ellps=WGS84. With no datum code set, the expected texts carry no
    // +datum.
    p.semiMajor = 6378137.0;
    p.inverseFlattening = 298.257223563;
    p.linearUnit = 1.0;
    // The code goes with the factor: 1.0 under 9001 is written +units=m. The foot cases below show
    // that the factor by itself does not earn a unit name.
    p.linearUnitCode = 9001;
    p.primeMeridianCode = 8901;
    // Radians per stored unit, so with this value the angles in parameters are plain degrees.
    p.angularUnit = kRadiansPerDegree;
    return p;
}

// The return value is dropped on purpose of the comparison: a refused record leaves the text
// empty, which matches no expected text in the cases.
std::string Compose(const CoordSysParams& p) {
    std::string text;
    BuildProj4Definition(p, text);
    return text;
}

TEST(DefinitionText, CompositionRules) {
    struct Case {
        const char* why;
        CoordSysParams params;
        const char* expected;
    };
    // Each case holds its own copy of the record, so a block may go on changing p after push_back
    // and add a further case built on the previous one.
    std::vector<Case> cases;
    {
        CoordSysParams p = Projected(6);
        // Meridian 15 with scale 0.9996 would be zone (15 + 183) / 6 = 33 if the false easting
        // were 500000. The extra 0.5 m must keep it from being written as +proj=utm, which would
        // drop the half metre.
        p.parameters[3] = 0, p.parameters[6] = 15, p.parameters[8] = 0.9996, p.parameters[4] = 500000.5,
        p.parameters[5] = 0;
        cases.push_back({"false easting half a metre off UTM: tmerc with %f scale", p,
                         "+proj=tmerc +lat_0=0 +lon_0=15 +k=0.999600 +x_0=500000.5 +y_0=0 +ellps=WGS84 +pm=greenwich "
                         "+units=m +no_defs "});
    }
    {
        CoordSysParams p = Projected(6);
        // Gives -180, three degrees west of zone 1's meridian at -177. Scale and false easting are
        // those of UTM, so the meridian alone decides here.
        p.parameters[6] = -183 + 6 * 0.5, p.parameters[8] = 0.9996, p.parameters[4] = 500000;
        cases.push_back({"central meridian between zones is no UTM zone", p,
                         "+proj=tmerc +lat_0=0 +lon_0=-180 +k=0.999600 +x_0=500000 +y_0=0 +ellps=WGS84 +pm=greenwich "
                         "+units=m +no_defs "});
    }
    {
        CoordSysParams p = Projected(6);
        // Meridian 9 would be zone 32. The scale differs from 0.9996 by about 1.2e-8, which six
        // decimals would round away to 0.999600, so the text has to carry all its digits.
        p.parameters[6] = 9, p.parameters[8] = 0.99960001234, p.parameters[4] = 500000;
        cases.push_back({"stored scale must be exactly 0.9996; a scale with more digits keeps them all", p,
                         "+proj=tmerc +lat_0=0 +lon_0=9 +k=0.99960001234 +x_0=500000 +y_0=0 +ellps=WGS84 "
                         "+pm=greenwich +units=m +no_defs "});
    }
    {
        CoordSysParams p = Projected(58);
        // Six decimals would turn 0.9999079 into 0.999908, a different projection scale.
        p.parameters[3] = 52.15616055555555, p.parameters[6] = 5.38763888888889, p.parameters[8] = 0.9999079,
        p.parameters[4] = 155000, p.parameters[5] = 463000;
        cases.push_back({"oblique stereographic scale in full, not rounded to six decimals", p,
                         "+proj=sterea +lat_0=52.15616055555555 +lon_0=5.38763888888889 +k=0.9999079 +x_0=155000 "
                         "+y_0=463000 +ellps=WGS84 +pm=greenwich +units=m +no_defs "});
    }

    {
        CoordSysParams p = Projected(53);
        // For this type 15 comes out as lat_0, 14 as lonc and 9 as alpha. The false easting and
        // northing are left unset and are written as 0.
        p.parameters[15] = 10, p.parameters[14] = 20, p.parameters[9] = 30, p.parameters[8] = 0.99960001234;
        cases.push_back({"other types write the scale in full", p,
                         "+proj=omerc +lat_0=10 +lonc=20 +alpha=30 +k=0.99960001234 +x_0=0 +y_0=0 +ellps=WGS84 "
                         "+pm=greenwich +units=m +no_defs "});
    }
    {
        CoordSysParams p = Projected(57);
        // Zero is set here, unlike in the next case where the slot stays unset. The sign of the
        // latitude picks the pole, and zero goes with the north: lat_0=90 while lat_ts keeps the
        // 0.
        p.parameters[3] = 0;
        cases.push_back({"polar stereographic at latitude 0 takes the northern form", p,
                         "+proj=stere +lat_0=90 +lat_ts=0 +lon_0=0 +k=1 +x_0=0 +y_0=0 +ellps=WGS84 +pm=greenwich "
                         "+units=m +no_defs "});
    }
    {
        CoordSysParams p = Projected(57);
        // With nothing set, the latitude of true scale falls back to the pole itself, 90, and the
        // scale to 1.
        cases.push_back({"polar stereographic without any latitude: north, lat_ts 90", p,
                         "+proj=stere +lat_0=90 +lat_ts=90 +lon_0=0 +k=1 +x_0=0 +y_0=0 +ellps=WGS84 +pm=greenwich "
                         "+units=m +no_defs "});
    }
    {
        CoordSysParams p = Projected(57);
        // Slot 3 is unset, so slot 0 supplies -71. Being negative it also chooses the south pole,
        // hence lat_0=-90.
        p.parameters[0] = -71;
        cases.push_back({"the first standard parallel stands in for the latitude of origin", p,
                         "+proj=stere +lat_0=-90 +lat_ts=-71 +lon_0=0 +k=1 +x_0=0 +y_0=0 +ellps=WGS84 +pm=greenwich "
                         "+units=m +no_defs "});
    }
    {
        CoordSysParams p = Projected(4);
        // Both slots are set, the latitude of origin to 0. The text has lat_ts=42 and no +k, since
        // the parallel already fixes the scale.
        p.parameters[3] = 0, p.parameters[0] = 42;
        cases.push_back({"Mercator: the standard parallel wins over the latitude of origin", p,
                         "+proj=merc +lat_ts=42 +lon_0=0 +x_0=0 +y_0=0 +ellps=WGS84 +pm=greenwich "
                         "+units=m +no_defs "});
    }
    {
        CoordSysParams p = Projected(4);
        // In PROJ a lat_ts takes precedence over k for this projection, so writing both would lose
        // the 0.997.
        p.parameters[3] = 0, p.parameters[8] = 0.997;
        cases.push_back({"Mercator of one parallel: the scale, never a lat_ts that would override it", p,
                         "+proj=merc +lon_0=0 +k=0.997000 +x_0=0 +y_0=0 +ellps=WGS84 +pm=greenwich "
                         "+units=m +no_defs "});
        // Same record with a latitude of origin of 20. The expected text does not change: the 20
        // is left out while a scale is present.
        p.parameters[3] = 20;
        cases.push_back({"Mercator: a latitude of origin beside a scale factor is the equator", p,
                         "+proj=merc +lon_0=0 +k=0.997000 +x_0=0 +y_0=0 +ellps=WGS84 +pm=greenwich "
                         "+units=m +no_defs "});
        // HUGE_VAL marks a parameter as not set. With the scale gone, the 20 from the step before
        // is used and becomes lat_ts.
        p.parameters[8] = HUGE_VAL;
        cases.push_back({"Mercator: a latitude of origin alone is the standard parallel", p,
                         "+proj=merc +lat_ts=20 +lon_0=0 +x_0=0 +y_0=0 +ellps=WGS84 +pm=greenwich "
                         "+units=m +no_defs "});
    }
    {
        CoordSysParams p = Projected(33);
        // About 2.3e-5 away from the inverse flattening of either ellipsoid, so neither name fits.
        // The semi-minor axis is then worked out as a * (1 - 1 / 298.2572) = 6356752.312555741,
        // some 1.7 mm short of that of WGS 84.
        p.inverseFlattening = 298.2572;
        cases.push_back({"close to GRS80 and WGS84 but not within 1e-6: axes", p,
                         "+proj=laea +lat_0=0 +lon_0=0 +x_0=0 +y_0=0 +a=6378137 +b=6356752.312555741 +pm=greenwich "
                         "+units=m +no_defs "});
        // The axes are still the slightly odd ones. The datum code overrides the comparison by
        // axes and brings in both +ellps=GRS80 and +datum=NAD83.
        p.datumCode = 6269;
        cases.push_back({"the same axes on NAD83 are GRS80", p,
                         "+proj=laea +lat_0=0 +lon_0=0 +x_0=0 +y_0=0 +ellps=GRS80 +datum=NAD83 +pm=greenwich +units=m "
                         "+no_defs "});
    }
    {
        CoordSysParams p = Projected(9);
        // An inverse flattening of 0 stands for a sphere. The usual a * (1 - 1 / f) would divide
        // by zero, so b has to be taken from a directly.
        p.semiMajor = 6371000, p.inverseFlattening = 0;
        cases.push_back({"an unnamed sphere has b = a", p,
                         "+proj=moll +lon_0=0 +x_0=0 +y_0=0 +a=6371000 +b=6371000 +pm=greenwich +units=m +no_defs "});
    }
    {
        CoordSysParams p = Projected(9);
        // 12 / 39.37 is about 0.3048006 m, just 0.6 micrometres more than the international foot,
        // yet the two need different unit names.
        p.linearUnit = 12.0 / 39.37, p.linearUnitCode = 9003;
        cases.push_back({"US survey feet by code", p,
                         "+proj=moll +lon_0=0 +x_0=0 +y_0=0 +ellps=WGS84 +pm=greenwich +units=us-ft +no_defs "});
        p.linearUnit = 0.3048, p.linearUnitCode = 9002;
        cases.push_back({"0.3048 with code 9002 is ft", p,
                         "+proj=moll +lon_0=0 +x_0=0 +y_0=0 +ellps=WGS84 +pm=greenwich +units=ft +no_defs "});
        // The factor is still 0.3048. Under a code other than 9002 the text states the number
        // instead of the name ft.
        p.linearUnitCode = 9095;
        cases.push_back({"0.3048 under another code: to_meter", p,
                         "+proj=moll +lon_0=0 +x_0=0 +y_0=0 +ellps=WGS84 +pm=greenwich +to_meter=0.3048 +no_defs "});
    }
    {
        CoordSysParams p = Projected(9);
        // Without a code the meridian is written as a number, so Greenwich shows up as +pm=0 and
        // not by name.
        p.primeMeridianCode = 0, p.primeMeridian = 0;
        cases.push_back({"no prime-meridian code: its longitude", p,
                         "+proj=moll +lon_0=0 +x_0=0 +y_0=0 +ellps=WGS84 +pm=0 +units=m +no_defs "});
    }
    {
        CoordSysParams p = Projected(39);
        p.parameters[15] = 49.5, p.parameters[14] = 24.8, p.parameters[9] = 30.3, p.parameters[8] = 0.9999;
        // The flag says that there is a shift, the count how many of the values are written.
        p.hasTowgs84 = 1, p.towgs84Count = 7;
        // The values 0.5 to 6.5 all differ, so a swapped or missing one shows in the text, and
        // halves are exact in binary and print short.
        for (int i = 0; i < 7; ++i) p.towgs84[i] = i + 0.5;
        cases.push_back({"Krovak and the seven-value shift are followed by a blank", p,
                         "+proj=krovak +lat_0=49.5 +lon_0=24.8 +alpha=30.3 +k=0.9999 +x_0=0 +y_0=0 +ellps=WGS84 "
                         "+towgs84=0.5,1.5,2.5,3.5,4.5,5.5,6.5 +pm=greenwich +units=m +no_defs "});
    }
    {
        // Composition still succeeds and starts with the ellipsoid. The text is compared as it is
        // and not handed to PROJ.
        CoordSysParams p = Projected(60);
        cases.push_back({"a type without a form has no projection part", p,
                         "+ellps=WGS84 +pm=greenwich +units=m +no_defs "});
    }
    for (const Case& c : cases) EXPECT_EQ(Compose(c.params), c.expected) << c.why;
}

// Longitudes in the record are relative to the prime meridian and come out
// of the access in degrees east of Greenwich; the definition writes them
// relative to the meridian it names.
TEST(DefinitionText, ParameterAccessConvertsUnitsAndMeridian) {
    CoordSysParams p = Projected(20);
    // One stored unit is 0.9 degrees, so the 52 below means 46.8 degrees.
    p.angularUnit = 0.9 * kRadiansPerDegree;  // grads
    // Kept in degrees east of Greenwich, not in the grads of the record.
    p.primeMeridian = 2.33722917;
    p.primeMeridianCode = 8903;
    // The unit code stays 9001 from Projected. The access converts by the factor alone, so 1000
    // reads as 304.8.
    p.linearUnit = 0.3048;
    p.parameters[6] = 0;     // central meridian: on Paris
    p.parameters[15] = 52;   // latitude of centre, grads
    p.parameters[4] = 1000;  // feet
    // 0 grads * 0.9 plus the meridian's 2.33722917. The next call leaves out that addition and
    // returns the 0.
    EXPECT_DOUBLE_EQ(p.GetParameter(6, 0), 2.33722917);
    EXPECT_DOUBLE_EQ(p.GetParameterFromPrimeMeridian(6, 0), 0.0);
    // Slot 3 was not set, so the value comes from slot 15: 52 * 0.9 = 46.8.
    EXPECT_DOUBLE_EQ(p.GetParameter(3, 0), 46.8) << "latitude of origin falls back to the centre";
    EXPECT_DOUBLE_EQ(p.GetParameter(4, 0), 304.8);
    EXPECT_DOUBLE_EQ(p.GetParameter(8, 1), 1.0) << "plain default";
    // 18 is no usable parameter index: the getter hands back the caller's default, and
    // SetParameter below answers 0.
    EXPECT_DOUBLE_EQ(p.GetParameter(18, 7), 7.0);

    CoordSysParams q = Projected(20);
    q.angularUnit = p.angularUnit, q.primeMeridian = p.primeMeridian, q.linearUnit = p.linearUnit;
    // The setter runs the conversion backwards: subtract the meridian, leaving 0.9 degrees, then
    // divide by 0.9 to get 1 grad. The subtraction rounds, hence the tolerance on the stored
    // value.
    ASSERT_EQ(q.SetParameter(6, 2.33722917 + 0.9), 1);
    EXPECT_NEAR(q.parameters[6], 1.0, 1e-12) << "stored in grads from Paris";
    ASSERT_EQ(q.SetParameter(4, 304.8), 1);
    EXPECT_NEAR(q.parameters[4], 1000.0, 1e-9);
    EXPECT_EQ(q.SetParameter(18, 1.0), 0);
}

// The host's LC_NUMERIC must not turn a decimal point into a comma.
TEST(DefinitionText, IndependentOfTheHostLocale) {
    testsupport::TempFolder folder;
    const std::string dir = folder.Path().string();
    // The locale is compiled into the temporary folder, so the test does not depend on what the
    // machine has installed. Without the tool, or if it fails, the test is skipped.
    if (!testsupport::HaveTool("localedef") ||
        std::system(("localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "cannot build a German locale";
    // glibc searches the folder named by LOCPATH, so this must be set before setlocale asks for
    // the new locale.
    setenv("LOCPATH", dir.c_str(), 1);
    // Copied into a string because setlocale returns a pointer to storage that its next call may
    // overwrite.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "German locale refused";
    char probe[16];
    // Proves that the comma is really in force. Without it the test could pass under a locale that
    // changes nothing. It is compared later, after the locale is restored.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    const std::string text = DefinitionOfCode(2056);
    // Reading is tested as well as writing. A parser following the locale would stop at the point
    // and take 6378137.5 as 6378137 and the meridian 1.5 as 1.
    auto wkt = testsupport::CoordSysFromWkt(
        "PROJCS[\"x\",GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6378137.5,298.25]],PRIMEM[\"Greenwich\",0],"
        "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Mercator\"],PARAMETER[\"Central_Meridian\",1.5],"
        "UNIT[\"Meter\",1]]");
    // PROJ reads the definition while the host's locale is in effect too.
    auto wgs84 = testsupport::CoordSysFromCode(4326);
    auto swiss = testsupport::CoordSysFromCode(2056);
    CPointFloat64 underLocale{7.44, 46.95};
    // The outcome is kept in a variable, since a failing ASSERT here would leave the test with the
    // German locale still set.
    const bool transformedUnderLocale = swiss->TransformPoint(wgs84.get(), &underLocale);
    // All checks come after this point, so a failure among them cannot carry the comma over into
    // other tests.
    std::setlocale(LC_NUMERIC, previous.c_str());
    unsetenv("LOCPATH");
    EXPECT_STREQ(probe, "1,5") << "the locale is in effect";
    EXPECT_EQ(text, kGolden[4].text);
    ASSERT_TRUE(transformedUnderLocale);
    // A fresh system made under the restored locale gives the reference point. The two results
    // must be equal to the last bit, not merely close.
    auto swissAgain = testsupport::CoordSysFromCode(2056);
    CPointFloat64 expected{7.44, 46.95};
    ASSERT_TRUE(swissAgain->TransformPoint(wgs84.get(), &expected));
    EXPECT_EQ(underLocale, expected);
    // The pointer is dereferenced next, so a WKT that did not parse has to stop the test here.
    ASSERT_TRUE(wkt);
    EXPECT_EQ(static_cast<CCommonCoordSysImpl*>(wkt.get())->Params().semiMajor, 6378137.5);
    EXPECT_EQ(static_cast<CCommonCoordSysImpl*>(wkt.get())->Params().parameters[6], 1.5);
}

}  // namespace
}  // namespace korvel
