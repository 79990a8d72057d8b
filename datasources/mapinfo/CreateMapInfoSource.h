// Opening MapInfo tables as data sources.
#ifndef KORVEL_DATASOURCES_MAPINFO_CREATEMAPINFOSOURCE_H
#define KORVEL_DATASOURCES_MAPINFO_CREATEMAPINFOSOURCE_H

#include "datasources/IGeoDS.h"

#include <string>
#include <string_view>

namespace korvel {

// The MapInfo table at `path` (a ".TAB" table, view or seamless table, or a
// MIF file) as a source with one reference, using its quad-tree index when
// fresh; 0 when it cannot be opened, and then, when `refusal` is given, why
// ("<path> was not found.", "<path> has a bad format.").
int CreateMapInfoSource(std::u16string_view path, IGeoDS** source, std::u16string* refusal = nullptr);

// Whether the path names a MapInfo table or MIF file by its extension
// (".TAB" or ".MIF", without regard to case).
bool IsMapInfoPath(std::u16string_view path);

// As CreateMapInfoSource but without using an existing quad-tree index (the
// index builder reads every record's bounds itself).
int CreateMapInfoSourceWithoutIndex(std::u16string_view path, IGeoDS** source);

}  // namespace korvel

#endif
