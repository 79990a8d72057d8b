/*
 * Answers size limits and names by the format really written, which for a BMP depends on its
 * destination.
 */
#include "drawing/image/PictureLimits.h"

#include "drawing/image/MapImage.h"

namespace korvel {

namespace {

// Mirrors MapImage::SaveToMemory and must change with it: mcBMP gives 65500 and "JPEG" in memory,
// 0 and "BMP" for a file.
int Encoded(int format, bool inMemory) { return format == mcBMP && inMemory ? mcJPEG : format; }

}  // namespace

int32_t LargestPictureSide(int format, bool inMemory) {
    switch (Encoded(format, inMemory)) {
        case mcJPEG: return kLargestJpegSide;
        case mcPNG: return kLargestPngSide;
        case mcGIF: return kLargestGifSide;
        default: return 0;
    }
}

const char* PictureFormatName(int format, bool inMemory) {
    switch (Encoded(format, inMemory)) {
        case mcBMP: return "BMP";
        case mcJPEG: return "JPEG";
        case mcPNG: return "PNG";
        case mcGIF: return "GIF";
        default: return "";
    }
}

}  // namespace korvel
