#include "resources/ModuleBitmaps.h"

#include "resources/markers/MarkerPixels.h"

namespace korvel {

namespace {

constexpr uint32_t kFirstMarkerId = 1000;

struct GreyPattern {
    std::u16string_view name;
    uint8_t bottomRow;  // the rows alternate from the bottom up
    uint8_t nextRow;
};

constexpr GreyPattern kGreyPatterns[] = {
    {u"LGRAYFILL", 0x77, 0xDD},
    {u"GRAYFILL", 0x55, 0xAA},
    {u"DGRAYFILL", 0x22, 0x88},
};

}  // namespace

HBITMAP LoadModuleBitmap(uint32_t id) {
    if (id < kFirstMarkerId) return nullptr;
    uint32_t index = id - kFirstMarkerId;
    uint32_t style = index / 5;
    uint32_t sizeIndex = index % 5;
    if (style >= static_cast<uint32_t>(kMarkerStyleCount)) return nullptr;
    int size = kMarkerSizes[sizeIndex];
    const uint32_t* pixels = kMarkerPixels + style * kMarkerPixelsPerStyle + MarkerSizeOffset(static_cast<int>(sizeIndex));
    // Rows of 32-bit pixels are already padded; the bytes are blue, green,
    // red, alpha on a little-endian machine.
    return CreateBitmap(size, size, 1, 32, pixels);
}

HBITMAP LoadModuleBitmap(std::u16string_view name) {
    for (const GreyPattern& pattern : kGreyPatterns) {
        if (pattern.name != name) continue;
        // Top-down rows padded to 16 bits; row 7 is the bottom row.
        uint8_t rows[16] = {};
        for (int y = 0; y < 8; ++y) rows[2 * y] = (7 - y) % 2 == 0 ? pattern.bottomRow : pattern.nextRow;
        return CreateBitmap(8, 8, 1, 1, rows);
    }
    return nullptr;
}

}  // namespace korvel
