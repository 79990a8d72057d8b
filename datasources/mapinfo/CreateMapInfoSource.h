// Opening MapInfo tables as data sources.
#ifndef KORVEL_DATASOURCES_MAPINFO_CREATEMAPINFOSOURCE_H
#define KORVEL_DATASOURCES_MAPINFO_CREATEMAPINFOSOURCE_H

#include "datasources/IGeoDS.h"

#include <string_view>

namespace korvel {

// The MapInfo table at `path` as a source with one reference; 0 when it
// cannot be opened.
int CreateMapInfoSource(std::u16string_view path, IGeoDS** source);

}  // namespace korvel

#endif
