// The generated 47 x 33 picture every writer is checked with: twelve
// blocks of well separated colours, so lossy and palette encodings can be
// compared pixel by pixel with a tolerance.
#ifndef KORVEL_TESTS_DRAWING_IMAGE_TESTIMAGE_H
#define KORVEL_TESTS_DRAWING_IMAGE_TESTIMAGE_H

#include "drawing/image/MapImage.h"

#include <cstdint>

namespace korvel::test {

constexpr int kTestWidth = 47;
constexpr int kTestHeight = 33;

// 0xRRGGBB of the pixel at (x, y), y from the top.
inline uint32_t TestColour(int x, int y) {
    static const uint32_t colours[12] = {0xE6194B, 0x3CB44B, 0xFFE119, 0x4363D8, 0xF58231, 0x911EB4,
                                         0x46F0F0, 0xF032E6, 0xBCF60C, 0x008080, 0x9A6324, 0x000075};
    int column = x / 12;  // 12, 12, 12 and 11 pixels wide
    int row = y / 11;     // 11 pixels high
    return colours[row * 4 + column];
}

inline COLORREF ToColorref(uint32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

// Draws the picture into a new image of the given depth.
inline bool DrawTestImage(MapImage& image) {
    if (!image.Create(kTestWidth, kTestHeight)) return false;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) {
            RECT r{column * 12, row * 11, column == 3 ? kTestWidth : column * 12 + 12, row * 11 + 11};
            FillSolidRect(image.GetDC(), &r, ToColorref(TestColour(column * 12, row * 11)));
        }
    return true;
}

}  // namespace korvel::test

#endif
