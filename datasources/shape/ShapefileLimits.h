// The most bytes each file of a shapefile set can hold by its format.
// Readers refuse larger files before reading them: a file past its format's
// reach is no such file (a sparse file of a terabyte, a device).
#ifndef KORVEL_DATASOURCES_SHAPE_SHAPEFILELIMITS_H
#define KORVEL_DATASOURCES_SHAPE_SHAPEFILELIMITS_H

#include <cstdint>

namespace korvel {

// A ".shp" record starts at an offset of at most 2^31 - 1 16-bit words
// (its ".shx" entry) and its 8-byte header gives a content of at most as
// many: the main file ends below 8 GiB.
inline constexpr int64_t kMostMainFileBytes = 2 * (2 * int64_t{INT32_MAX}) + 8;

// A ".shx" states its own length in 16-bit words as a signed 32-bit number.
inline constexpr int64_t kMostRecordIndexBytes = 2 * int64_t{INT32_MAX};

}  // namespace korvel

#endif
