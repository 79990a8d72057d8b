// The names a WKT text uses for projections, parameters, prime meridians
// and units, and what they stand for. All are matched without regard to
// case.
#ifndef KORVEL_GEOMETRY_COORDSYS_WKTNAMES_H
#define KORVEL_GEOMETRY_COORDSYS_WKTNAMES_H

#include <span>
#include <string_view>

namespace korvel {

// What a projection name needs beyond its projection type.
enum class ProjectionVariant {
    Plain,
    // Web Mercator: the sphere of the semi-major axis, no datum shift.
    AuxiliarySphere,
    // Cylindrical equal area whose standard parallel is 30 unless given.
    Behrmann,
};

struct SProjectionName {
    const char* name;
    int projectionType;
    ProjectionVariant variant;
};

struct SParameterName {
    const char* name;
    int index;
};

// The first row with the name, or null.
const SProjectionName* FindProjectionName(std::string_view name);
// In search order; a parameter index is read through each of its names in
// this order.
std::span<const SParameterName> ParameterNames();
// EPSG prime-meridian and unit codes by name; 0 when unknown.
int FindPrimeMeridianCodeByName(std::string_view name);
int FindUnitCodeByName(std::string_view name);

}  // namespace korvel

#endif
