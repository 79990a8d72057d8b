// Filling a CoordSysParams record from the compiled EPSG tables.
#ifndef KORVEL_GEOMETRY_COORDSYS_EPSGIMPORT_H
#define KORVEL_GEOMETRY_COORDSYS_EPSGIMPORT_H

#include "geometry/coordsys/CoordSysParams.h"
#include "geometry/coordsys/EpsgTables.h"

namespace korvel {

// The record for an EPSG or ESRI code: a geographic row, else a projected
// row, else a row of the code-to-WKT table parsed as SetWKT would. 1 on
// success (the system is then known). 0 when the code is in no table (the
// record is untouched) or its row cannot be used (the record is reset).
int SetCodeCore(CoordSysParams& params, int code);

// Each answers 1/0; a failure may leave the record partly filled.
int ImportGeographic(CoordSysParams& params, const SEpsgGeographic& row);
int ImportProjected(CoordSysParams& params, const SEpsgProjected& row);

// Name (from the tables, or a fixed one) and size of a unit. Angular units
// in degrees, linear units in metres. 1/0.
int GetAngularUnitInfo(int code, const char** name, double* degrees);
int GetLinearUnitInfo(int code, const char** name, double* metres);
// Longitude in degrees east of Greenwich.
int GetPrimeMeridianInfo(int code, const char** name, double* degrees);
// Semi-major axis in metres and inverse flattening (0 for a sphere).
int GetEllipsoidInfo(int code, const char** name, double* semiMajor, double* inverseFlattening);

// An angle in the given EPSG unit, in degrees. 9110 is the dataset's
// sexagesimal DDD.MMSSsss; units it does not know return the value.
[[nodiscard]] double AngleToDegrees(double value, int unitCode);

}  // namespace korvel

#endif
