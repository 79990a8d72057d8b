/*
 * Turns a code into a filled record. SetCodeCore picks the table that holds the code and passes
 * the row to ImportGeographic or ImportProjected; Web Mercator and rows of ready text go through
 * the WKT parser instead. A projected row first imports its geographic base, then each parameter
 * is brought to degrees east of Greenwich and metres and given to SetParameter, which stores it in
 * the system's own units. The prime meridian and both units must therefore be in the record before
 * the first parameter is. Names are stored as pointers, so they have to come from the tables or
 * from literals.
 */
#include "geometry/coordsys/EpsgImport.h"

#include "geometry/coordsys/WktImport.h"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <string>

namespace korvel {

namespace {

// The unit table gives angular units in radians; this factor brings them to the degrees used here.
constexpr double kDegreesPerRadian = 57.29577951308232;

// One projection parameter of a method: the index it fills and the EPSG
// parameter codes that may carry it, the first present one winning. The
// dataset has renumbered some parameters since the methods were first
// coded (Krovak's longitude of origin is 8833 now, its azimuth 1036, its
// false origin 8806/8807), so both codes are accepted.
struct SParameterSource {
    int index;
    // Entries that list one code leave the second at 0, which is skipped. The first code also
    // decides the default when the row carries neither.
    int codes[2];
};

struct SMethod {
    std::initializer_list<int> methods;
    int projectionType;
    std::initializer_list<SParameterSource> parameters;
};

// The small numbers are ProjParam indexes: {0, {8823}} puts parameter 8823 into StandardParallel1.
// Each method code appears in one entry. The zero codes of method 9823 match no slot, so its false
// easting and northing are written as 0 instead of staying unset.
const SMethod kMethods[] = {
    // Lambert Conic Conformal (1SP), and the near-conformal variant.
    {{9801, 9817}, 54, {{3, {8801}}, {6, {8802}}, {8, {8805}}, {4, {8806}}, {5, {8807}}}},
    {{9802}, 20, {{0, {8823}}, {1, {8824}}, {3, {8821}}, {6, {8822}}, {4, {8826}}, {5, {8827}}}},
    {{9803}, 55, {{0, {8823}}, {1, {8824}}, {3, {8821}}, {6, {8822}}, {4, {8826}}, {5, {8827}}}},
    {{9804}, 4, {{3, {8801}}, {6, {8802}}, {8, {8805}}, {4, {8806}}, {5, {8807}}}},
    // Mercator (variant B) is defined by its standard parallel (8823),
    // which becomes lat_ts.
    {{9805}, 4, {{0, {8823}}, {3, {8801}}, {6, {8802}}, {8, {8805}}, {4, {8806}}, {5, {8807}}}},
    {{9806}, 28, {{3, {8801}}, {6, {8802}}, {4, {8806}}, {5, {8807}}}},
    {{9807}, 6, {{3, {8801}}, {6, {8802}}, {8, {8805}}, {4, {8806}}, {5, {8807}}}},
    {{9808}, 59, {{3, {8801}}, {6, {8802}}, {8, {8805}}, {4, {8806}}, {5, {8807}}}},
    // Oblique Stereographic is the double projection PROJ calls sterea.
    {{9809}, 58, {{3, {8801}}, {6, {8802}}, {8, {8805}}, {4, {8806}}, {5, {8807}}}},
    {{9810}, 57, {{3, {8801}}, {6, {8802}}, {8, {8805}}, {4, {8806}}, {5, {8807}}}},
    {{9811}, 40, {{3, {8801}}, {6, {8802}}, {4, {8806}}, {5, {8807}}}},
    // Hotine Oblique Mercator variant A: false origin at the natural origin.
    {{9812}, 36, {{15, {8811}}, {14, {8812}}, {9, {8813}}, {16, {8814}}, {8, {8815}}, {4, {8806}}, {5, {8807}}}},
    {{9813, 9814}, 53, {{15, {8811}}, {14, {8812}}, {9, {8813}}, {16, {8814}}, {8, {8815}}, {4, {8806}}, {5, {8807}}}},
    {{9815}, 53, {{15, {8811}}, {14, {8812}}, {9, {8813}}, {16, {8814}}, {8, {8815}}, {4, {8816}}, {5, {8817}}}},
    {{9816}, 60, {{3, {8821}}, {6, {8822}}, {4, {8826}}, {5, {8827}}}},
    {{9818}, 21, {{3, {8801}}, {6, {8802}}, {4, {8806}}, {5, {8807}}}},
    // Krovak, and its north-orientated form, which PROJ's krovak gives.
    {{9819, 1041},
     39,
     {{15, {8811}}, {14, {8812, 8833}}, {9, {8813, 1036}}, {17, {8818}}, {8, {8819}}, {4, {8816, 8806}}, {5, {8817, 8807}}}},
    {{9820}, 33, {{15, {8801}}, {14, {8802}}, {4, {8806}}, {5, {8807}}}},
    {{9821}, 33, {{15, {8828}}, {14, {8829}}, {4, {8806}}, {5, {8807}}}},
    {{9822}, 7, {{0, {8823}}, {1, {8824}}, {15, {8821}}, {14, {8822}}, {4, {8826}}, {5, {8827}}}},
    {{9823}, 52, {{3, {8801}}, {6, {8802}}, {4, {0}}, {5, {0}}}},
    // Polar Stereographic (variant B) has scale 1 at its standard parallel;
    // no parameter carries it, so the scale code stays at its default.
    {{9829}, 57, {{3, {8832}}, {6, {8833}}, {8, {8805}}, {4, {8806}}, {5, {8807}}}},
    {{9834}, 34, {{0, {8823}}, {6, {8802}}, {4, {8806}}, {5, {8807}}}},
};

// Null makes ImportProjected fail, so a method must be listed in kMethods before any system that
// uses it can be imported this way.
const SMethod* FindMethod(int code) {
    for (const SMethod& m : kMethods)
        for (int c : m.methods)
            if (c == code) return &m;
    return nullptr;
}

bool IsScaleCode(int code) { return code == 8805 || code == 8815 || code == 8819; }

// Rows give these longitudes relative to the system's prime meridian, so ReadRowParameter has to
// add it.
bool IsLongitudeCode(int code) {
    return code == 8802 || code == 8812 || code == 8822 || code == 8829 || code == 8830 || code == 8833;
}

// The value used when a row lacks the parameter: the neutral factor 1 for a scale, 90 degrees for
// the rectified grid angle (8814), and 0 for the rest.
double DefaultParameterValue(int code) {
    if (IsScaleCode(code)) return 1.0;
    if (code == 8814) return 90.0;
    return 0.0;
}

// The value of one parameter of a projected row, in degrees east of
// Greenwich and metres.
double ReadRowParameter(const SEpsgProjected& row, const SParameterSource& source, double primeMeridian) {
    const int primary = source.codes[0];
    double value = DefaultParameterValue(primary);
    int found = 0;
    for (int code : source.codes) {
        if (code == 0) continue;
        for (const SEpsgParameterSlot& slot : row.slots) {
            if (slot.code == 0 || slot.code != code) continue;
            const int unit = slot.unitCode;
            // This test comes first so that a scale whose unit code falls in the length or angle
            // range is not converted. A scale in unity (9201) fails it but is taken unchanged two
            // branches further on.
            if (IsScaleCode(code) && unit < 9200) {
                value = slot.value;
            } else if (unit >= 9100 && unit <= 9199) {
                value = AngleToDegrees(slot.value, unit);
            } else if (unit < 9001 || unit > 9099) {
                value = slot.value;
            } else {
                const char* name = nullptr;
                double metres = 1.0;
                // An unknown length unit counts as metres. With a known one, a false easting of
                // 2000000 in units of 0.3048 metres becomes 609600.
                if (!GetLinearUnitInfo(unit, &name, &metres)) metres = 1.0;
                value = slot.value * metres;
            }
            found = code;
            break;
        }
        // Leaving the outer loop here is what lets an earlier code win when the row carries both.
        if (found) break;
    }
    // The default is shifted too, so a missing longitude means the prime meridian itself: with a
    // meridian at 2.5 degrees it becomes 2.5, not 0. The code actually found decides, as the
    // alternatives need not be of the same kind.
    if (IsLongitudeCode(found ? found : primary)) value += primeMeridian;
    return value;
}

}  // namespace

double AngleToDegrees(double value, int unitCode) {
    switch (unitCode) {
        case 9101:
            return value * 180.0 / 3.141592653589793;
        case 9103:
            return value / 60.0;
        case 9104:
            return value / 3600.0;
        // A full circle has 400 of these units, so 100 becomes 90 degrees.
        case 9105:
        case 9106:
            return value * 180.0 / 200.0;
        // Works on decimal digits because the fraction is not a fraction of a degree: its first
        // two digits are minutes, the next two whole seconds and the rest decimals of a second.
        // For -1.30155 that gives 1 degree, 30 minutes and 15.5 seconds, so about -1.504306.
        case 9110: {
            // Infinity and NaN have no digits to split and pass through unchanged.
            if (!std::isfinite(value)) return value;
            // The digits as the dataset writes them: the shortest fixed
            // text that reads back as the same double.
            char buffer[400];
            // The sign is dropped here and put back at the end, so that it applies to minutes and
            // seconds as well as to degrees. The buffer is long enough for any finite double in
            // fixed notation.
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
            if (result.ec != std::errc()) return value;
            const std::string text(buffer, result.ptr);
            const size_t dot = text.find('.');
            const std::string whole = text.substr(0, dot);
            // Trailing zeros are absent from the shortest text, so the fraction is padded to four
            // digits before it is indexed. 52.3 gives "3", then "3000", which is 30 minutes and 0
            // seconds, or 52.5 degrees.
            std::string decimals = dot == std::string::npos ? std::string() : text.substr(dot + 1);
            while (decimals.size() < 4) decimals += '0';
            double degrees = 0.0;
            std::from_chars(whole.data(), whole.data() + whole.size(), degrees);
            const double minutes = (decimals[0] - '0') * 10 + (decimals[1] - '0');
            std::string secondsText = decimals.substr(2, 2) + "." + decimals.substr(4);
            if (secondsText.back() == '.') secondsText += '0';
            double seconds = 0.0;
            std::from_chars(secondsText.data(), secondsText.data() + secondsText.size(), seconds);
            const double magnitude = degrees + minutes / 60.0 + seconds / 3600.0;
            return value < 0 ? -magnitude : magnitude;
        }
        default:
            return value;
    }
}

// A table row takes precedence, and then the name is either "degree" or empty; names such as
// "radian" come only from the switch, when the table has no row. A zero denominator counts as one
// degree. On 0 the outputs are untouched.
int GetAngularUnitInfo(int code, const char** name, double* degrees) {
    if (const SEpsgUnit* row = FindUnit(code)) {
        *degrees = row->denominator == 0.0 ? 1.0 : row->numerator / row->denominator * kDegreesPerRadian;
        *name = (code == 9102 || code == 9107 || code == 9108 || code == 9110) ? "degree" : "";
        // Set outright so that rounding in the ratio cannot move it off 0.9.
        if (code == 9105) *degrees = 0.9;
        return 1;
    }
    switch (code) {
        case 9101:
            *name = "radian";
            *degrees = kDegreesPerRadian;
            return 1;
        case 9103:
            *name = "arc-minute";
            *degrees = 1.0 / 60.0;
            return 1;
        case 9104:
            *name = "arc-second";
            *degrees = 1.0 / 3600.0;
            return 1;
        case 9105:
            *name = "grad";
            *degrees = 0.9;
            return 1;
        case 9106:
            *name = "gon";
            *degrees = 0.9;
            return 1;
        case 9109:
            *name = "microradian";
            *degrees = 0.00005729577951308238;
            return 1;
        case 9102:
        case 9107:
        case 9108:
        case 9110:
            *name = "degree";
            *degrees = 1.0;
            return 1;
        default:
            return 0;
    }
}

int GetLinearUnitInfo(int code, const char** name, double* metres) {
    if (code == 9001) {
        *name = "metre";
        *metres = 1.0;
        return 1;
    }
    const SEpsgUnit* row = FindUnit(code);
    if (!row) return 0;
    *name = row->name;
    *metres = row->denominator > 0.0 ? row->numerator / row->denominator : 0.0;
    return 1;
}

int GetPrimeMeridianInfo(int code, const char** name, double* degrees) {
    const SEpsgPrimeMeridian* row = FindPrimeMeridian(code);
    // A row without a unit cannot be read as an angle, so it counts as missing. A usable one, such
    // as 2.5969213 in unit 9105, gives 2.33722917 degrees.
    if (!row || row->unitCode <= 0) return 0;
    *name = row->name;
    *degrees = AngleToDegrees(row->longitude, row->unitCode);
    return 1;
}

int GetEllipsoidInfo(int code, const char** name, double* semiMajor, double* inverseFlattening) {
    const SEpsgEllipsoid* row = FindEllipsoid(code);
    if (!row || row->semiMajor == 0.0) return 0;
    const char* unitName = nullptr;
    double metres = 1.0;
    if (!GetLinearUnitInfo(row->unitCode, &unitName, &metres)) metres = 1.0;
    const double a = row->semiMajor * metres;
    const double b = row->semiMinor * metres;
    *name = row->name;
    *semiMajor = a;
    // The table's own value is preferred; otherwise it is derived from the axes, where 6378206.4
    // and 6356583.8 give about 294.9787. Equal axes are a sphere and would divide by zero, hence
    // the 0.
    if (row->inverseFlattening != 0.0)
        *inverseFlattening = row->inverseFlattening;
    else
        *inverseFlattening = a == b ? 0.0 : a / (a - b);
    return 1;
}

// Expects a freshly reset record: a row without a shift leaves the towgs84 fields alone, so values
// from an earlier system would survive.
int ImportGeographic(CoordSysParams& params, const SEpsgGeographic& row) {
    params.gcsCode = row.code;
    params.datumCode = row.datumCode;
    params.primeMeridianCode = row.primeMeridianCode;
    params.angularUnitCode = row.angularUnitCode;
    params.ellipsoidCode = row.ellipsoidCode;
    params.gcsName = row.name;
    params.datumName = row.datumName;
    if (!GetPrimeMeridianInfo(row.primeMeridianCode, &params.primeMeridianName, &params.primeMeridian)) return 0;
    if (!GetEllipsoidInfo(row.ellipsoidCode, &params.ellipsoidName, &params.semiMajor, &params.inverseFlattening))
        return 0;
    const char* unitName = nullptr;
    double degrees = 0.0;
    // Unlike the meridian and the ellipsoid, an unknown angular unit is no failure: the system
    // falls back to degrees, with unit code 0.
    if (GetAngularUnitInfo(row.angularUnitCode, &unitName, &degrees)) {
        params.angularUnitName = unitName;
        params.angularUnit = degrees == 1.0 ? kRadiansPerDegree : degrees * kRadiansPerDegree;
    } else {
        params.angularUnitName = "degree";
        params.angularUnitCode = 0;
        params.angularUnit = kRadiansPerDegree;
    }
    switch (row.shiftMethod) {
        case 9603:
            for (int i = 0; i < 3; ++i) params.towgs84[i] = row.shift[i];
            params.towgs84Count = 3;
            params.hasTowgs84 = 1;
            break;
        // The record holds rotations in the position vector convention, so 9607 has entries 3 to 5
        // negated: 0.15 is stored as -0.15. Translations and the scale in entry 6 keep their sign.
        case 9606:
        case 9607:
            for (int i = 0; i < 7; ++i) params.towgs84[i] = row.shift[i];
            // The coordinate-frame convention turns the rotations the other
            // way round.
            if (row.shiftMethod == 9607)
                for (int i = 3; i < 6; ++i) params.towgs84[i] = -params.towgs84[i];
            params.towgs84Count = 7;
            params.hasTowgs84 = 1;
            break;
        default:
            break;
    }
    return 1;
}

int ImportProjected(CoordSysParams& params, const SEpsgProjected& row) {
    params.pcsName = row.name;
    if (const SEpsgGeographic* gcs = FindGeographicSystem(row.gcsCode)) {
        if (!ImportGeographic(params, *gcs)) return 0;
    }
    // Has to precede the parameter loop: the first SetParameter after a reset caches the units and
    // the prime meridian, and later changes to them would not reach the cache.
    params.linearUnitCode = row.linearUnitCode;
    if (!GetLinearUnitInfo(row.linearUnitCode, &params.linearUnitName, &params.linearUnit)) return 0;
    const SMethod* method = row.methodCode != 0 ? FindMethod(row.methodCode) : nullptr;
    if (!method) return 0;
    params.projectionType = method->projectionType;
    for (const SParameterSource& source : method->parameters)
        params.SetParameter(source.index, ReadRowParameter(row, source, params.primeMeridian));
    params.pcsCode = row.code;
    return 1;
}

namespace {

// Web Mercator: the dataset's 3857 and ESRI's 102100 use a method (1024)
// that projects WGS 84 coordinates as they are onto a sphere, which is the
// system the 3785 row describes. The system keeps the code it was set by.
constexpr int kPopularVisualisationMethod = 1024;
constexpr int kWebMercatorWktCode = 3785;
constexpr int kEsriWebMercatorCode = 102100;

// Code and name are written after the parse because the 3785 text carries its own, which would
// otherwise remain. `name` must outlive the record, which keeps only the pointer.
int SetWebMercator(CoordSysParams& params, int code, const char* name) {
    const SCodeWkt* row = FindCodeWkt(kWebMercatorWktCode);
    if (!row || !SetWktCore(params, NarrowWkt(row->wkt))) return 0;
    params.pcsCode = code;
    params.pcsName = name;
    return 1;
}

}  // namespace

int SetCodeCore(CoordSysParams& params, int code) {
    // Both Web Mercator checks precede the general lookup because kMethods has no entry for method
    // 1024, so ImportProjected would reject such a row. A ready text for 102100 itself takes
    // precedence over the substitute.
    if (code == kEsriWebMercatorCode && !FindCodeWkt(code))
        return SetWebMercator(params, code, "WGS_1984_Web_Mercator_Auxiliary_Sphere");
    if (const SEpsgProjected* row = FindProjectedSystem(code); row && row->methodCode == kPopularVisualisationMethod)
        return SetWebMercator(params, code, row->name);
    if (const SEpsgGeographic* row = FindGeographicSystem(code)) {
        // The reset waits until a row is found, which keeps the record intact for an unknown code.
        // The second reset, after a failed import, clears what was partly filled.
        params.Reset();
        if (!ImportGeographic(params, *row)) {
            params.Reset();
            return 0;
        }
        params.projected = 0;
    } else if (const SEpsgProjected* row = FindProjectedSystem(code)) {
        params.Reset();
        if (!ImportProjected(params, *row)) {
            params.Reset();
            return 0;
        }
        params.projected = 1;
    } else if (const SCodeWkt* row = FindCodeWkt(code)) {
        return SetWktCore(params, NarrowWkt(row->wkt));
    } else {
        return 0;
    }
    // Reached only after a table import succeeded; Reset left the record marked unknown until now.
    params.unknown = 0;
    return 1;
}

}  // namespace korvel
