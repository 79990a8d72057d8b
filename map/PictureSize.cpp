/*
 * Tests the pixel total first and the side limit only if that passes, so at most one reason is
 * given; a negative format skips the side test.
 */
#include "map/PictureSize.h"

#include "drawing/image/PictureLimits.h"

namespace korvel {

std::u16string PictureSizeRefusal(int32_t width, int32_t height, int format, bool inMemory) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    std::string text;
    // Widened before multiplying: 50000 x 50000 is 2,500,000,000, more than int32 holds.
    if (int64_t{width} * height > kLargestPicturePixels) {
        text = "A picture of " + size + " exceeds the limit of " + std::to_string(kLargestPicturePixels) +
               " pixels.";
    } else if (const int32_t side = format >= 0 ? LargestPictureSide(format, inMemory) : 0;
               side > 0 && (width > side || height > side)) {
        text = std::string("A ") + PictureFormatName(format, inMemory) + " picture of " + size +
               " exceeds the limit of " + std::to_string(side) + " pixels a side.";
    }
    return std::u16string(text.begin(), text.end());
}

}  // namespace korvel
