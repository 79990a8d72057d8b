#include "drawing/image/ColorQuantizer.h"

#include "drawing/image/EncoderShims.h"

#include <algorithm>
#include <cstring>
#include <iterator>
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

// Pixel colour as 0x00RRGGBB from blue, green, red bytes.
uint32_t PackedColour(const uint8_t* p) { return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0]; }

// An image of at most 256 colours keeps them exactly: the median cut works
// on a reduced-precision histogram and would turn a white background into
// an off-white one. Answers false, leaving `out` to the quantiser, as soon
// as a 257th colour turns up.
bool TryExactPalette(const ImagePixels& pixels, PaletteImage* out) {
    constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    constexpr size_t kSlots = 1024;  // a power of two, well above 256
    uint32_t keys[kSlots];
    uint8_t slotIndex[kSlots];
    std::fill(std::begin(keys), std::end(keys), kEmpty);
    int colours = 0;
    const int step = pixels.BytesPerPixel();
    for (int row = 0; row < pixels.height; ++row) {
        const uint8_t* source = pixels.StoredRow(row);
        uint8_t* target = out->indices.data() + row * out->rowBytes;
        uint32_t lastColour = kEmpty;
        uint8_t lastIndex = 0;
        for (int x = 0; x < pixels.width; ++x, source += step) {
            const uint32_t colour = PackedColour(source);
            if (colour != lastColour) {
                size_t slot = (colour * 2654435761u) >> 22 & (kSlots - 1);
                while (keys[slot] != kEmpty && keys[slot] != colour) slot = (slot + 1) & (kSlots - 1);
                if (keys[slot] == kEmpty) {
                    if (colours == 256) return false;
                    keys[slot] = colour;
                    slotIndex[slot] = static_cast<uint8_t>(colours);
                    out->palette[colours][0] = static_cast<uint8_t>(colour >> 16);
                    out->palette[colours][1] = static_cast<uint8_t>(colour >> 8);
                    out->palette[colours][2] = static_cast<uint8_t>(colour);
                    ++colours;
                }
                lastColour = colour;
                lastIndex = slotIndex[slot];
            }
            target[x] = lastIndex;
        }
    }
    out->colours = colours;
    return true;
}

}  // namespace

bool QuantizeImage(const ImagePixels& pixels, PaletteImage* out) {
    if (!pixels.Valid() || !out) return false;
    try {
        out->width = pixels.width;
        out->height = pixels.height;
        out->rowBytes = static_cast<ptrdiff_t>((pixels.width + 3) / 4 * 4);
        out->indices.assign(static_cast<size_t>(out->rowBytes) * pixels.height, 0);
        std::memset(out->palette, 0, sizeof out->palette);
        if (TryExactPalette(pixels, out)) return true;
        std::memset(out->palette, 0, sizeof out->palette);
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
