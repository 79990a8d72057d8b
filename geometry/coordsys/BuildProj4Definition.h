// The PROJ definition text of a coordinate system: the only description of
// a system this library ever hands PROJ.
#ifndef KORVEL_GEOMETRY_COORDSYS_BUILDPROJ4DEFINITION_H
#define KORVEL_GEOMETRY_COORDSYS_BUILDPROJ4DEFINITION_H

#include "geometry/coordsys/CoordSysParams.h"

#include <string>

namespace korvel {

// 0 for an unknown system (out untouched), else 1 with the text in `out`:
// the projection, ellipsoid, datum, prime-meridian and (projected systems)
// unit parts, then "+no_defs ". Numbers are written in the C locale
// whatever the host's. Whether PROJ accepts the text is PROJ's decision: a
// projection type without a form adds no projection part, and PROJ then
// refuses the text.
int BuildProj4Definition(const CoordSysParams& params, std::u16string& out);
// The same text, narrow.
int BuildProj4Definition(const CoordSysParams& params, std::string& out);

}  // namespace korvel

#endif
