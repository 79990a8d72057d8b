// The largest pictures the library makes: a bitmap of at most
// kLargestPicturePixels pixels (1 GiB at 32 bits per pixel), and per
// encoded format the largest side the format or its encoder can hold.
#ifndef KORVEL_DRAWING_IMAGE_PICTURELIMITS_H
#define KORVEL_DRAWING_IMAGE_PICTURELIMITS_H

#include <cstdint>

namespace korvel {

inline constexpr int64_t kLargestPicturePixels = int64_t{1} << 28;
// JPEG's frame header, as libjpeg bounds it.
inline constexpr int32_t kLargestJpegSide = 65500;
// GIF's 16-bit screen and image sizes.
inline constexpr int32_t kLargestGifSide = 0xFFFF;
// libpng's default limit for the width and height it writes.
inline constexpr int32_t kLargestPngSide = 1000000;

// The largest side of a picture encoded in `format` (an eImageFormat; the
// memory encoder writes JPEG for BMP), or 0 when only the pixel limit
// applies.
int32_t LargestPictureSide(int format, bool inMemory);

// The format's name in messages: "BMP", "JPEG", "PNG" or "GIF".
const char* PictureFormatName(int format, bool inMemory);

}  // namespace korvel

#endif
