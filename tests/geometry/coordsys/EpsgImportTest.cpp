// The generated tables and the import of a code into the native record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "CoordSysTestSupport.h"
#include "geometry/coordsys/CNativeProjection.h"
#include "geometry/coordsys/EpsgTables.h"

namespace korvel {
namespace {

// Checks the EPSG tables and the way from a code to a usable projection. The tables are first
// tested for order and content; their rows then go through SetCodeCore or CoordSysFromCode into a
// record, on to BuildProj4Definition, and from there to PROJ. Further tests pin single fields of
// two records, the codes that are refused, the angle and unit conversions, and the datum shift
// against projinfo. The helper here compares neighbours with a strict less-than, so one pass finds
// both a row out of order and a repeated code.
template <class Row>
void ExpectSortedUnique(std::span<const Row> rows, const char* table) {
    for (size_t i = 1; i < rows.size(); ++i) ASSERT_LT(rows[i - 1].code, rows[i].code) << table << " row " << i;
}

TEST(EpsgTables, SortedByUniqueCodeAndCovering) {
    ExpectSortedUnique(EpsgEllipsoids(), "ellipsoids");
    ExpectSortedUnique(EpsgGeographicSystems(), "geographic");
    ExpectSortedUnique(EpsgProjectedSystems(), "projected");
    ExpectSortedUnique(EpsgUnits(), "units");
    ExpectSortedUnique(EpsgPrimeMeridians(), "prime meridians");
    ExpectSortedUnique(CodeWktTable(), "code-to-WKT");
    // The order check passes on an empty table, so the sizes are tested too. These are lower
    // bounds and leave room for added rows, whereas the code-to-WKT table must have exactly 446.
    EXPECT_GE(EpsgEllipsoids().size(), 44u);
    EXPECT_GE(EpsgGeographicSystems().size(), 322u);
    EXPECT_GE(EpsgProjectedSystems().size(), 2373u);
    EXPECT_GE(EpsgUnits().size(), 71u);
    EXPECT_GE(EpsgPrimeMeridians().size(), 13u);
    EXPECT_EQ(CodeWktTable().size(), 446u);
    // The range has 13 codes without a gap, and one missing code is reported by its number.
    for (int code = 8901; code <= 8913; ++code) EXPECT_TRUE(FindPrimeMeridian(code)) << code;
    EXPECT_FALSE(FindProjectedSystem(3785)) << "the code-to-WKT row decides 3785";
}

TEST(EpsgTables, CodeWktRowsCarryTheirOwnAuthority) {
    // One row is compared in full. Its spheroid has an inverse flattening of 0.0, a sphere, which
    // is why the definition text of 3785 has a equal to b.
    const std::u16string part3785 =
        u"PROJCS[\"WGS84_Pseudo_Mercator\",GEOGCS[\"Popular Visualisation\",DATUM[\"Popular Visualisation Datum\","
        u"SPHEROID[\"Popular Visualisation Sphere\",6378137,0.0]],PRIMEM[\"Greenwich\",0],"
        u"UNIT[\"Degree\",0.017453292519943295]],PROJECTION[\"Mercator\"],PARAMETER[\"False_Easting\",0],"
        u"PARAMETER[\"False_Northing\",0],PARAMETER[\"Central_Meridian\",0],PARAMETER[\"Latitude_of_origin\",0],"
        u"UNIT[\"Meter\",1],AUTHORITY[\"EPSG\",\"3785\"]]";
    ASSERT_TRUE(FindCodeWkt(3785));
    EXPECT_EQ(std::u16string(FindCodeWkt(3785)->wkt), part3785);
    for (const SCodeWkt& row : CodeWktTable()) {
        const std::u16string text = row.wkt;
        const std::string code = std::to_string(row.code);
        // The digits are widened one by one, which works because they are ASCII. For 3785 the tail
        // ends in the quoted code and two brackets, one closing AUTHORITY and one PROJCS or
        // GEOGCS.
        const std::u16string tail = u",AUTHORITY[\"EPSG\",\"" + std::u16string(code.begin(), code.end()) + u"\"]]";
        // Guards the subtraction in the next line: on a shorter text the unsigned difference would
        // wrap and substr would throw.
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << row.code;
    }
    // The catalogue the enumeration follows: 103300 is Belge Lambert 1972.
    EXPECT_NE(std::u16string(FindCodeWkt(103300)->wkt).find(u"Belge_Lambert_1972"), std::u16string::npos);
}

// Every code-to-WKT row sets, keeps its code through the AUTHORITY node,
// and gives a definition PROJ accepts.
TEST(EpsgImport, EveryCodeWktRowSetsAndTransforms) {
    for (const SCodeWkt& row : CodeWktTable()) {
        SCOPED_TRACE(row.code);
        auto system = testsupport::CoordSysFromCode(row.code);
        // The checks below dereference the system, so a null one ends the test instead of going on
        // to the next row.
        ASSERT_TRUE(system);
        EXPECT_EQ(system->GetCode(), row.code);
        // The table does not say which rows are geographic, so the expectation goes by number:
        // 37001 to 37999 and from 104000 up. 103300, for example, falls outside both and must be
        // projected.
        const bool geographic = (row.code >= 37001 && row.code <= 37999) || row.code >= 104000;
        EXPECT_EQ(system->IsProjected(), geographic ? 0 : 1);
        // World Hotine (two points) has its first point on the equator,
        // which PROJ's omerc refuses.
        if (row.code == 53025 || row.code == 54025) continue;
        EXPECT_TRUE(system->GetNativeProjection()) << testsupport::DefinitionOf(system.get());
    }
}

// Every row of a method the system draws sets and makes a PROJ system; the
// rows of other methods are refused.
TEST(EpsgImport, EveryProjectedRowOfADrawnMethodWorks) {
    // EPSG method codes that must both set and be accepted by PROJ. 9816 and 1024 are left out
    // because the loop deals with them separately.
    const std::set<int> drawn = {9801, 9802, 9803, 9804, 9805, 9806, 9807, 9808, 9809, 9810, 9811, 9812, 9813, 9814,
                                 9815, 9817, 9818, 9819, 1041, 9820, 9821, 9822, 9823, 9829, 9834};
    int made = 0;
    CNativeProjection native;
    for (const SEpsgProjected& row : EpsgProjectedSystems()) {
        // A new record for each row, so nothing set by one code can leak into the next.
        CoordSysParams params;
        const int set = SetCodeCore(params, row.code);
        // Pseudo Mercator (1024) is drawn as the spherical Mercator.
        if (!drawn.count(row.methodCode) && row.methodCode != 9816 && row.methodCode != 1024) {
            // A row of another method is present in the table but must be refused, which is better
            // than a map drawn with the wrong projection.
            EXPECT_EQ(set, 0) << row.code << " method " << row.methodCode;
            continue;
        }
        ASSERT_EQ(set, 1) << row.code;
        std::string text;
        ASSERT_TRUE(BuildProj4Definition(params, text));
        // Rows of 9816 must set and give a text, but PROJ may refuse that text without failing the
        // test. For the other methods a refusal is an error.
        if (native.Make(text)) ++made;
        else if (row.methodCode != 9816)  // Tunisia Mining Grid: no PROJ form
            ADD_FAILURE() << row.code << ": PROJ refuses " << text;
    }
    // Keeps the loop from passing with little done. It asks for far more working rows than the
    // minimum table size of 2373 checked above.
    EXPECT_GT(made, 5000);
}

TEST(EpsgImport, EveryGeographicRowSetsAndMakes) {
    CNativeProjection native;
    for (const SEpsgGeographic& row : EpsgGeographicSystems()) {
        CoordSysParams params;
        ASSERT_EQ(SetCodeCore(params, row.code), 1) << row.code;
        std::string text;
        // Stops at the first row without a text, while a text that PROJ refuses is reported and
        // the loop goes on.
        ASSERT_TRUE(BuildProj4Definition(params, text));
        EXPECT_TRUE(native.Make(text)) << row.code << ": " << text;
    }
}

TEST(EpsgImport, NtfParisInGrads) {
    CoordSysParams p;
    ASSERT_EQ(SetCodeCore(p, 4807), 1);
    EXPECT_EQ(p.projected, 0);
    EXPECT_EQ(p.unknown, 0);
    EXPECT_EQ(p.gcsCode, 4807);
    EXPECT_EQ(p.angularUnitCode, 9105);
    // The record holds radians per unit, so dividing by the radians in a degree gives back 0.9
    // degrees per grad.
    EXPECT_NEAR(p.angularUnit / kRadiansPerDegree, 0.9, 1e-15);
    EXPECT_EQ(p.primeMeridianCode, 8903);
    // Held in degrees although the system counts in grads: 2.5969213 grads * 0.9 = 2.33722917.
    EXPECT_NEAR(p.primeMeridian, 2.33722917, 1e-12);
    // Three values, so the definition of 4807 writes a three-value +towgs84 without trailing
    // zeros.
    EXPECT_EQ(p.towgs84Count, 3);
    EXPECT_EQ(p.hasTowgs84, 1);
    EXPECT_EQ(p.towgs84[0], -168);
    EXPECT_EQ(p.towgs84[1], -60);
    EXPECT_EQ(p.towgs84[2], 320);
    EXPECT_STREQ(p.gcsName, "NTF (Paris)");
}

TEST(EpsgImport, ProjectedRecord) {
    CoordSysParams p;
    ASSERT_EQ(SetCodeCore(p, 32633), 1);
    EXPECT_EQ(p.projected, 1);
    EXPECT_EQ(p.pcsCode, 32633);
    // A projected record also carries the code of its geographic system and that system's datum,
    // not just its own.
    EXPECT_EQ(p.gcsCode, 4326);
    EXPECT_EQ(p.datumCode, 6326);
    EXPECT_EQ(p.linearUnitCode, 9001);
    EXPECT_EQ(p.linearUnit, 1.0);
    EXPECT_EQ(p.projectionType, 6);
    // Read through the access and not from the slots, so the values are in degrees and metres
    // whatever units the record stores.
    EXPECT_DOUBLE_EQ(p.GetParameter(ProjParam::CentralMeridian, 0), 15.0);
    EXPECT_DOUBLE_EQ(p.GetParameter(ProjParam::ScaleFactor, 1), 0.9996);
    EXPECT_DOUBLE_EQ(p.GetParameter(ProjParam::FalseEasting, 0), 500000.0);
}

TEST(EpsgImport, RefusedCodes) {
    struct Case {
        int code;
        const char* why;
    };
    // Two kinds of refusal are mixed: the first four codes have a row whose method is not
    // supported, and the others have no row.
    const Case cases[] = {
        {2218, "Lambert west orientated"}, {2963, "Bonne south orientated"}, {2985, "polar stereographic C"},
        {32600, "zoned transverse Mercator"}, {0, "no code"},
        {123, "in no table"},   {-4326, "negative"},   {999999999, "in no table"},
    };
    for (const Case& c : cases) {
        CoordSysParams p;
        p.gcsCode = 77;
        EXPECT_EQ(SetCodeCore(p, c.code), 0) << c.code << " " << c.why;
    }
    // A code in no table leaves the record as it was.
    CoordSysParams p;
    p.gcsCode = 77;
    SetCodeCore(p, 123);
    EXPECT_EQ(p.gcsCode, 77);
    // Shows that these four were refused for their method. Were the rows missing, the loop above
    // would pass for the wrong reason.
    for (int code : {2218, 2963, 2985, 32600}) EXPECT_TRUE(FindProjectedSystem(code)) << code;
}

TEST(EpsgImport, AngleToDegrees) {
    struct Case {
        double value;
        int unit;
        double degrees;
    };
    // Unit 9110 packs degrees, minutes and seconds into the decimals: 52.0922178 is 52 degrees 09
    // minutes 22.178 seconds. Missing digits count as zeros, so 4.5 means 50 minutes and gives
    // 4.8333, not 4.5 degrees. The sign covers the whole angle: -55.3 is -(55 + 30 / 60) = -55.5.
    const Case cases[] = {
        {-55.3, 9110, -55.5},
        {-17.4, 9110, -17.0 - 40.0 / 60.0},
        {52.0922178, 9110, 52.0 + 9.0 / 60.0 + 22.178 / 3600.0},
        {5.23155, 9110, 5.0 + 23.0 / 60.0 + 15.5 / 3600.0},
        {4.5, 9110, 4.0 + 50.0 / 60.0},
        {7.0, 9110, 7.0},
        {1.0, 9101, 57.29577951308232},
        {90.0, 9103, 1.5},
        {5400.0, 9104, 1.5},
        {52.0, 9105, 46.8},
        {100.0, 9106, 90.0},
        {12.5, 9102, 12.5},
        {12.5, 9122, 12.5},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(AngleToDegrees(c.value, c.unit), c.degrees, 1e-12) << c.value << " in " << c.unit;
}

TEST(EpsgImport, UnitInfo) {
    const char* name = nullptr;
    double value = 0;
    // The value is in degrees per unit, unlike angularUnit in the record, which is in radians.
    ASSERT_TRUE(GetAngularUnitInfo(9105, &name, &value));
    EXPECT_EQ(value, 0.9);
    ASSERT_TRUE(GetAngularUnitInfo(9102, &name, &value));
    EXPECT_STREQ(name, "degree");
    EXPECT_NEAR(value, 1.0, 1e-12);
    EXPECT_FALSE(GetAngularUnitInfo(9999, &name, &value));
    ASSERT_TRUE(GetLinearUnitInfo(9003, &name, &value));
    // Metres per unit, and close enough to the ratio to tell the US survey foot from 0.3048.
    EXPECT_NEAR(value, 1200.0 / 3937.0, 1e-15);
    EXPECT_FALSE(GetLinearUnitInfo(12345, &name, &value));
    double a = 0, invf = 0;
    ASSERT_TRUE(GetEllipsoidInfo(7008, &name, &a, &invf));  // Clarke 1866: given by its axes
    EXPECT_EQ(a, 6378206.4);
    // Derived from the two axes as a / (a - b).
    EXPECT_NEAR(invf, 294.978698213898, 1e-9);
    ASSERT_TRUE(GetEllipsoidInfo(7035, &name, &a, &invf));  // a sphere
    // With equal axes that quotient has no value, so 0 stands for a sphere, the same convention
    // the definition text relies on.
    EXPECT_EQ(invf, 0.0);
}

// The datum shift is PROJ's own choice where cs2cs applies no other one in
// the system's area (S-JTSK and Pulkovo 1942 get the one cs2cs applies
// there; DatumShiftTest compares those with cs2cs).
TEST(EpsgImport, DatumShiftIsProjsChoice) {
    if (!testsupport::HaveTool("projinfo")) GTEST_SKIP() << "projinfo (proj-bin) missing";
    for (int code : {4807, 4314, 4150, 4258}) {
        SCOPED_TRACE(code);
        const auto theirs = testsupport::DefinitionTokens(testsupport::ProjinfoDefinition("EPSG:" + std::to_string(code)));
        // Must come before the lookup with at(), which throws if the token is absent.
        ASSERT_TRUE(theirs.count("+towgs84"));
        CoordSysParams p;
        ASSERT_EQ(SetCodeCore(p, code), 1);
        std::vector<double> expected;
        std::string list = theirs.at("+towgs84");
        // Splits the list at its commas. At the last value find returns npos; substr then cuts the
        // oversized length down to the end of the string, and the break ends the loop.
        for (size_t start = 0; start <= list.size();) {
            const size_t comma = list.find(',', start);
            expected.push_back(std::stod(list.substr(start, comma - start)));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        ASSERT_EQ(p.hasTowgs84, 1);
        for (int i = 0; i < p.towgs84Count; ++i) EXPECT_NEAR(p.towgs84[i], expected[i], 1e-9) << i;
        // The two lists may differ in length: a record with three values agrees with a seven-value
        // list if the last four are exactly 0.
        for (size_t i = p.towgs84Count; i < expected.size(); ++i) EXPECT_EQ(expected[i], 0.0) << i;
    }
}

}  // namespace
}  // namespace korvel
