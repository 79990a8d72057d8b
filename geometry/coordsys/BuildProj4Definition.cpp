/*
 * Turns the parameters of a coordinate system into PROJ definition text. A composer works on its
 * own copy of the parameters and appends to one string in a fixed order: projection or longlat,
 * ellipsoid, datum, prime meridian, the unit for projected systems, and a closing +no_defs. Parts
 * are kept apart by a blank, which is added afterwards where a part ends without one. Numbers pass
 * through a small printf built on to_chars, so a template and its argument list must agree in
 * order and kind. A system marked unknown yields no text.
 */
#include "geometry/coordsys/BuildProj4Definition.h"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <string_view>

namespace korvel {

namespace {

// One printf argument of a template.
struct SArg {
    enum class Kind { Real, Integer, Text } kind;
    double real = 0.0;
    int integer = 0;
    const char* text = "";

    // The constructors are implicit so that a braced list can mix numbers and text. The static
    // type of the argument picks the field that is filled: an int given for a "%f" would leave
    // `real` at 0.0 and print zero.
    SArg(double v) : kind(Kind::Real), real(v) {}
    SArg(int v) : kind(Kind::Integer), integer(v) {}
    // Keeps the pointer only, so the text must outlive the AppendFormatted call. The names passed
    // in here are string literals.
    SArg(const char* v) : kind(Kind::Text), text(v) {}
};

// Writes `value` with six decimals, as "%f" would, when they read back as
// the same double, and otherwise with the shortest text that does: a scale
// factor of 0.9996012717 must not reach PROJ as 0.999601 (a third of a
// metre at 1,200 km from the origin).
void AppendFixedOrExact(std::string& out, double value) {
    // The largest double has 309 digits before the point; with a sign, the point and six decimals
    // that makes 317 characters, so the fixed form fits.
    char buffer[400];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (r.ec == std::errc()) {
        double back = 0.0;
        const auto parsed = std::from_chars(buffer, r.ptr, back);
        // 0.9996 is written as 0.999600, reads back equal and stays in this form; 0.9996012717 is
        // written as 0.999601, reads back different and goes on to the exact form. The isfinite
        // test is there for NaN, which does not compare equal even to itself.
        if (parsed.ec == std::errc() && (back == value || !std::isfinite(value))) {
            out.append(buffer, r.ptr);
            return;
        }
    }
    // Without a format or precision to_chars gives the shortest text that reads back as the same
    // double, which may have an exponent.
    r = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (r.ec == std::errc()) out.append(buffer, r.ptr);
}

// printf for the four conversions the templates use ("%.16g", "%f", "%d",
// "%s"), written with to_chars so that the host's LC_NUMERIC never puts a
// comma into a definition.
void AppendFormatted(std::string& out, std::string_view format, std::initializer_list<SArg> args) {
    // Moves forward one argument for each conversion written, so the arguments are taken strictly
    // in template order.
    auto arg = args.begin();
    char buffer[400];
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        const std::string_view rest = format.substr(i + 1);
        // Once the arguments are used up, the output ends before the next percent sign, and the
        // rest of the template is dropped. Surplus arguments are ignored.
        if (arg == args.end()) break;
        if (rest.starts_with(".16g")) {
            // Sixteen significant digits are within a nanometre of any
            // coordinate or angle a system holds.
            const auto r = std::to_chars(buffer, buffer + sizeof buffer, arg->real, std::chars_format::general, 16);
            if (r.ec == std::errc()) out.append(buffer, r.ptr);
            ++arg;
            // i stands on the percent sign: adding 4 puts it on the "g", and the loop's own step
            // moves past that. The one-letter conversions add 1 for the same reason.
            i += 4;
        } else if (rest.starts_with("f")) {
            AppendFixedOrExact(out, arg->real);
            ++arg;
            i += 1;
        } else if (rest.starts_with("d")) {
            const auto r = std::to_chars(buffer, buffer + sizeof buffer, arg->integer);
            if (r.ec == std::errc()) out.append(buffer, r.ptr);
            ++arg;
            i += 1;
        } else if (rest.starts_with("s")) {
            out += arg->text;
            ++arg;
            i += 1;
        } else {
            // For any other conversion only the percent sign is written here; the characters after
            // it follow as plain text, and no argument is used up.
            out += '%';
        }
    }
}

// Ellipsoids PROJ knows by name: the first row within 0.01 m of the axis
// and 0.0001 (or 0.000001) of the inverse flattening.
struct SNamedEllipsoid {
    const char* name;
    double semiMajor;
    double inverseFlattening;
    // GRS80 and WGS84 have the same axis and differ by only 0.000001462 in inverse flattening, so
    // both need the tight 0.000001. With 0.0001 the GRS80 row, which comes first, would also take
    // WGS84.
    double tolerance;
};

constexpr SNamedEllipsoid kEllipsoids[] = {
    {"clrk80", 6378249.145, 293.465, 0.0001},       {"krass", 6378245.0, 298.3, 0.0001},
    {"intl", 6378388.0, 297.0, 0.0001},             {"aust_SA", 6378160.0, 298.25, 0.0001},
    {"bessel", 6377397.155, 299.1528128, 0.0001},   {"bess_nam", 6377483.865, 299.1528128, 0.0001},
    {"GRS67", 6378160.0, 298.247167427, 0.0001},    {"GRS80", 6378137.0, 298.257222101, 0.000001},
    {"clrk66", 6378206.4, 294.9786982, 0.0001},     {"mod_airy", 6377340.189, 299.3249646, 0.0001},
    {"airy", 6377563.396, 299.3249646, 0.0001},     {"helmert", 6378200, 298.3, 0.0001},
    {"fschr60m", 6378155.0, 298.3, 0.0001},         {"evrstSS", 6377298.556, 300.8017, 0.0001},
    {"WGS60", 6378165.0, 298.3, 0.0001},            {"WGS66", 6378145.0, 298.25, 0.0001},
    {"WGS72", 6378135.0, 298.26, 0.0001},           {"WGS84", 6378137.0, 298.257223563, 0.000001},
};

// PROJ's name for a prime meridian, when PROJ's value for the name is the
// system's own: PROJ's "madrid" (3°41'16.58" W) lies 2 seconds, 47 m, west
// of the dataset's Madrid meridian (3°41'14.55" W), so Madrid is written as
// a number.
const char* PrimeMeridianName(int code, double degrees) {
    struct SNamedMeridian {
        const char* name;
        double degrees;
    };
    static constexpr SNamedMeridian kNames[] = {
        {"greenwich", 0.0},          {"lisbon", -9.131906111111}, {"paris", 2.337229166667},
        {"bogota", -74.08091666667}, {"madrid", -3.687938888889}, {"rome", 12.45233333333},
        {"bern", 7.439583333333},    {"jakarta", 106.8077194444}, {"ferro", -17.66666666667},
        {"brussels", 4.367975},      {"stockholm", 18.05827777778}, {"athens", 23.7163375},
        {"oslo", 10.72291666667}};
    // The rows of kNames stand in code order from 8901 to 8913, and this test keeps the index
    // within them. A new row must keep that order.
    if (code < 8901 || code > 8913) return nullptr;
    const SNamedMeridian& named = kNames[code - 8901];
    // The tolerance of 1e-6 degrees is about 0.11 m at the equator. The dataset's Madrid,
    // -3.687375, is 0.000564 away from the row's value, so the result is null and the caller
    // writes the number.
    return std::fabs(named.degrees - degrees) < 1e-6 ? named.name : nullptr;
}

// Builds one definition by appending to text_. That string starts empty and is not cleared, so an
// object is good for one Compose call.
class CDefinitionComposer {
public:
    explicit CDefinitionComposer(const CoordSysParams& params) : p_(params) {}

    std::string Compose() {
        if (p_.projected)
            Projection();
        else
            text_ += "+proj=longlat ";
        // Does nothing when the projection text already ends in a blank, or when the type has no
        // form and text_ is still empty.
        EndPart();
        Ellipsoid();
        Datum();
        // The datum texts end without a blank, so this one is needed before +pm. When no datum was
        // written, the ellipsoid's blank is already there and no second one is added.
        EndPart();
        PrimeMeridian();
        if (p_.projected) Unit();
        text_ += "+no_defs ";
        return text_;
    }

private:
    // Longitudes are written relative to the prime meridian: PROJ measures
    // lon_0 from the +pm it is given.
    double P(int index, double defaultValue = 0.0) { return p_.GetParameterFromPrimeMeridian(index, defaultValue); }

    void Add(std::string_view format, std::initializer_list<SArg> args) { AppendFormatted(text_, format, args); }

    void EndPart() {
        if (!text_.empty() && text_.back() != ' ') text_ += ' ';
    }

    // Prefers the short UTM form. `form` is used only when the parameters fit no zone, and it must
    // take latitude of origin, central meridian, scale, x_0 and y_0 in that order.
    void TransverseMercator(const char* form) {
        if (UtmZone()) return;
        Add(form, {P(3), P(6), P(8, 1.0), P(4), P(5)});
    }

    // Writes +proj=utm and returns true when the latitude of origin is 0, the scale 0.9996, the
    // false easting 500000, the false northing 0 (north) or 10000000 (south), and the central
    // meridian that of a zone. Otherwise it returns false before anything is written, so the
    // caller can still write the long form.
    bool UtmZone() {
        if (P(3) != 0.0) return false;
        // A scale that is not set counts as 1.0, which rules UTM out. The comparison is exact: a
        // scale of 0.99960001 keeps the long form, which can state it.
        const double storedScale = p_.IsSet(ProjParam::ScaleFactor) ? p_.parameters[ProjParam::ScaleFactor] : 1.0;
        if (storedScale != 0.9996 || P(4) != 500000.0) return false;
        const double falseNorthing = P(5);
        if (falseNorthing != 0.0 && falseNorthing != 10000000.0) return false;
        const double cm = P(6);
        // Central meridians lie 6 degrees apart, from -177 for zone 1 to 177 for zone 60: a
        // meridian of 3 gives (3 + 183) / 6 = 31. The added 1e-9 keeps a quotient that was rounded
        // to just under a whole number from being cut to the zone before.
        const double z = (cm + 183.0) / 6.0 + 1e-9;
        // Phrased as a negated range so that a NaN meridian is refused as well, before the cast to
        // int.
        if (!(cm >= -177.00001 && cm <= 177.000001)) return false;
        const int zone = static_cast<int>(z);
        // A meridian of 4.5 gives 31.25, and the remainder of 0.25 refuses it. One slightly too
        // low, such as 2.9999, is cut to zone 30 and leaves almost 1, which is refused too.
        if (std::fabs(z - zone) > 1e-5) return false;
        if (falseNorthing == 0.0)
            Add("+proj=utm +zone=%d ", {zone});
        else
            Add("+proj=utm +zone=%d +south ", {zone});
        return true;
    }

    // PROJ takes lat_ts over k when given both, so each form writes only
    // its own: the standard parallel for the two-parallel form, the scale
    // at the equator for the one-parallel form (a parallel at the equator
    // is that form with scale 1). A latitude of origin given without a
    // scale factor is read as the standard parallel, the older writers'
    // way: the latitude of origin of a Mercator is the equator.
    void Mercator() {
        // Stays 0 when a scale factor is set without a standard parallel, which leads to the form
        // with +k. A standard parallel set to 0 also ends there, without a look at the latitude of
        // origin, because the tests ask whether a parameter is set and not whether it is nonzero.
        double parallel = 0.0;
        if (p_.IsSet(ProjParam::StandardParallel1))
            parallel = P(0);
        else if (!p_.IsSet(ProjParam::ScaleFactor))
            parallel = P(3);
        if (parallel != 0.0)
            Add("+proj=merc +lat_ts=%.16g +lon_0=%.16g +x_0=%.16g +y_0=%.16g ", {parallel, P(6), P(4), P(5)});
        else
            Add("+proj=merc +lon_0=%.16g +k=%f +x_0=%.16g +y_0=%.16g ", {P(6), P(8, 1.0), P(4), P(5)});
    }

    // Maps the projection type to a PROJ template and its parameters. In most templates index 3 is
    // the latitude of origin, 4 and 5 are x_0 and y_0, 6 is the central meridian, 8 the scale with
    // 1.0 as its default, and 0 and 1 are the standard parallels. The order in the braces must
    // follow the template, since AppendFormatted cannot tell one double from another.
    void Projection() {
        switch (p_.projectionType) {
            case 3:
                // +R_A makes PROJ compute on a sphere with the same surface area as the ellipsoid.
                Add("+proj=mill +lat_0=%.16g +lon_0=%.16g +x_0=%.16g +y_0=%.16g +R_A ", {P(3), P(6), P(4), P(5)});
                break;
            case 4:
                Mercator();
                break;
            case 5:  // Gauss-Kruger is a transverse Mercator.
            case 6:
                TransverseMercator("+proj=tmerc +lat_0=%.16g +lon_0=%.16g +k=%f +x_0=%.16g +y_0=%.16g ");
                break;
            case 7:
                Add("+proj=aea +lat_1=%.16g +lat_2=%.16g +lat_0=%.16g +lon_0=%.16g +x_0=%.16g +y_0=%.16g ",
                    {P(0), P(1), P(3), P(6), P(4), P(5)});
                break;
            case 8:
                // The central meridian comes from index 14 here, as it does for types 27 and 39,
                // and not from index 6.
                Add("+proj=sinu +lon_0=%.16g +x_0=%.16g +y_0=%.16g ", {P(14), P(4), P(5)});
                break;
            case 9:
                Add("+proj=moll +lon_0=%.16g +x_0=%.16g +y_0=%.16g ", {P(6), P(4), P(5)});
                break;
            case 10:
            case 11:
            case 12:
            case 13:
            case 14:
            case 15: {
                // Indexed by the type less 10, so the Eckert numbers run downwards: type 10 is
                // eck6, type 13 takes index 3 and is eck3, and type 15 is eck1. Reordering the
                // rows would silently change the projection.
                static constexpr const char* kForms[] = {
                    "+proj=eck6 +lon_0=%.16g +x_0=%.16g +y_0=%.16g ", "+proj=eck5 +lon_0=%.16g +x_0=%.16g +y_0=%.16g ",
                    "+proj=eck4 +lon_0=%.16g +x_0=%.16g +y_0=%.16g ", "+proj=eck3 +lon_0=%.16g +x_0=%.16g +y_0=%.16g ",
                    "+proj=eck2 +lon_0=%.16g +x_0=%.16g +y_0=%.16g ", "+proj=eck1 +lon_0=%.16g +x_0=%.16g +y_0=%.16g "};
                Add(kForms[p_.projectionType - 10], {P(6), P(4), P(5)});
                break;
            }
            case 16:
                Add("+proj=gall +lon_0=%.16g +x_0=%.16g +y_0=%.16g ", {P(6), P(4), P(5)});
                break;
            case 18:
                Add("+proj=wink1 +lat_ts=%.16g +lon_0=%.16g +x_0=%.16g +y_0=%.16g ", {P(0), P(6), P(4), P(5)});
                break;
            case 19:
                Add("+proj=wink2 +lat_ts=%.16g +lon_0=%.16g +x_0=%.16g +y_0=%.16g ", {P(0), P(6), P(4), P(5)});
                break;
            case 20:
            case 55:
                Add("+proj=lcc +lat_1=%.16g +lat_2=%.16g +lat_0=%.16g +lon_0=%.16g +x_0=%.16g +y_0=%.16g ",
                    {P(0), P(1), P(3), P(6), P(4), P(5)});
                break;
            case 21:
                Add("+proj=poly +lat_0=%.16g +lon_0=%.16g +x_0=%.16g +y_0=%.16g ", {P(3), P(6), P(4), P(5)});
                break;
            case 22:
                Add("+proj=qua_aut +lon_0=%.16g +x_0=%.16g +y_0=%.16g ", {P(6), P(4), P(5)});
                break;
            case 23:
                Add("+proj=loxim +lat_1=%.16g +lon_0=%.16g +x_0=%.16g +y_0=%.16g ", {P(7), P(6), P(4), P(5)});
                break;
            case 24:
                Add("+proj=bonne +lat_1=%.16g +lon_0=%.16g +x_0=%.16g +y_0=%.16g ", {P(0), P(6), P(4), P(5)});
                break;
            case 26:
                Add("+proj=stere +lat_0=%.16g +lon_0=%.16g +x_0=%.16g +y_0=%.16g ", {P(3), P(6), P(4), P(5)});
                break;
            case 27:
                Add("+proj=eqdc +lat_0=%.16g +lon_0=%.16g +lat_1=%.16g +lat_2=%.16g +x_0=%.16g +y_0=%.16g ",
                    {P(3), P(14), P(0), P(1), P(4), P(5)});
                break;
            case 28:
                Add("+proj=cass +lat_0=%.16g +lon_0=%.16g +x_0=%.16g +y_0=%.16g ", {P(3), P(6), P(4), P(5)});
                break;
            case 29:
                Add("+proj=vandg +lon_0=%.16g +x_0=%.16g +y_0=%.16g +R_A ", {P(6), P(4), P(5)});
                break;
            case 30:
                Add("+proj=robin +lon_0=%.16g +x_0=%.16g +y_0=%.16g ", {P(6), P(4), P(5)});
                break;
            case 31:
                // Two points define this projection: indexes 12 and 10 are the longitude and
                // latitude of the first, 13 and 11 those of the second. Type 35 uses the same four
                // for its central line.
                Add("+proj=tpeqd +lon_0=%.16g  +lon_1=%.16g +lat_1=%.16g +lon_2=%.16g +lat_2=%.16g +x_0=%.16g "
                    "+y_0=%.16g ",
                    {P(6), P(12), P(10), P(13), P(11), P(4), P(5)});
                break;
            case 32:
                Add("+proj=aeqd +lat_0=%.16g +lon_0=%.16g +x_0=%.16g +y_0=%.16g ", {P(3), P(6), P(4), P(5)});
                break;
            case 33:
                Add("+proj=laea +lat_0=%.16g +lon_0=%.16g +x_0=%.16g +y_0=%.16g ", {P(3), P(6), P(4), P(5)});
                break;
            case 34:
                Add("+proj=cea +lon_0=%.16g +lat_ts=%.16g +x_0=%.16g +y_0=%.16g ", {P(6), P(0), P(4), P(5)});
                break;
            case 35:
                Add("+proj=omerc +lat_0=%.16g +lon_1=%.16g +lat_1=%.16g +lon_2=%.16g +lat_2=%.16g +k=%.16g "
                    "+x_0=%.16g +y_0=%.16g ",
                    {P(3), P(12), P(10), P(13), P(11), P(8, 1.0), P(4), P(5)});
                break;
            case 36:
                // Hotine Oblique Mercator with its false origin at the
                // natural origin (no u offset), rotated by the rectified
                // grid angle where one is given.
                Add("+proj=omerc +no_uoff +lat_0=%.16g +lonc=%.16g +alpha=%.16g ", {P(3), P(6), P(9)});
                // Written in pieces because +gamma appears only when the angle is set. Each piece
                // ends in a blank, so the next can follow directly.
                if (p_.IsSet(ProjParam::RectifiedGridAngle)) Add("+gamma=%.16g ", {P(16)});
                Add("+k=%.16g +x_0=%.16g +y_0=%.16g ", {P(8, 1.0), P(4), P(5)});
                break;
            case 39:
                // This template ends without a blank; the EndPart call in Compose adds it, or the
                // ellipsoid would run into the +y_0 value.
                Add("+proj=krovak +lat_0=%.16g +lon_0=%.16g +alpha=%.16g +k=%.16g +x_0=%.16g +y_0=%.16g",
                    {P(15), P(14), P(9), P(8, 1.0), P(4), P(5)});
                break;
            case 40:
                Add("+proj=nzmg +lat_0=%.16g +lon_0=%.16g +x_0=%.16g +y_0=%.16g ", {P(3), P(6), P(4), P(5)});
                break;
            case 41:
                Add("+proj=ortho +lat_0=%.16g +lon_0=%.16g +x_0=%.16g +y_0=%.16g ", {P(3), P(6), P(4), P(5)});
                break;
            case 47:
                Add("+proj=gnom +lat_0=%.16g +lon_0=%.16g +x_0=%.16g +y_0=%.16g ", {P(3), P(6), P(4), P(5)});
                break;
            case 52:
                // The latitude of origin goes out as lat_ts here, and no lat_0 is written.
                Add("+proj=eqc +lat_ts=%.16g +lon_0=%.16g +x_0=%.16g +y_0=%.16g ", {P(3), P(6), P(4), P(5)});
                break;
            case 53:
                // PROJ takes the rectified grid angle equal to the azimuth
                // unless told otherwise; Borneo's and Malaya's differ.
                if (p_.IsSet(ProjParam::RectifiedGridAngle) && P(16) != P(9)) {
                    Add("+proj=omerc +lat_0=%.16g +lonc=%.16g +alpha=%.16g +gamma=%.16g +k=%.16g +x_0=%.16g "
                        "+y_0=%.16g ",
                        {P(3), P(6), P(9), P(16), P(8, 1.0), P(4), P(5)});
                    break;
                }
                // Also reached when a rectified grid angle is set but equals the azimuth, since
                // PROJ then assumes the same value by itself.
                Add("+proj=omerc +lat_0=%.16g +lonc=%.16g +alpha=%.16g +k=%.16g +x_0=%.16g +y_0=%.16g ",
                    {P(3), P(6), P(9), P(8, 1.0), P(4), P(5)});
                break;
            case 54:
                // The form with one standard parallel: the latitude of origin serves as both lat_1
                // and lat_0, and the scale is written beside it.
                Add("+proj=lcc +lat_1=%.16g +lat_0=%.16g +lon_0=%.16g +k_0=%.16g +x_0=%.16g +y_0=%.16g ",
                    {P(3), P(3), P(6), P(8, 1.0), P(4), P(5)});
                break;
            case 56:
                Add("+proj=omerc +lat_0=%.16g +lonc=%.16g +x_0=%.16g +y_0=%.16g ", {P(3), P(6), P(4), P(5)});
                break;
            case 57: {
                // The sign of this latitude picks the pole: 71 gives +lat_0=90 +lat_ts=71, and -71
                // gives +lat_0=-90 +lat_ts=-71. Zero counts as north, and so does the default of
                // 90.
                const double latTs = P(3, 90.0);
                if (latTs >= 0)
                    Add("+proj=stere +lat_0=90 +lat_ts=%.16g +lon_0=%.16g +k=%.16g +x_0=%.16g +y_0=%.16g ",
                        {latTs, P(6), P(8, 1.0), P(4), P(5)});
                else
                    Add("+proj=stere +lat_0=-90 +lat_ts=%.16g +lon_0=%.16g +k=%.16g +x_0=%.16g +y_0=%.16g ",
                        {latTs, P(6), P(8, 1.0), P(4), P(5)});
                break;
            }
            case 58:
                // The oblique (double) stereographic.
                Add("+proj=sterea +lat_0=%.16g +lon_0=%.16g +k=%f +x_0=%.16g +y_0=%.16g ",
                    {P(3), P(6), P(8, 1.0), P(4), P(5)});
                break;
            case 59:
                // Transverse Mercator with x growing west and y south.
                Add("+proj=tmerc +axis=wsu +lat_0=%.16g +lon_0=%.16g +k=%f +x_0=%.16g +y_0=%.16g ",
                    {P(3), P(6), P(8, 1.0), P(4), P(5)});
                break;
            default:
                // Nothing is appended, so the definition begins with its ellipsoid part.
                break;
        }
    }

    // The axis and flattening are compared with the named rows first, whatever the datum. Only
    // when no row fits does the datum code choose a name, and failing that the two axes are
    // written as numbers.
    void Ellipsoid() {
        const double a = p_.semiMajor;
        const double invf = p_.inverseFlattening;
        for (const SNamedEllipsoid& e : kEllipsoids) {
            if (std::fabs(a - e.semiMajor) < 0.01 && std::fabs(invf - e.inverseFlattening) < e.tolerance) {
                Add("+ellps=%s ", {e.name});
                return;
            }
        }
        if (p_.datumCode == 6267) {
            Add("+ellps=%s ", {"clrk66"});
        } else if (p_.datumCode == 6269) {
            Add("+ellps=%s ", {"GRS80"});
        } else {
            // An inverse flattening of 0 means a sphere, so b equals a and the division by zero is
            // avoided. Otherwise a = 6378300 with 300 gives b = 6378300 * (1 - 1/300) = 6357039.
            const double b = std::fabs(invf) < 1e-12 ? a : a * (1.0 - 1.0 / invf);
            Add("+a=%.16g +b=%.16g ", {a, b});
        }
    }

    // A datum written by name ends the method, so shift parameters are left out even if the system
    // has them. A system with neither adds nothing.
    void Datum() {
        switch (p_.datumCode) {
            case 6267:
                text_ += "+datum=NAD27";
                return;
            case 6269:
                text_ += "+datum=NAD83";
                return;
            case 6326:
                text_ += "+datum=WGS84";
                return;
            default:
                break;
        }
        if (!p_.hasTowgs84) return;
        const double* t = p_.towgs84;
        // Any count other than 3 writes seven values, so towgs84 must then hold seven.
        if (p_.towgs84Count == 3)
            Add("+towgs84=%.16g,%.16g,%.16g", {t[0], t[1], t[2]});
        else
            Add("+towgs84=%.16g,%.16g,%.16g,%.16g,%.16g,%.16g,%.16g", {t[0], t[1], t[2], t[3], t[4], t[5], t[6]});
    }

    // Written for Greenwich too: code 8901 with 0 degrees gives "+pm=greenwich ". A code without a
    // row, or with a value unlike its row's, goes out in degrees.
    void PrimeMeridian() {
        if (const char* name = PrimeMeridianName(p_.primeMeridianCode, p_.primeMeridian))
            Add("+pm=%s ", {name});
        else
            Add("+pm=%.16g ", {p_.primeMeridian});
    }

    // The first match wins, and factors are compared exactly. Code 9002 is written as "ft" without
    // a look at its 0.3048, while the same factor under a code not listed here becomes
    // "+to_meter=0.3048 ". A factor slightly off a listed one takes that way as well and so keeps
    // its own value.
    void Unit() {
        const double f = p_.linearUnit;
        const int code = p_.linearUnitCode;
        const char* name = nullptr;
        if (f == 1.0) name = "m";
        else if (f == 1000.0) name = "km";
        else if (f == 0.0254) name = "in";
        else if (code == 9002) name = "ft";
        else if (f == 0.9144) name = "yd";
        else if (f == 0.001) name = "mm";
        else if (f == 0.01) name = "cm";
        else if (code == 9003) name = "us-ft";
        else if (code == 9030) name = "kmi";
        else if (code == 9093) name = "mi";
        if (name)
            Add("+units=%s ", {name});
        else
            Add("+to_meter=%.16g ", {f});
    }

    CoordSysParams p_;  // a copy: reading parameters fills its unit caches
    std::string text_;
};

}  // namespace

int BuildProj4Definition(const CoordSysParams& params, std::string& out) {
    if (params.unknown) return 0;
    // The text is complete before `out` is assigned, so an exception while composing leaves `out`
    // as it was.
    out = CDefinitionComposer(params).Compose();
    return 1;
}

int BuildProj4Definition(const CoordSysParams& params, std::u16string& out) {
    // Composing into a local string keeps `out` untouched when the system is unknown.
    std::string narrow;
    if (!BuildProj4Definition(params, narrow)) return 0;
    // Widening character by character is enough because the text is plain ASCII: templates, names
    // from the tables, and digits from to_chars.
    out.assign(narrow.begin(), narrow.end());
    return 1;
}

}  // namespace korvel
