// Trimming a folder of cached tiles to a size budget.
#ifndef KORVEL_MAP_REMOVETILES_H
#define KORVEL_MAP_REMOVETILES_H

#include <cstdint>
#include <string>

namespace korvel {

// Walks the files of `folder` in the order the file system lists them and
// adds each one's size to `total`: a file is kept while the sum stays below
// `limit` (the sum becomes the new total) and deleted otherwise (the total
// stays). Folders and names starting with a lower-case "s" are neither
// counted nor deleted; links are removed as links, never followed. Returns
// the final total; an empty folder text, or a folder that cannot be read,
// returns `total` untouched.
int64_t RemoveTilesInFolder(const std::u16string& folder, int64_t limit, int64_t total);

}  // namespace korvel

#endif
