/*
 * Holds the name tables for reading WKT and the linear searches over them. A projection name leads
 * to a projection type and variant, and a prime meridian or unit name to an EPSG code. Parameter
 * names are handed out as a whole table, because the reader walks them by index, trying one name
 * after another. The tables are constant and live as long as the program, so the pointers and
 * spans returned stay valid.
 */
#include "geometry/coordsys/WktNames.h"

#include "geometry/coordsys/CWktSpatialReference.h"

namespace korvel {

namespace {

using V = ProjectionVariant;

// Several spellings may share a type: "Albers_Conic_Equal_Area" and "Albers" are both 7. Names are
// compared whole, underscores and spaces included, which is why the pseudo-Mercator method is
// listed in both forms. No row may use type 0, since ApplyParsedCoordSys takes that as no known
// projection and refuses the PROJCS.
constexpr SProjectionName kProjectionNames[] = {
    {"Albers_Conic_Equal_Area", 7, V::Plain},
    {"Azimuthal_Equidistant", 32, V::Plain},
    {"Cassini_Soldner", 28, V::Plain},
    {"Cylindrical_Equal_Area", 34, V::Plain},
    {"Eckert_I", 15, V::Plain},
    {"Eckert_II", 14, V::Plain},
    {"Eckert_III", 13, V::Plain},
    {"Eckert_IV", 12, V::Plain},
    {"Eckert_V", 11, V::Plain},
    {"Eckert_VI", 10, V::Plain},
    {"Equidistant_Conic", 27, V::Plain},
    {"Equirectangular", 52, V::Plain},
    {"Gall_Stereographic", 16, V::Plain},
    {"Gnomonic", 47, V::Plain},
    // The OGC name of Hotine Oblique Mercator variant A (false origin at
    // the natural origin); variant B is the "_Azimuth_Center" form.
    {"Hotine_Oblique_Mercator", 36, V::Plain},
    {"Hotine_Oblique_Mercator_Two_Point_Natural_Origin", 35, V::Plain},
    {"Lambert_Conformal_Conic_1SP", 54, V::Plain},
    {"Lambert_Conformal_Conic_2SP", 20, V::Plain},
    {"Lambert_Conformal_Conic_2SP_Belgium", 55, V::Plain},
    {"Lambert_Azimuthal_Equal_Area", 33, V::Plain},
    {"Mercator_1SP", 4, V::Plain},
    {"Mercator_2SP", 4, V::Plain},
    {"Miller_Cylindrical", 3, V::Plain},
    {"Mollweide", 9, V::Plain},
    {"New_Zealand_Map_Grid", 40, V::Plain},
    {"Oblique_Stereographic", 58, V::Plain},
    {"Orthographic", 41, V::Plain},
    {"Polar_Stereographic", 57, V::Plain},
    {"Polyconic", 21, V::Plain},
    {"Robinson", 30, V::Plain},
    {"Sinusoidal", 8, V::Plain},
    {"Stereographic", 26, V::Plain},
    {"Swiss_Oblique_Cylindrical", 56, V::Plain},
    {"Transverse_Mercator", 6, V::Plain},
    {"Transverse_Mercator_South_Orientated", 59, V::Plain},
    {"Tunisia_Mining_Grid", 60, V::Plain},
    {"VanDerGrinten", 29, V::Plain},
    {"Krovak", 39, V::Plain},
    {"Albers", 7, V::Plain},
    {"Cassini", 28, V::Plain},
    {"Hotine_Oblique_Mercator_Azimuth_Natural_Origin", 36, V::Plain},
    {"Lambert_Conformal_Conic", 20, V::Plain},
    {"VanDerGrinten", 29, V::Plain},
    {"Van_der_Grinten_I", 29, V::Plain},
    {"Gauss_Kruger", 5, V::Plain},
    {"Mercator", 4, V::Plain},
    {"Equidistant_Cylindrical", 52, V::Plain},
    {"Plate_Carree", 52, V::Plain},
    {"Winkel_I", 18, V::Plain},
    {"Winkel_II", 19, V::Plain},
    {"Quartic_Authalic", 22, V::Plain},
    {"Loximuthal", 23, V::Plain},
    {"Bonne", 24, V::Plain},
    {"Two_Point_Equidistant", 31, V::Plain},
    // ESRI names of projections PROJ draws with one of the forms above.
    {"Mercator_Auxiliary_Sphere", 4, V::AuxiliarySphere},
    // The dataset's name of the Web Mercator method, as PROJ and older GDAL
    // write it.
    {"Popular_Visualisation_Pseudo_Mercator", 4, V::AuxiliarySphere},
    {"Popular Visualisation Pseudo Mercator", 4, V::AuxiliarySphere},
    {"Mercator_Variant_A", 4, V::Plain},
    {"Double_Stereographic", 58, V::Plain},
    {"Hotine_Oblique_Mercator_Azimuth_Center", 53, V::Plain},
    {"Rectified_Skew_Orthomorphic_Natural_Origin", 36, V::Plain},
    {"Rectified_Skew_Orthomorphic_Center", 53, V::Plain},
    {"Stereographic_North_Pole", 57, V::Plain},
    {"Stereographic_South_Pole", 57, V::Plain},
    {"Transverse_Mercator_Complex", 6, V::Plain},
    {"Equidistant_Cylindrical_Ellipsoidal", 52, V::Plain},
    {"Behrmann", 34, V::Behrmann},
};

// Order matters among rows with the same index: for 16, "rectified_grid_angle" is tried before
// "XY_Plane_Rotation", so a text with both yields the former. CWktReader::ParameterByName adds its
// own aliases to this, so one PARAMETER can fill several slots: "longitude_of_center" alone
// answers for index 6, through "central_meridian", as well as for 14.
constexpr SParameterName kParameterNames[] = {
    {"central_meridian", 6},
    {"scale_factor", 8},
    {"standard_parallel_1", 0},
    {"standard_parallel_2", 1},
    {"pseudo_standard_parallel_1", 17},
    {"longitude_of_center", 14},
    {"latitude_of_center", 15},
    {"longitude_of_origin", 2},
    {"latitude_of_origin", 3},
    {"false_easting", 4},
    {"false_northing", 5},
    {"azimuth", 9},
    {"longitude_of_point_1", 12},
    {"latitude_of_point_1", 10},
    {"longitude_of_point_2", 13},
    {"latitude_of_point_2", 11},
    {"Longitude_Of_1st_Point", 12},
    {"Longitude_Of_2nd_Point", 13},
    {"Latitude_Of_1st_Point", 10},
    {"Latitude_Of_2nd_Point", 11},
    {"rectified_grid_angle", 16},
    {"central_parallel", 7},
    // ESRI's name for the rectified grid angle of skew orthomorphic systems.
    {"XY_Plane_Rotation", 16},
};

struct SNamedCode {
    const char* name;
    int code;
};

// Used only when the PRIMEM has no authority code of its own. A name not listed here leaves the
// record's prime meridian code at 0.
constexpr SNamedCode kPrimeMeridianNames[] = {
    {"Greenwich", 8901}, {"Lisbon", 8902}, {"Paris", 8903},     {"Bogota", 8904},   {"Madrid", 8905},
    {"Rome", 8906},      {"Bern", 8907},   {"Jakarta", 8908},   {"Ferro", 8909},    {"Brussels", 8910},
    {"Stockholm", 8911}, {"Athens", 8912}, {"Oslo", 8913},
};

// Linear and angular units share this table, so a code does not show which kind the caller asked
// for. "Foot" is the international foot, 9002; the US survey foot, 9003, has to be named as such.
// A spelling not listed is not an error: CWktReader::UnitCode then goes by the unit's size.
constexpr SNamedCode kUnitNames[] = {
    {"Meter", 9001},          {"Metre", 9001},        {"Foot", 9002},          {"Foot_US", 9003},
    {"Degree", 9102},         {"Degrees", 9102},      {"Radian", 9101},        {"Foot (International)", 9002},
    {"U.S. Foot", 9003},      {"US Survey Foot", 9003}, {"Nautical Mile", 9030}, {"Link", 9034},
    {"Chain", 9033},          {"Kilometer", 9036},
};

// Since 0 means not found, no row in these tables may have the code 0.
int FindNamedCode(std::span<const SNamedCode> table, std::string_view name) {
    for (const SNamedCode& row : table)
        if (EqualNoCase(row.name, name)) return row.code;
    return 0;
}

}  // namespace

// The row belongs to the table; callers must not free it. Null lets CWktReader::Projection report
// an unknown name apart from a missing PROJECTION.
const SProjectionName* FindProjectionName(std::string_view name) {
    for (const SProjectionName& row : kProjectionNames)
        if (EqualNoCase(row.name, name)) return &row;
    return nullptr;
}

std::span<const SParameterName> ParameterNames() { return kParameterNames; }

int FindPrimeMeridianCodeByName(std::string_view name) { return FindNamedCode(kPrimeMeridianNames, name); }

int FindUnitCodeByName(std::string_view name) { return FindNamedCode(kUnitNames, name); }

}  // namespace korvel
