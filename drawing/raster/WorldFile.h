// Georeferencing of north-up rasters: the world coordinates of the image's
// upper-left corner and the size of a cell, and the world files (".tfw",
// ".jgw", ".wld") that give them.
#ifndef KORVEL_DRAWING_RASTER_WORLDFILE_H
#define KORVEL_DRAWING_RASTER_WORLDFILE_H

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace korvel {

struct Georeference {
    double xOrigin = 0;  // outer corner of the upper-left pixel
    double yOrigin = 0;
    double xCell = 1;  // both positive
    double yCell = 1;
    // Cells that give no finite, non-zero size cannot be drawn.
    bool Usable() const;
};

// What reading a world file found.
enum class WorldFileRead {
    Missing,   // no file opened
    Read,      // *georeference holds its terms
    Unusable,  // a term is NaN or infinite, or a cell size is zero: the
               // raster cannot be placed by it (*georeference untouched)
    Refused,   // something is there that is no world file: a folder, a
               // pipe, a device, a file larger than kMostWorldFileBytes
};

// Reads lines 0 (x cell), 3 (y cell, its absolute value kept), 4 and 5 (the
// centre of the upper-left pixel, moved half a cell to its outer corner);
// the rotation terms (lines 1 and 2) are only checked. Empty lines are
// skipped and a trailing carriage return is ignored. Numbers are read in
// the C locale. A file with fewer lines keeps what the missing lines give.
// A refused file's reason ("<path>: is a pipe.") goes to `refusal` when
// given.
WorldFileRead ReadWorldFileText(std::u16string_view path, Georeference* georeference,
                                std::u16string* refusal = nullptr);

// Six numbers in text: a larger file is none.
inline constexpr int64_t kMostWorldFileBytes = 16 << 10;

// Tries the raster's path with each extension in place of its own (only
// within the file name: a folder's dots are not an extension); a name
// without an extension has no world file. Each companion is found without
// regard to letter case; the first that opens is read, and its path left in
// `worldFile` when given.
WorldFileRead ReadWorldFile(std::u16string_view rasterPath, std::initializer_list<std::u16string_view> extensions,
                            Georeference* georeference, std::u16string* worldFile = nullptr,
                            std::u16string* refusal = nullptr);

}  // namespace korvel

#endif
