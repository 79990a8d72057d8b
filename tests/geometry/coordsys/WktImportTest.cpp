// Reading WKT: the tokenizer, the tree and its order, and the record a
// description fills.
#include <gtest/gtest.h>

#include <cmath>

#include "CoordSysTestSupport.h"
#include "geometry/coordsys/CWktSpatialReference.h"
#include "geometry/coordsys/WktImport.h"

namespace korvel {
namespace {

// Tests WKT import at two levels: CWktSpatialReference turns text into an ordered tree, and
// SetWktCore turns text into a CoordSysParams record. Tables pair a text with its expected outcome
// and a reason printed on failure. Record tests go through Apply, which returns the record and
// passes the success flag out separately, so the flag has to be checked before the fields mean
// anything. Projcs wraps a projection and its parameters around the geographic string below, so a
// case spells out just what it varies. The Web Mercator test goes further and compares the
// finished coordinate system with one made from a code.
const char* const kWgs84 =
    "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
    "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";

TEST(WktParser, Syntax) {
    struct Case {
        // A std::string, because one case carries an embedded NUL and needs an explicit length:
        // GEOGCS["a" is 10 characters, the NUL is the 11th and the closing bracket the 12th. The
        // bracket after the NUL must not count, so that text is unterminated.
        std::string text;
        int expected;
        const char* why;
    };
    // Nesting this deep has to come back as an ordinary refusal. A parser that recursed once per
    // bracket without a limit could exhaust the stack before it returned anything.
    const std::string deep(100000, '[');
    // The 510 and 511 character names sit on either side of the longest value the tokenizer
    // accepts, so a change to its buffer or its comparison shows up here.
    const Case cases[] = {
        {kWgs84, 1, "plain ESRI text"},
        {"GEOGCS[\"a\",DATUM[\"d\",SPHEROID[\"s\",1,2]] ,PRIMEM[\"Greenwich\",0]]", 1,
         "a blank between a closed node and its comma"},
        {"GEOGCS[\"a\",\n  DATUM[\"d\",\n    SPHEROID[\"s\",1,2]\n  ]\n]\n", 1, "line breaks and indentation"},
        {"GEOGCS(\"a\",UNIT(\"Degree\",1))", 1, "round brackets"},
        {"GEOGCS[\"a\"]trailing", 1, "text after the root is ignored"},
        {"GEOGCS[\"a\",DATUM[\"d\"]", 0, "unterminated"},
        {"GEOGCS[\"a", 0, "unterminated quote"},
        {"GEOGCS[A[1]B]", 0, "a value after a closed child"},
        {"", 0, "empty"},
        {"GEOGCS", 0, "the text ends before any delimiter"},
        {"GEOGCS[\"" + std::string(510, 'x') + "\"]", 1, "510 characters"},
        {"GEOGCS[\"" + std::string(511, 'x') + "\"]", 0, "511 characters"},
        {deep, 0, "nesting a hundred thousand deep"},
        {std::string("GEOGCS[\"a\"\0]", 12), 0, "a NUL ends the text"},
    };
    for (const Case& c : cases) {
        CWktSpatialReference wkt;
        EXPECT_EQ(wkt.Import(c.text), c.expected) << c.why;
        // A refused text leaves no partial tree behind: the root is null exactly when Import
        // returns 0.
        EXPECT_EQ(wkt.Root() != nullptr, c.expected == 1) << c.why;
    }
}

TEST(WktParser, TreeQueriesAndChildOrder) {
    CWktSpatialReference wkt;
    // The nodes are deliberately out of order at three depths: under PROJCS, under GEOGCS and
    // under DATUM. Import itself reorders them; no separate call is made before the tree is read.
    ASSERT_EQ(wkt.Import("PROJCS[\"p\",UNIT[\"Meter\",1],PROJECTION[\"Mercator\"],"
                         "GEOGCS[\"g\",UNIT[\"Degree\",0.0174532925199433],AXIS[\"Lat\",NORTH],PRIMEM[\"Greenwich\",0],"
                         "DATUM[\"d\",AUTHORITY[\"EPSG\",\"6326\"],SPHEROID[\"s\",1,2]]],EXTENSION[\"x\",\"y\"],"
                         "PARAMETER[\"a\",1]]"),
              1);
    const CWktNode* root = wkt.Root();
    // The quoted name counts as a child, so "p" and five keyword nodes make six. An ASSERT,
    // because the lines below index up to child 5.
    ASSERT_EQ(root->ChildCount(), 6);
    // GEOGCS and PROJECTION move before UNIT; EXTENSION has no place in the
    // rule, so PARAMETER cannot pass it.
    EXPECT_EQ(root->Child(0)->Value(), "p");
    EXPECT_EQ(root->Child(1)->Value(), "GEOGCS");
    EXPECT_EQ(root->Child(2)->Value(), "PROJECTION");
    EXPECT_EQ(root->Child(3)->Value(), "UNIT");
    EXPECT_EQ(root->Child(4)->Value(), "EXTENSION");
    EXPECT_EQ(root->Child(5)->Value(), "PARAMETER");
    // Written as UNIT, AXIS, PRIMEM, DATUM and expected as DATUM, PRIMEM, UNIT, AXIS: the ordering
    // reaches below the root, and the name stays at index 0.
    const CWktNode* geogcs = root->Child(1);
    EXPECT_EQ(geogcs->Child(1)->Value(), "DATUM");
    EXPECT_EQ(geogcs->Child(2)->Value(), "PRIMEM");
    EXPECT_EQ(geogcs->Child(3)->Value(), "UNIT");
    EXPECT_EQ(geogcs->Child(4)->Value(), "AXIS");
    EXPECT_EQ(geogcs->Child(1)->Child(1)->Value(), "SPHEROID");
    EXPECT_EQ(geogcs->Child(1)->Child(2)->Value(), "AUTHORITY");
    // The index counts the node's children from its name: for SPHEROID["s",1,2], 0 is "s", 1 is
    // the semi-major axis and 2 the inverse flattening. Checked for null first, since the next
    // line dereferences the result.
    ASSERT_TRUE(wkt.GetAttrValue("PROJCS|GEOGCS|DATUM|SPHEROID", 2));
    EXPECT_EQ(*wkt.GetAttrValue("PROJCS|GEOGCS|DATUM|SPHEROID", 2), "2");
    // Null answers both a path step that does not exist and an index past the end; DATUM has three
    // children here, so 7 is out of range.
    EXPECT_EQ(wkt.GetAttrValue("PROJCS|VERT_CS", 0), nullptr);
    EXPECT_EQ(wkt.GetAttrValue("DATUM", 7), nullptr);
    EXPECT_EQ(wkt.GetAttrNode("projcs|geogcs"), geogcs) << "keywords match without regard to case";
}

// The longest numeric prefix counts and the rest is ignored; no prefix gives 0. An exponent
// without digits is dropped, so "1e+" is 1. Unlike strtod, hexadecimal and "inf" are not
// recognised: "0x10" stops after the 0. Overflow gives a signed HUGE_VAL.
TEST(WktParser, LeadingNumber) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"6378137", 6378137.0}, {"-17.4", -17.4},  {"+2.5", 2.5},       {"1e3", 1000.0},   {"1.5E-2x", 0.015},
        {"12abc", 12.0},        {".5", 0.5},        {"7.", 7.0},        {"abc", 0.0},      {"", 0.0},
        {"-", 0.0},             {"1e", 1.0},        {"1e+", 1.0},       {"0x10", 0.0},     {"inf", 0.0},
        {"1e999", HUGE_VAL},    {"-1e999", -HUGE_VAL},
    };
    // Compared exactly, without a tolerance: "1.5E-2x" must give the same double as the literal
    // 0.015.
    for (const Case& c : cases) EXPECT_EQ(LeadingNumber(c.text), c.value) << c.text;
}

// Starts from a default record, so a field the text does not set keeps its initial value.
CoordSysParams Apply(const std::string& text, int* ok) {
    CoordSysParams params;
    *ok = SetWktCore(params, text);
    return params;
}

// The parameters are pasted directly behind the PROJECTION node, so a non-empty list must bring
// its own leading comma; an empty one leaves the text well formed.
std::string Projcs(const std::string& projection, const std::string& parameters,
                   const std::string& geogcs = kWgs84) {
    return "PROJCS[\"p\"," + geogcs + ",PROJECTION[\"" + projection + "\"]" + parameters + ",UNIT[\"Meter\",1.0]]";
}

TEST(WktImport, RefusedDescriptions) {
    struct Case {
        std::string text;
        const char* why;
    };
    // Refusal here is about meaning as well as syntax: several of these texts are well-formed
    // trees. The last one differs from an accepted Web Mercator text in its sphere type, 2.0 where
    // the accepted text has 0.0.
    const Case cases[] = {
        {"LOCAL_CS[\"l\",UNIT[\"Meter\",1]]", "local systems have no geodetic meaning"},
        {"GEOGCRS[\"WGS 84\",DATUM[\"World Geodetic System 1984\",ELLIPSOID[\"WGS 84\",6378137,298.257223563]],"
         "CS[ellipsoidal,2],AXIS[\"lat\",north],AXIS[\"lon\",east],ANGLEUNIT[\"degree\",0.0174532925199433]]",
         "WKT2"},
        {"GEOCCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6378137,298.257223563]],PRIMEM[\"Greenwich\",0]]", "geocentric"},
        {"hello", "a leaf"},
        {Projcs("Winkel_Tripel", ""), "a projection name nobody here knows"},
        {"PROJCS[\"p\"," + std::string(kWgs84) + ",UNIT[\"Meter\",1.0]]", "a PROJCS without PROJECTION"},
        {Projcs("Mercator_Auxiliary_Sphere", ",PARAMETER[\"Auxiliary_Sphere_Type\",2.0]"), "authalic sphere"},
    };
    for (const Case& c : cases) {
        int ok = -1;
        Apply(c.text, &ok);
        EXPECT_EQ(ok, 0) << c.why;
    }
}

TEST(WktImport, GeographicRecord) {
    int ok = 0;
    CoordSysParams p = Apply(std::string("\xEF\xBB\xBF") + kWgs84, &ok);
    ASSERT_EQ(ok, 1) << "a UTF-8 byte-order mark is skipped";
    EXPECT_EQ(p.projected, 0);
    EXPECT_EQ(p.unknown, 0);
    // The text carries no AUTHORITY node, so the datum code has to be found from the datum's name.
    EXPECT_EQ(p.datumCode, 6326) << "ESRI's D_WGS_1984";
    EXPECT_EQ(p.semiMajor, 6378137.0);
    EXPECT_EQ(p.inverseFlattening, 298.257223563);
    // Likewise without codes in the text: these two are worked out from what the PRIMEM and UNIT
    // nodes say.
    EXPECT_EQ(p.primeMeridianCode, 8901);
    EXPECT_EQ(p.angularUnitCode, 9102);
    // The system's own code is not derived in the same way: without an AUTHORITY it stays 0, and
    // the name in the text is not copied to gcsName.
    EXPECT_EQ(p.gcsCode, 0);
    EXPECT_STREQ(p.gcsName, "");

    // DATUM comes last and has no SPHEROID, yet the TOWGS84 and AUTHORITY nodes beside the gap
    // must still be read. The two AUTHORITY nodes must not be mixed up: 6269 belongs to the datum,
    // 4269 to the system.
    p = Apply("GEOGCS[\"g\",PRIMEM[\"Paris\",2.33722917],UNIT[\"Grad\",0.0157079632679489],"
              "DATUM[\"North_American_Datum_1983\",TOWGS84[1,2,3,4,5,6,7],AUTHORITY[\"EPSG\",\"6269\"]],"
              "AUTHORITY[\"EPSG\",\"4269\"]]",
              &ok);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(p.semiMajor, 6378137.0) << "no SPHEROID: WGS 84 axes";
    EXPECT_EQ(p.datumCode, 6269);
    EXPECT_EQ(p.towgs84Count, 7);
    EXPECT_EQ(p.towgs84[6], 7.0);
    EXPECT_EQ(p.gcsCode, 4269);
    EXPECT_EQ(p.primeMeridianCode, 8903);
    // The meridian stays in degrees although the unit is grads; treating it as grads would turn
    // 2.33722917 into about 2.1035.
    EXPECT_EQ(p.primeMeridian, 2.33722917);
    EXPECT_EQ(p.angularUnit, 0.0157079632679489);
}

TEST(WktImport, DatumShiftValueCounts) {
    struct Case {
        const char* values;
        int count;
    };
    // A shift has either three or seven values. Five are cut to three and eight to seven, while
    // two or six give no shift. Empty slots do not count as values: "1,2,3,,,," has seven slots
    // but yields three.
    const Case cases[] = {{"", 0},          {"1,2", 0},           {"1,2,3", 3},          {"1,2,3,4,5", 3},
                          {"1,2,3,4,5,6", 0}, {"1,2,3,4,5,6,7", 7}, {"1,2,3,,,,", 3},      {"1,2,3,4,5,6,7,8", 7}};
    for (const Case& c : cases) {
        int ok = 0;
        const CoordSysParams p = Apply(std::string("GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1,2],TOWGS84[") + c.values +
                                           "]]]",
                                       &ok);
        // An unusable shift does not refuse the description; the system is read without it.
        ASSERT_EQ(ok, 1) << c.values;
        EXPECT_EQ(p.towgs84Count, c.count) << c.values;
        EXPECT_EQ(p.hasTowgs84, c.count ? 1 : 0) << c.values;
    }
}

TEST(WktImport, ProjectionTypesAndParameters) {
    struct Case {
        std::string text;
        int type;
        const char* why;
    };
    // For Lambert_Conformal_Conic the presence of Scale_Factor decides, not its value: 1.0 changes
    // nothing in the arithmetic but still selects type 54 over 20.
    const Case cases[] = {
        {Projcs("Lambert_Conformal_Conic", ",PARAMETER[\"Scale_Factor\",1.0]"), 54, "LCC with a scale factor is 1SP"},
        {Projcs("Lambert_Conformal_Conic", ",PARAMETER[\"Standard_Parallel_1\",45]"), 20, "LCC without: 2SP"},
        {Projcs("transverse_mercator", ""), 6, "names match without regard to case"},
        {Projcs("Gauss_Kruger", ""), 5, "Gauss-Kruger"},
        {Projcs("Double_Stereographic", ""), 58, "ESRI's oblique stereographic"},
        {Projcs("Hotine_Oblique_Mercator_Azimuth_Center", ""), 53, "Hotine variant B, ESRI"},
        {Projcs("Hotine_Oblique_Mercator", ""), 36, "Hotine variant A, OGC"},
        {Projcs("Rectified_Skew_Orthomorphic_Natural_Origin", ""), 36, "RSO variant A, ESRI"},
        {Projcs("Stereographic_South_Pole", ""), 57, "ESRI polar stereographic"},
    };
    for (const Case& c : cases) {
        int ok = 0;
        const CoordSysParams p = Apply(c.text, &ok);
        ASSERT_EQ(ok, 1) << c.why;
        EXPECT_EQ(p.projected, 1) << c.why;
        EXPECT_EQ(p.projectionType, c.type) << c.why;
    }

    int ok = 0;
    // Parameter names match without regard to case, and the centre and origin names stand in for
    // one another where the projection's usual name is absent.
    CoordSysParams p = Apply(Projcs("Albers_Conic_Equal_Area",
                                    ",PARAMETER[\"FALSE_EASTING\",7],PARAMETER[\"latitude_of_center\",40],"
                                    "PARAMETER[\"longitude_of_origin\",-96]"),
                             &ok);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(p.parameters[ProjParam::FalseEasting], 7.0);
    EXPECT_EQ(p.parameters[ProjParam::LatitudeOfOrigin], 40.0) << "latitude of origin from the centre";
    EXPECT_EQ(p.parameters[ProjParam::CentralMeridian], -96.0) << "central meridian from the longitude of origin";
    // HUGE_VAL marks a parameter the text did not give, which keeps it distinct from a real 0 or
    // 1.
    EXPECT_EQ(p.parameters[ProjParam::ScaleFactor], HUGE_VAL);

    p = Apply(Projcs("Albers", ",PARAMETER[\"Central_Meridian\",-96],PARAMETER[\"Latitude_Of_Origin\",40]"), &ok);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(p.parameters[ProjParam::LongitudeOfCenter], -96.0) << "ESRI Albers: centre read from the meridian";

    // No standard parallel is written; the 30 degrees follow from the name Behrmann, which is the
    // cylindrical equal-area projection at that parallel.
    p = Apply(Projcs("Behrmann", ",PARAMETER[\"Central_Meridian\",0]"), &ok);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(p.projectionType, 34);
    EXPECT_EQ(p.GetParameter(ProjParam::StandardParallel1, 0), 30.0);
}

TEST(WktImport, WebMercatorIsTheSphericalForm) {
    const std::string esri3857 =
        "PROJCS[\"WGS_1984_Web_Mercator_Auxiliary_Sphere\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\","
        "SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
        "PROJECTION[\"Mercator_Auxiliary_Sphere\"],PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_Northing\",0.0],"
        "PARAMETER[\"Central_Meridian\",0.0],PARAMETER[\"Standard_Parallel_1\",0.0],"
        "PARAMETER[\"Auxiliary_Sphere_Type\",0.0],UNIT[\"Meter\",1.0]]";
    auto system = testsupport::CoordSysFromWkt(esri3857);
    ASSERT_TRUE(system);
    // The text names an ellipsoid with flattening 298.257223563, so comparing the whole definition
    // shows that the projection name turns it into the spherical form.
    EXPECT_EQ(testsupport::DefinitionOf(system.get()), testsupport::DefinitionOfCode(3785));
}

// ESRI writes the parameters of a grads system in grads, without authority
// codes: they must still be read in the system's unit.
TEST(WktImport, GradsParametersWithoutAuthority) {
    const std::string esri27572 =
        "PROJCS[\"NTF_Paris_Lambert_Zone_II\",GEOGCS[\"GCS_NTF_Paris\",DATUM[\"D_NTF\",SPHEROID[\"Clarke_1880_IGN\","
        "6378249.2,293.466021293627]],PRIMEM[\"Paris\",2.33722917],UNIT[\"Grad\",0.0157079632679489]],"
        "PROJECTION[\"Lambert_Conformal_Conic\"],PARAMETER[\"False_Easting\",600000.0],"
        "PARAMETER[\"False_Northing\",2200000.0],PARAMETER[\"Central_Meridian\",0.0],"
        "PARAMETER[\"Standard_Parallel_1\",52.0],PARAMETER[\"Scale_Factor\",0.99987742],"
        "PARAMETER[\"Latitude_Of_Origin\",52.0],UNIT[\"Meter\",1.0]]";
    int ok = 0;
    CoordSysParams p = Apply(esri27572, &ok);
    ASSERT_EQ(ok, 1);
    // 52 grads times 0.9 is 46.8 degrees. The tolerance absorbs rounding in the unit conversion.
    EXPECT_NEAR(p.GetParameter(ProjParam::LatitudeOfOrigin, 0), 46.8, 1e-9);
    // The text's central meridian is 0 counted from Paris; the value read back is counted from
    // Greenwich, so the Paris offset is added.
    EXPECT_NEAR(p.GetParameter(ProjParam::CentralMeridian, 0), 2.33722917, 1e-12);
    // Standard_Parallel_1 is present too, but Scale_Factor still makes this the one-parallel form.
    EXPECT_EQ(p.projectionType, 54);
}

TEST(WktImport, OutOfRangeAuthorityCodesNameNothing) {
    int ok = 0;
    // 1e300 is a valid double but fits no int, and converting such a value is undefined in C++, so
    // the range has to be checked first. The bad code is dropped and the description is still
    // accepted.
    const CoordSysParams p = Apply("GEOGCS[\"g\",AUTHORITY[\"EPSG\",\"1e300\"]]", &ok);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(p.gcsCode, 0);
}

}  // namespace
}  // namespace korvel
