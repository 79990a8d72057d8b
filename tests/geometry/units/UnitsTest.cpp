// Geodesic distances against PROJ's geod, and the units-of-measure table.
#include "geometry/units/Geodesic.h"
#include "geometry/units/UnitsOfMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace korvel;

namespace {

// Runs tables of cases through the distance and unit functions and compares them with reference
// figures, or with each other where one is built on another. Points are longitude, then latitude,
// in degrees. The distance tests come first because the factor of an angular unit rests on them:
// at a valid point a degree is a geodesic length, and without one it is ArcLength on a sphere.
// Tolerances scale with the value where the formula approximates, and are zero or nearly so where
// a stored factor or plain arithmetic is expected.
TEST(GeodesicDistance, AgreesWithGeodAwayFromAntipodes) {
    // Expected metres from `geod +ellps=WGS84 -I` (PROJ 9.1). The formula is
    // Lambert's approximation: a few parts in 100,000.
    struct Case {
        const char* why;
        CPointFloat64 p, q;
        double metres;
    } cases[] = {
        {"one degree along the equator", {0, 0}, {1, 0}, 111319.491},
        {"one degree north from the equator", {0, 0}, {0, 1}, 110574.389},
        {"a degree of latitude centred on the equator", {0, -0.5}, {0, 0.5}, 110574.304},
        {"New York to Paris", {-74.006, 40.7128}, {2.3522, 48.8566}, 5852935.292},
        {"Sydney to London", {151.2093, -33.8688}, {-0.1276, 51.5072}, 16989294.705},
        {"San Francisco to Los Angeles", {-122.4194, 37.7749}, {-118.2437, 34.0522}, 559042.337},
        {"a quarter of the equator", {0, 0}, {90, 0}, 10018754.171},
        {"ninety metres", {10, 50}, {10.001, 50.0005}, 90.737},
    };
    for (const Case& c : cases) {
        // The tolerance is relative: about 176 m for New York to Paris, under 3 mm for the ninety
        // metres.
        EXPECT_NEAR(GeodesicDistance(c.p, c.q), c.metres, 3e-5 * c.metres) << c.why;
        EXPECT_NEAR(GeodesicDistance(c.q, c.p), c.metres, 3e-5 * c.metres) << c.why << " (reversed)";
    }
    // Compared exactly; a NaN from coincident points would fail here as well.
    EXPECT_EQ(GeodesicDistance({12.5, -3}, {12.5, -3}), 0);
}

TEST(GeodesicDistance, DegenerateFormulaCasesStayFinite) {
    // Pole to pole and equator antipodes make one term of the formula 0/0;
    // a pole reached at two longitudes is one place.
    struct Case {
        const char* why;
        CPointFloat64 p, q;
        // The tolerance is a fraction of the distance. For the equator antipodes 2e-3 allows about
        // 40 km, enough to accept both the route over a pole, 20003931 m, and half the equator,
        // 20037508 m.
        double metres, tolerance;
    } cases[] = {
        {"pole to pole", {0, 90}, {0, -90}, 20003931.459, 1e-5},
        {"equator antipodes", {0, 0}, {180, 0}, 20003931.459, 2e-3},
        {"nearly antipodal", {0, 0}, {179.5, 0.5}, 19936288.579, 1e-3},
        {"the north pole at two longitudes", {0, 90}, {50, 90}, 0, 0},
        {"the south pole at two longitudes", {-170, -90}, {20, -90}, 0, 0},
    };
    for (const Case& c : cases) {
        const double d = GeodesicDistance(c.p, c.q);
        ASSERT_TRUE(std::isfinite(d)) << c.why;
        // The added 1e-6 leaves the two zero distances some room for rounding, as their relative
        // part is 0.
        EXPECT_NEAR(d, c.metres, c.tolerance * c.metres + 1e-6) << c.why;
    }
}

TEST(ArcLength, HalfTurnsAndFractions) {
    // 12741994 is twice the radius, so this is radius times angle, about 111194.87 m.
    const double oneDegree = 12741994.0 * (0.017453292519943295 / 2);
    struct Case {
        // Each whole half turn counts as 20015077 m and the rest is measured as an arc, so 360.5
        // is two half turns and half a degree. 180 times oneDegree would be about 0.37 m more, far
        // outside the tolerance of 1e-6.
        double degrees, metres;
    } cases[] = {
        {0, 0},
        {1, oneDegree},
        {180, 20015077},
        {181, 20015077 + oneDegree},
        {360.5, 2 * 20015077.0 + 12741994.0 * (0.5 * 0.017453292519943295 / 2)},
        {-1, oneDegree},  // the fraction is measured unsigned
    };
    for (const Case& c : cases) EXPECT_NEAR(ArcLength(c.degrees), c.metres, 1e-6) << c.degrees;
    EXPECT_TRUE(std::isnan(ArcLength(NAN)));
    // Half turns are counted in floating point: no integer conversion to overflow.
    EXPECT_TRUE(std::isfinite(ArcLength(1e300)));
}

TEST(UnitsOfMeasure, TableHoldsFortyNineDistinctCodes) {
    const auto units = UnitsOfMeasure();
    // Stops here on a wrong size, because front and back below need a table that is not empty.
    ASSERT_EQ(units.size(), 49u);
    // A set drops duplicates, so finding 49 entries in it again proves that no code occurs twice.
    std::set<int> codes;
    for (const auto& u : units) {
        codes.insert(u.code);
        EXPECT_EQ(u.angular, u.code >= 9100) << u.code;
        EXPECT_GT(u.factor, 0) << u.code;
    }
    EXPECT_EQ(codes.size(), 49u);
    EXPECT_EQ(units.front().code, 9001);
    EXPECT_EQ(units.back().code, 9122);
}

TEST(GetUnitFactor, LinearAngularAndUnknown) {
    const CPointFloat64 origin{0, 0};
    // Latitude 95 does not exist, so a lookup here must fall back to the sphere as if no point had
    // been given.
    const CPointFloat64 beyondThePole{0, 95};
    const double sphereDegree = ArcLength(1);
    struct Case {
        const char* why;
        int code;
        // Null stands for no point; otherwise it is the address of one of the locals above.
        const CPointFloat64* at;
        double factor, tolerance;
    } cases[] = {
        {"metre", 9001, nullptr, 1, 0},
        {"US survey foot", 9003, &origin, 0.304800609601219, 0},
        {"unknown code", 1234, nullptr, 1, 0},
        {"degree at the equator: the geodesic degree of latitude", 9102, &origin, 110574.304, 3e-5 * 110574},
        {"degree without a point: the sphere", 9102, nullptr, sphereDegree, 1e-6},
        {"degree at an invalid point: the sphere", 9102, &beyondThePole, sphereDegree, 1e-6},
        {"radian", 9101, nullptr, sphereDegree * 57.29577951308232, 1e-3},
        {"arc second", 9104, nullptr, sphereDegree / 3600, 1e-6},
        {"grad", 9105, nullptr, sphereDegree * 0.9, 1e-3},
    };
    // The equator case allows about 3.3 m, while the sphere's degree is some 620 m longer, so the
    // two ways of measuring a degree cannot be mistaken for each other.
    for (const Case& c : cases) EXPECT_NEAR(GetUnitFactor(c.code, c.at), c.factor, c.tolerance) << c.why;
    EXPECT_GT(GetUnitFactor(9102, &origin), 110000);
    // 111000 lies between the geodesic degree at the equator, about 110574, and the sphere's,
    // about 111195, so a missing point is not being read as (0, 0).
    EXPECT_GT(GetUnitFactor(9102, nullptr), 111000);
}

TEST(ConvertUnits, ThroughMetres) {
    EXPECT_EQ(ConvertUnits(1, 9036, 9001, nullptr), 1000);
    // 5280 * 0.3048 = 1609.344 metres, divided by the same length for the mile. The steps may
    // round, hence the comparison within a few units in the last place.
    EXPECT_DOUBLE_EQ(ConvertUnits(5280, 9002, 9093, nullptr), 1);  // feet in a mile
    EXPECT_DOUBLE_EQ(ConvertUnits(2, 1234, 9001, nullptr), 2);     // unknown codes count as metres
    const CPointFloat64 at{10, 60};
    // The degree at latitude 60 is the meridian length centred there, from 59.5 to 60.5.
    EXPECT_NEAR(ConvertUnits(1, 9102, 9001, &at), GeodesicDistance({10, 60.5}, {10, 59.5}), 1e-6);
}

TEST(FindUnitCode, FirstExactFactor) {
    struct Case {
        double factor;
        int code;
    } cases[] = {{1.0, 9001}, {0.3048, 9002}, {0.015707963267949, 9105}, {1852.0, 9030},
                 {0.30480000001, -7}, {0.0174532925199433, 9102}};
    // -7 is the fallback handed back when nothing matches. 0.30480000001 is very near the factor
    // of 9002 and still gets it, because factors are compared exactly.
    for (const Case& c : cases) EXPECT_EQ(FindUnitCode(c.factor, -7), c.code) << c.factor;
}

TEST(DistanceIndex, ConversionsBetweenEntries) {
    // Entries are picked by position, not by unit code. The foot here is the US survey foot: 1000
    // * 39.37 / 12 = 3280.833333, where the international foot would give 3280.839895.
    struct Case {
        double value;
        int from, to;
        double expected;
    } cases[] = {
        {1, 0, 1, 1.609344},                  // mile to kilometre
        {1000, 3, 2, 3280.833333},            // metres to feet
        {1, 4, 3, ArcLength(1)},              // a degree by arc length
        {2, 4, 1, ArcLength(2) * 0.001},
        {1, 9, 3, 0},                         // no such entry
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ConvertDistanceByIndex(c.value, c.from, c.to), c.expected, 1e-9 * std::fabs(c.expected) + 1e-12)
            << c.from << "->" << c.to;
    // The same degree of the equator as in the first table, 111319.491 m, now in kilometres; 1e-3
    // allows one metre.
    EXPECT_NEAR(DistanceInUnits({0, 0}, {1, 0}, 1), 111.319491, 1e-3);
    EXPECT_EQ(DistanceInUnits({0, 0}, {1, 0}, 5), 0);
}

}  // namespace
