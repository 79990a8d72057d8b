// The region search every direct-access source runs: candidates from a
// rectangle query over the region's bounds, each tested against the region
// and the filter expression once, collected into a search cursor.
#ifndef KORVEL_DATASOURCES_CURSORS_REGIONSEARCH_H
#define KORVEL_DATASOURCES_CURSORS_REGIONSEARCH_H

#include "datasources/IGeoDS.h"
#include "datasources/SearchArgs.h"

namespace korvel {

// Whether the record `candidates` is on passes: the region contains its
// shape (method 0) or meets it (any other method), and the filter, if any,
// evaluates to true on its attributes. A record whose shape cannot be read
// does not pass when there is a region. *bounds gets the record's bounds
// (empty when they cannot be read). What the region, the filter and the
// cursor throw goes through.
bool PassesRegionSearch(IRecset* candidates, const SearchArgs& args, DRect* bounds);

// The rectangle query is the source's extent, or the region's bounds when
// the arguments carry a region. A candidate passes when the region contains
// it (method 0) or meets it (any other method) and the filter, if any,
// evaluates to true on its attributes. Answers 0 and no cursor when the
// rectangle query fails or nothing passes; otherwise a cursor positioned on
// its first record, with one reference.
int RunRegionSearch(IGeoDS* source, IDirectAccess* access, const SearchArgs& args, IRecset** result);

// The same over candidates the caller selected (walked from MoveFirst);
// the region and the filter are tested on each.
int RunRegionSearchOver(IRecset* candidates, IDirectAccess* access, const SearchArgs& args, IRecset** result);

}  // namespace korvel

#endif
