// Copying the records of any cursor into a new shapefile set.
#ifndef KORVEL_DATASOURCES_EXPORT_EXPORTSHAPEFILE_H
#define KORVEL_DATASOURCES_EXPORT_EXPORTSHAPEFILE_H

#include <string_view>

namespace korvel {

struct IRecset;

inline constexpr int kCodePageUtf8 = 65001;

// Writes every record of `cursor`, from its first, as the shapefile set at
// `path` (".shp", ".shx", ".dbf" and ".cpg"), narrowing text with
// `codePage` (0 the ANSI page, negative: the low byte of each unit). Blob
// columns named "shp_data" or "shapedata" are left out; a record without
// a shape becomes a null record; a source without attributes gets a record
// number column. Answers 1, or 0 when the cursor has no record or a value
// cannot be read or written; a failed export leaves no new files and keeps
// any set that had the name. A non-empty `projection` (WKT text) is
// written as the set's ".prj".
int ExportShapefile(IRecset* cursor, std::u16string_view path, int codePage, std::string_view projection = {});

// The code page to export the cursor's records in so that none of their
// text is lost: `codePage` when every text value fits it, else UTF-8
// (65001). Walks the cursor from its first record.
int CodePageHoldingText(IRecset* cursor, int codePage);

}  // namespace korvel

#endif
