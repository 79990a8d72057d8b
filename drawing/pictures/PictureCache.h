// Picture files decoded once for every symbol that draws them. Picture
// markers and picture fills name their file by path; the decoded image is
// shared, and a file that cannot be decoded is not tried again, until the
// file changes (its size, modification or status-change time, or its
// inode). A damaged file so costs one decode however many markers and
// renders use it. A missing file is not remembered: asking costs a stat.
//
// The least recently used pictures are let go past 64 files or 256 MiB of
// decoded images. Safe to use from several threads.
#ifndef KORVEL_DRAWING_PICTURES_PICTURECACHE_H
#define KORVEL_DRAWING_PICTURES_PICTURECACHE_H

#include "drawing/pictures/PackedDib.h"

#include <memory>
#include <string_view>

namespace korvel {

using SharedPicture = std::shared_ptr<const PackedDib>;

// The file decoded by its extension, compared without regard to case:
// ".GIF", ".PNG", ".JPG" and ".JPEG" through their decoders, anything else
// as a BMP file. Empty when it cannot be decoded.
PackedDib DecodePictureFile(std::u16string_view path);

// DecodePictureFile's result for the file as it is now, decoded at most
// once per version of the file; null when the file is missing or cannot
// be decoded into a complete DIB.
SharedPicture CachedPicture(std::u16string_view path);

// How many files were decoded since the process started (for tests).
uint64_t PictureDecodeCount();

}  // namespace korvel

#endif
