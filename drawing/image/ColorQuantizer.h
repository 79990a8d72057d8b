// Palette reduction shared by the PNG and GIF encoders: at most 256 colours
// chosen by median cut over the whole image, each pixel mapped to its
// colour without dithering.
#ifndef KORVEL_DRAWING_IMAGE_COLORQUANTIZER_H
#define KORVEL_DRAWING_IMAGE_COLORQUANTIZER_H

#include "drawing/image/ImagePixels.h"

#include <cstdint>
#include <vector>

namespace korvel {

// An 8-bit index image with the source's bottom-up row layout (rows padded
// to four bytes) and the colours its indices name.
struct PaletteImage {
    int width = 0;
    int height = 0;
    ptrdiff_t rowBytes = 0;
    std::vector<uint8_t> indices;
    uint8_t palette[256][3] = {};  // red, green, blue; unused entries black
    int colours = 0;               // entries the quantiser found

    const uint8_t* StoredRow(int row) const { return indices.data() + row * rowBytes; }
    const uint8_t* RowFromTop(int y) const { return StoredRow(height - 1 - y); }
};

// False when the quantiser fails or memory runs out. An image of more than
// 256 colours keeps its most frequent colours (background, fills, text)
// exactly; every other entry is the mean of the colours it stands for.
bool QuantizeImage(const ImagePixels& pixels, PaletteImage* out);
// The same, with `keep` (a COLORREF, -1 for none) among the exact colours
// whatever its count.
bool QuantizeImageKeeping(const ImagePixels& pixels, int32_t keep, PaletteImage* out);

// Quantises with a transparent colour: the colour is put into the first
// stored pixel (the bottom-left one) so it gets a palette entry, and that
// pixel's index becomes the transparent index. The pixel is put back
// afterwards, so the image is left as it was. A colour of -1 quantises
// plainly and gives index -1.
bool QuantizeWithTransparentColour(ImagePixels& pixels, int32_t transparentColour, PaletteImage* out,
                                   int* transparentIndex);

}  // namespace korvel

#endif
