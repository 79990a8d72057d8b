// Whether a Map or Legend picture of a given size can be made, asked before
// any drawing: a size beyond the limits of drawing/image/PictureLimits.h
// would otherwise be drawn in full and fail only when it is encoded.
#ifndef KORVEL_MAP_PICTURESIZE_H
#define KORVEL_MAP_PICTURESIZE_H

#include <cstdint>
#include <string>

namespace korvel {

// Empty when a width x height picture can be drawn and, when `format` is
// an eImageFormat (not -1), encoded in it (to memory or to a file); else
// why not, naming the size and the limit it exceeds.
std::u16string PictureSizeRefusal(int32_t width, int32_t height, int format, bool inMemory);

}  // namespace korvel

#endif
