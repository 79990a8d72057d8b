// Filling a CoordSysParams record from WKT text (the OGC and ESRI dialects
// of version 1).
#ifndef KORVEL_GEOMETRY_COORDSYS_WKTIMPORT_H
#define KORVEL_GEOMETRY_COORDSYS_WKTIMPORT_H

#include "geometry/coordsys/CWktSpatialReference.h"
#include "geometry/coordsys/CoordSysParams.h"

#include <optional>
#include <string_view>

namespace korvel {

// Resets the record and fills it from a parsed tree: 1, or 0 when the
// description cannot be used. Refused: a LOCAL_CS; a tree with neither a
// PROJCS nor a GEOGCS (WKT2, GEOCCS, anything else); a PROJCS whose
// projection is missing or has a name this system does not know (it would
// otherwise pass for its geographic system and every coordinate would be
// wrong); a Mercator_Auxiliary_Sphere on another sphere than the
// semi-major axis's. The name fields stay empty.
int ApplyParsedCoordSys(CoordSysParams& params, CWktSpatialReference& wkt);

// The sphere radius when a PROJ definition describes Web Mercator: a
// Mercator on a sphere (+R, or +a equal to +b), or one without a datum
// (+nadgrids=@null) given no flattening, on the sphere of +a or else of
// `semiMajor`. Nothing for any other definition.
std::optional<double> WebMercatorSphereOfProjDefinition(std::string_view definition, double semiMajor);

// Parses narrow WKT text (a UTF-8 byte-order mark first is skipped) and
// applies it. 1/0; on 0 the record may be partly filled.
int SetWktCore(CoordSysParams& params, std::string_view text);

}  // namespace korvel

#endif
