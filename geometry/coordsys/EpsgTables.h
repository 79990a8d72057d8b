// The coordinate-system tables compiled into the library: five tables of the
// EPSG Geodetic Parameter Dataset and a table of ready WKT texts for further
// codes. The build generates their rows from PROJ's database
// (gen_epsg_tables.py, which also writes down how each column is chosen);
// nothing reads that database at run time.
//
// Every table is sorted by code, codes are unique, and the Find functions
// answer the row with the code or null. Texts are constant narrow strings
// (UTF-8) that live as long as the program.
#ifndef KORVEL_GEOMETRY_COORDSYS_EPSGTABLES_H
#define KORVEL_GEOMETRY_COORDSYS_EPSGTABLES_H

#include <cstdint>
#include <span>
#include <string_view>

namespace korvel {

struct SEpsgEllipsoid {
    int32_t code;
    const char* name;
    double semiMajor;
    int32_t unitCode;          // unit of both axes
    double inverseFlattening;  // 0 when the row gives the semi-minor axis instead
    double semiMinor;
};

struct SEpsgGeographic {
    int32_t code;
    const char* name;
    int32_t datumCode;
    const char* datumName;
    int32_t datumCode2;  // kept for the row layout; nothing reads it
    int32_t angularUnitCode;
    int32_t ellipsoidCode;
    int32_t primeMeridianCode;
    // 9603 (three translations), 9606 (position vector, seven values),
    // 9607 (coordinate frame, seven values) or 0 (no shift). Translations in
    // metres, rotations in arc-seconds, scale in parts per million.
    int32_t shiftMethod;
    double shift[7];
};

struct SEpsgParameterSlot {
    int32_t code;  // EPSG parameter code; 0 marks an empty slot
    double value;
    int32_t unitCode;
};

struct SEpsgProjected {
    int32_t code;
    const char* name;
    int32_t linearUnitCode;
    int32_t gcsCode;
    int32_t operationCode;  // kept for the row layout; nothing reads it
    int32_t methodCode;
    SEpsgParameterSlot slots[7];
};

// One unit = numerator / denominator target units (9001 metre, 9101
// radian, 9201 unity).
struct SEpsgUnit {
    int32_t code;
    const char* name;
    int32_t targetCode;
    double numerator;
    double denominator;
};

struct SEpsgPrimeMeridian {
    int32_t code;
    const char* name;
    double longitude;  // in the unit below, east of Greenwich
    int32_t unitCode;
};

// One name of a datum, as lower-case letters and digits, "+" spelled
// "plus", without ESRI's "D_" prefix ("osgb1936" for "D_OSGB_1936",
// "ch1903plus" for "D_CH1903+"). Sorted by name; names are unique.
struct SEpsgDatumName {
    const char* name;
    int32_t datumCode;
};

// ESRI-dialect WKT ending in its own AUTHORITY["EPSG","code"] node.
struct SCodeWkt {
    int32_t code;
    const char16_t* wkt;
};

std::span<const SEpsgEllipsoid> EpsgEllipsoids();
std::span<const SEpsgGeographic> EpsgGeographicSystems();
std::span<const SEpsgProjected> EpsgProjectedSystems();
std::span<const SEpsgUnit> EpsgUnits();
std::span<const SEpsgPrimeMeridian> EpsgPrimeMeridians();
std::span<const SEpsgDatumName> EpsgDatumNames();
std::span<const SCodeWkt> CodeWktTable();

const SEpsgEllipsoid* FindEllipsoid(int code);
const SEpsgGeographic* FindGeographicSystem(int code);
const SEpsgProjected* FindProjectedSystem(int code);
const SEpsgUnit* FindUnit(int code);
const SEpsgPrimeMeridian* FindPrimeMeridian(int code);
const SCodeWkt* FindCodeWkt(int code);
// The datum a WKT DATUM name stands for (any spelling: "D_OSGB_1936",
// "OSGB 1936", "OSGB_1936"), 0 when no datum of the tables has that name.
int FindDatumCodeByName(std::string_view name);
// The geographic system that carries the datum's shift: the lowest code
// with a shift, else the lowest code; null when no system uses the datum.
const SEpsgGeographic* FindGeographicSystemOfDatum(int datumCode);

}  // namespace korvel

#endif
