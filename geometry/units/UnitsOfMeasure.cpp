/*
 * Converts measures by way of metres. A code is looked up in the table; a linear factor is used as
 * it stands, while an angular one is turned into metres along the ground, at a point or on the
 * mean sphere. The distance-index functions bypass that table and use the two constant arrays of
 * the header. Unknown codes act as metres, whereas a bad index yields 0.
 */
#include "geometry/units/UnitsOfMeasure.h"

#include "geometry/units/Geodesic.h"

namespace korvel {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// Row order matters to FindUnitCode where factors repeat: 1.0 finds 9001 before 9101, and the
// degree factor finds 9102 before 9122.
constexpr SUnitOfMeasure kUnits[] = {
    {9001, 1.0, false},  // mcMeter
    {9002, 0.3048, false},  // mcFoot
    {9003, 0.304800609601219, false},  // mcSurveyFoot
    {9004, 0.304812252984506, false},  // mcAmericanFoot
    {9005, 0.304797265, false},  // mcClarkeFoot
    {9006, 0.304799510248147, false},  // mcIndianFoot
    {9007, 0.2011661949, false},  // mcLink
    {9008, 0.201167824943759, false},  // mcBenoitLink
    {9009, 0.201167651215526, false},  // mcSearsLink
    {9010, 20.1167824943759, false},  // mcBenoitChain
    {9011, 20.1167651215526, false},  // mcSearsChain
    {9012, 0.914398414616029, false},  // mcSearsYard
    {9013, 0.914398530744441, false},  // mcIndianYard
    {9014, 1.8288, false},  // mcFathom
    {9030, 1852.0, false},  // mcNauticalMile
    {9031, 1.00000135965, false},  // mcGermanMeter
    {9032, 0.304799471538676, false},  // mcSearsFoot
    {9033, 20.1168402336805, false},  // mcChainUS
    {9034, 0.201168402336805, false},  // mcLinkUS
    {9035, 1609.34721869444, false},  // mcMileUS
    {9036, 1000.0, false},  // mcKilometer
    {9037, 0.914391795, false},  // mcYardClarke
    {9038, 20.11661949, false},  // mcChainClarke
    {9050, 0.9143992, false},  // mcYardBenoit1895A
    {9051, 0.304799733333333, false},  // mcFootBenoit1895A
    {9052, 20.1167824, false},  // mcChainBenoit1895A
    {9053, 0.201167824, false},  // mcLinkBenoit1895A
    {9060, 0.914399204289812, false},  // mcYardBenoit1895B
    {9061, 0.304799734763271, false},  // mcFootBenoit1895B
    {9070, 0.304800833333333, false},  // mcFoot1865
    {9081, 0.30479841, false},  // mcFootIndian1937
    {9082, 0.3047996, false},  // mcFootIndian1962
    {9083, 0.3047995, false},  // mcFootIndian1975
    {9085, 0.91439523, false},  // mcYardIndian1937
    {9086, 0.9143988, false},  // mcYardIndian1962
    {9087, 0.9143985, false},  // mcYardIndian1975
    {9093, 1609.344, false},  // mcMile
    {9094, 0.304799710181509, false},  // mcFootGoldCoast
    {9101, 1.0, true},  // mcRadian
    {9102, 0.0174532925199433, true},  // mcDegree
    {9103, 0.000290888208665722, true},  // mcArcMinute
    {9104, 4.84813681109536e-06, true},  // mcArcSecond
    {9105, 0.015707963267949, true},  // mcGrad
    {9106, 0.015707963267949, true},  // mcGon
    {9109, 1e-06, true},  // mcMicroradian
    {9112, 0.00015707963267949, true},  // mcMinuteCentesimal
    {9113, 1.5707963267949e-06, true},  // mcSecondCentesimal
    {9114, 0.00098174770424681, true},  // mcMil6400
    {9122, 0.0174532925199433, true},  // no type-library member
};
static_assert(std::size(kUnits) == 49);

// The result points into the static table, so it stays valid and is not to be freed; null means an
// unknown code.
const SUnitOfMeasure* FindUnit(int code) {
    for (const SUnitOfMeasure& unit : kUnits)
        if (unit.code == code) return &unit;
    return nullptr;
}

bool IsDistanceIndex(int index) { return index >= 0 && index < kDistanceIndexCount; }

}  // namespace

std::span<const SUnitOfMeasure> UnitsOfMeasure() { return kUnits; }

double GetUnitFactor(int code, const CPointFloat64* point) {
    const SUnitOfMeasure* unit = FindUnit(code);
    if (!unit) return 1.0;
    if (!unit->angular) return unit->factor;
    if (point && IsValidLonLat(*point)) {
        // Half a degree is taken to each side. At latitude 90 the upper end is 90.5, which works
        // because GeodesicDistance does no range check.
        const double metresPerDegree =
            GeodesicDistance({point->x, point->y + 0.5}, {point->x, point->y - 0.5});
        // Radians per unit times degrees per radian gives degrees per unit: about 1 for 9102 and
        // 1/60 for 9103.
        return metresPerDegree * unit->factor * kDegreesPerRadian;
    }
    // One degree on the mean sphere is about 111195 metres.
    return ArcLength(1.0) * unit->factor * kDegreesPerRadian;
}

double ConvertUnits(double value, int fromCode, int toCode, const CPointFloat64* point) {
    // 2 miles (9093) to kilometres (9036) is 1609.344 × 2 / 1000 = 3.218688. Between two angular
    // units the metres per degree cancel out.
    return GetUnitFactor(fromCode, point) * value / GetUnitFactor(toCode, point);
}

int FindUnitCode(double factor, int defaultCode) {
    for (const SUnitOfMeasure& unit : kUnits)
        if (unit.factor == factor) return unit.code;
    return defaultCode;
}

double DistanceInUnits(const CPointFloat64& p, const CPointFloat64& q, int index) {
    if (!IsDistanceIndex(index)) return 0.0;
    return GeodesicDistance(p, q) * kDistanceUnitsPerMetre[index];
}

double ConvertDistanceByIndex(double value, int fromIndex, int toIndex) {
    if (!IsDistanceIndex(fromIndex) || !IsDistanceIndex(toIndex)) return 0.0;
    // Degrees go through the arc formula, not the array entry: 1 degree to kilometres gives about
    // 111.195.
    if (fromIndex == 4) return ArcLength(value) * kDistanceUnitsPerMetre[toIndex];
    // The two arrays are rounded separately, so equal indices do not return the value unchanged: 1
    // mile to miles gives about 1.00005.
    return value * kMetresPerDistanceUnit[fromIndex] * kDistanceUnitsPerMetre[toIndex];
}

}  // namespace korvel
