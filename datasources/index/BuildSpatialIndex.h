// Builds the quad-tree index file of a vector file: ".stx" beside a
// shapefile, ".ttx" beside a MapInfo table.
#ifndef KORVEL_DATASOURCES_INDEX_BUILDSPATIALINDEX_H
#define KORVEL_DATASOURCES_INDEX_BUILDSPATIALINDEX_H

#include <cstdint>
#include <string>
#include <string_view>

namespace korvel {

// Reads every record's bounds from the file at `path` (a ".shp" or a
// MapInfo ".TAB", whatever its letter case; any existing index is not used)
// and writes the index beside it. A depth of 0 picks one from the record
// count. Answers 1, or 0 when the file cannot be read, the extension is not
// one of an indexable file or writing fails; a failed build leaves the
// index file that was there before (if any) as it was.
int BuildSpatialIndex(std::u16string_view path, int32_t depth);

// Where the index of the file at `path` lives: the companion ".stx" of a
// shapefile or ".ttx" of a MapInfo table, in the letter case of one that
// exists already. Empty for an extension without an index.
std::u16string SpatialIndexPath(std::u16string_view path);

}  // namespace korvel

#endif
