// Opening vector files as data sources.
#ifndef KORVEL_DATASOURCES_SHAPE_OPENVECTORDATASOURCE_H
#define KORVEL_DATASOURCES_SHAPE_OPENVECTORDATASOURCE_H

#include "datasources/IGeoDS.h"

#include <cstddef>
#include <string_view>

namespace korvel {

// Room an error buffer must have, terminator included.
inline constexpr size_t kOpenErrorCapacity = 260;

// Opens the shapefile set at `path` (using its quad-tree index when fresh)
// and hands the source out with one reference. On failure answers 0 and,
// when `errorBuffer` is given (kOpenErrorCapacity units), leaves the reason
// there, for example "<path> was not found." or "<path> has a bad format.".
// On success it holds why the source opened without its projection file,
// when there is one it could not read, and is left alone otherwise.
int CreateShapefileSource(std::u16string_view path, std::u16string_view password, IGeoDS** source,
                          char16_t* errorBuffer);

// As CreateShapefileSource but without using an existing quad-tree index
// (the index builder reads every record's bounds itself).
int CreateShapefileSourceWithoutIndex(std::u16string_view path, std::u16string_view password, IGeoDS** source,
                                      char16_t* errorBuffer);

// A shapefile first, a MapInfo table otherwise. On failure the error buffer
// holds the MapInfo reader's reason for a ".TAB" or ".MIF" path and the
// shapefile reader's for any other; after a success it holds the reason a
// shapefile opened without its projection file, or nothing.
int OpenVectorDataSource(std::u16string_view path, std::u16string_view password, IGeoDS** source,
                         char16_t* errorBuffer);

}  // namespace korvel

#endif
