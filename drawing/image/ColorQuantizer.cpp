#include "drawing/image/ColorQuantizer.h"

#include "drawing/image/EncoderShims.h"

#include <cstring>
#include <new>

namespace korvel {

namespace {

struct RowReader {
    const ImagePixels* pixels;
    std::vector<uint8_t> scratch;  // one 24-bit row for 32-bit images
};

// Stored row `row` as 24-bit blue, green, red.
const unsigned char* ReadRow(void* context, int row) noexcept {
    auto* reader = static_cast<RowReader*>(context);
    const ImagePixels& pixels = *reader->pixels;
    const uint8_t* source = pixels.StoredRow(row);
    if (pixels.bitsPerPixel == 24) return source;
    uint8_t* out = reader->scratch.data();
    for (int x = 0; x < pixels.width; ++x) {
        out[x * 3] = source[x * 4];
        out[x * 3 + 1] = source[x * 4 + 1];
        out[x * 3 + 2] = source[x * 4 + 2];
    }
    return out;
}

}  // namespace

bool QuantizeImage(const ImagePixels& pixels, PaletteImage* out) {
    if (!pixels.Valid() || !out) return false;
    try {
        out->width = pixels.width;
        out->height = pixels.height;
        out->rowBytes = static_cast<ptrdiff_t>((pixels.width + 3) / 4 * 4);
        out->indices.assign(static_cast<size_t>(out->rowBytes) * pixels.height, 0);
        RowReader reader{&pixels, {}};
        if (pixels.bitsPerPixel == 32) reader.scratch.resize(static_cast<size_t>(pixels.width) * 3);
        unsigned char palette[256][3];
        int colours = 0;
        char message[200];
        if (!korvel_quantize_bgr(pixels.width, pixels.height, ReadRow, &reader, out->indices.data(), out->rowBytes,
                                 palette, &colours, message, sizeof message))
            return false;
        std::memset(out->palette, 0, sizeof out->palette);
        for (int i = 0; i < colours && i < 256; ++i) {
            out->palette[i][0] = palette[i][2];
            out->palette[i][1] = palette[i][1];
            out->palette[i][2] = palette[i][0];
        }
        out->colours = colours;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool QuantizeWithTransparentColour(ImagePixels& pixels, int32_t transparentColour, PaletteImage* out,
                                   int* transparentIndex) {
    *transparentIndex = -1;
    if (transparentColour == -1 || !pixels.Valid()) return QuantizeImage(pixels, out);
    uint8_t* first = pixels.StoredRow(0);
    uint8_t saved[3] = {first[0], first[1], first[2]};
    uint32_t c = static_cast<uint32_t>(transparentColour);
    first[0] = static_cast<uint8_t>(c >> 16);
    first[1] = static_cast<uint8_t>(c >> 8);
    first[2] = static_cast<uint8_t>(c);
    bool ok = QuantizeImage(pixels, out);
    // The map keeps its own pixel: a later output of the same bitmap must
    // not show the colour that was borrowed here.
    std::memcpy(first, saved, 3);
    if (ok) *transparentIndex = out->StoredRow(0)[0];
    return ok;
}

}  // namespace korvel
