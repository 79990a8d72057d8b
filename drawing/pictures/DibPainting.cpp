// Palettes from a DIB's colour table and painting DIBs into a context.
#include "drawing/pictures/PackedDib.h"

#include <vector>

namespace korvel {

namespace {

bool ColourTable(const PackedDib& dib, size_t* headerBytes, size_t* entryBytes, uint32_t* colours) {
    if (dib.size() < sizeof(BITMAPCOREHEADER) || DibBitCount(dib) > 8) return false;
    *colours = DibNumColors(dib);
    *entryBytes = PaletteSize(dib) / (*colours ? *colours : 1);
    *headerBytes = DibBitsOffset(dib) - PaletteSize(dib);
    return *colours > 0 && *colours <= 256 && DibBitsOffset(dib) <= dib.size();
}

}  // namespace

PackedDib BitmapToDib(HBITMAP bitmap, int bitCount, DWORD compression, HPALETTE palette) {
    constexpr DWORD kRle8 = 1;
    constexpr DWORD kRle4 = 2;
    const bool accepted = (bitCount == 1 && compression == BI_RGB) ||
                          (bitCount == 4 && (compression == BI_RGB || compression == kRle4)) ||
                          (bitCount == 8 && (compression == BI_RGB || compression == kRle8)) ||
                          (bitCount == 24 && compression == BI_RGB) ||
                          (bitCount == 0 && (compression == kRle4 || compression == kRle8));
    if (!bitmap || !accepted) return {};
    if (bitCount == 0) bitCount = compression == kRle4 ? 4 : 8;
    BITMAP described{};
    if (!GetObjectW(bitmap, sizeof described, &described) || described.bmWidth <= 0 || described.bmHeight <= 0) return {};
    PackedDib dib = DibFromBits(described.bmWidth, described.bmHeight, bitCount);
    if (dib.empty()) return {};
    auto* info = reinterpret_cast<BITMAPINFO*>(dib.data());
    info->bmiHeader.biCompression = compression;
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HPALETTE previous = nullptr;
    if (palette && dc) {
        previous = SelectPalette(dc, palette, 0);
        RealizePalette(dc);
    }
    // The first call fills the image size; the rows follow the header.
    int filled = dc ? GetDIBits(dc, bitmap, 0, static_cast<UINT>(described.bmHeight), nullptr, info, DIB_RGB_COLORS) : 0;
    if (filled && info->bmiHeader.biSizeImage == 0)
        info->bmiHeader.biSizeImage =
            static_cast<DWORD>(DibRowBytes(described.bmWidth, bitCount) * static_cast<size_t>(described.bmHeight));
    if (filled && DibBitsOffset(dib) + info->bmiHeader.biSizeImage <= dib.size())
        filled = GetDIBits(dc, bitmap, 0, static_cast<UINT>(described.bmHeight), DibBitsPointer(dib), info,
                           DIB_RGB_COLORS);
    else
        filled = 0;
    if (palette && dc) SelectPalette(dc, previous, 0);
    if (dc) DeleteDC(dc);
    if (screen) DeleteDC(screen);
    return filled ? dib : PackedDib{};
}

HPALETTE CreateDibPalette(const PackedDib& dib) {
    size_t headerBytes = 0;
    size_t entryBytes = 0;
    uint32_t colours = 0;
    if (!ColourTable(dib, &headerBytes, &entryBytes, &colours)) return nullptr;
    std::vector<uint8_t> storage(sizeof(LOGPALETTE) + colours * sizeof(PALETTEENTRY));
    auto* palette = reinterpret_cast<LOGPALETTE*>(storage.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = static_cast<WORD>(colours);
    for (uint32_t i = 0; i < colours; ++i) {
        const uint8_t* entry = dib.data() + headerBytes + i * entryBytes;
        palette->palPalEntry[i] = PALETTEENTRY{entry[2], entry[1], entry[0], 0};
    }
    return CreatePalette(palette);
}

bool PaintDib(HDC hdc, const RECT& destination, const PackedDib& dib, const RECT& source, HPALETTE palette) {
    if (!hdc || !IsCompleteDib(dib)) return false;
    HPALETTE previous = nullptr;
    if (palette) {
        previous = SelectPalette(hdc, palette, 1);
        RealizePalette(hdc);
    }
    int previousMode = SetStretchBltMode(hdc, COLORONCOLOR);
    const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
    const uint8_t* bits = DibBitsPointer(dib);
    int destinationWidth = destination.right - destination.left;
    int destinationHeight = destination.bottom - destination.top;
    int sourceWidth = source.right - source.left;
    int sourceHeight = source.bottom - source.top;
    // Rows are stored bottom-up, so the source rectangle is measured from
    // the bottom row.
    int fromBottom = DibHeight(dib) < 0 ? source.top : DibRect(dib).bottom - source.bottom;
    int result;
    if (destinationWidth == sourceWidth && destinationHeight == sourceHeight) {
        result = SetDIBitsToDevice(hdc, destination.left, destination.top, static_cast<DWORD>(sourceWidth),
                                   static_cast<DWORD>(sourceHeight), source.left, fromBottom, 0,
                                   static_cast<UINT>(DibRect(dib).bottom), bits, info, DIB_RGB_COLORS);
    } else {
        result = StretchDIBits(hdc, destination.left, destination.top, destinationWidth, destinationHeight,
                               source.left, fromBottom, sourceWidth, sourceHeight, bits, info, DIB_RGB_COLORS,
                               SRCCOPY);
    }
    if (previousMode) SetStretchBltMode(hdc, previousMode);
    if (palette) SelectPalette(hdc, previous, 1);
    return result > 0;
}

}  // namespace korvel
