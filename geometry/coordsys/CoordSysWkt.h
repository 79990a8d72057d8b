// The WKT text of a coordinate system, as a projection file beside a
// written data set records it.
#ifndef KORVEL_GEOMETRY_COORDSYS_COORDSYSWKT_H
#define KORVEL_GEOMETRY_COORDSYS_COORDSYSWKT_H

#include <string>

namespace korvel {

struct ICoordSys;

// The text the system was set from when it was set from WKT or a
// projection file; for a system set by code the ESRI-dialect text of that
// code (our own table's, else PROJ's database's); otherwise PROJ's WKT of
// the system's definition, which keeps its datum shift. Empty for a null or
// unknown system and when no text can be made. Never throws.
[[nodiscard]] std::string CoordSysWkt(ICoordSys* system);

}  // namespace korvel

#endif
