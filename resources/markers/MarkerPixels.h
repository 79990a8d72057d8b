// The pixels of the built-in bitmap markers, generated at build time:
// styles 100-240, each in the five sizes, premultiplied blue-green-red-
// alpha pixels (one uint32 each, blue in the low byte), rows from the top.
#ifndef KORVEL_RESOURCES_MARKERS_MARKERPIXELS_H
#define KORVEL_RESOURCES_MARKERS_MARKERPIXELS_H

#include <cstdint>

namespace korvel {

inline constexpr int kFirstMarkerStyle = 100;
inline constexpr int kMarkerStyleCount = 141;
inline constexpr int kMarkerSizes[5] = {12, 16, 20, 24, 32};
inline constexpr int kMarkerPixelsPerStyle = 12 * 12 + 16 * 16 + 20 * 20 + 24 * 24 + 32 * 32;

// Offset of size `sizeIndex` (0-4) within a style's pixels.
constexpr int MarkerSizeOffset(int sizeIndex) {
    int offset = 0;
    for (int i = 0; i < sizeIndex; ++i) offset += kMarkerSizes[i] * kMarkerSizes[i];
    return offset;
}

extern const uint32_t kMarkerPixels[kMarkerStyleCount * kMarkerPixelsPerStyle];

}  // namespace korvel

#endif
