// Palettes from a DIB's colour table and painting DIBs into a context.
#include "drawing/pictures/PackedDib.h"

#include "platform/gdil/GdiObject.h"
#include "platform/gdil/Palette.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace korvel {

namespace {

// Finds the colour table by working back from the pixel rows: the header is what remains of the
// bits offset once the table is taken off. The entry size is the table size divided by the
// colours, so 1024 bytes for 256 colours gives 4. Answers false above 8 bits, without colours, or
// when the table runs past the data; the outputs count only when it answers true.
bool ColourTable(const PackedDib& dib, size_t* headerBytes, size_t* entryBytes, uint32_t* colours) {
    if (dib.size() < sizeof(BITMAPCOREHEADER) || DibBitCount(dib) > 8) return false;
    *colours = DibNumColors(dib);
    *entryBytes = PaletteSize(dib) / (*colours ? *colours : 1);
    *headerBytes = DibBitsOffset(dib) - PaletteSize(dib);
    return *colours > 0 && *colours <= 256 && DibBitsOffset(dib) <= dib.size();
}

constexpr DWORD kRle8 = 1;
constexpr DWORD kRle4 = 2;

// One colour-table entry as a DIB stores it.
struct TableEntry {
    // Blue comes first and the size is four bytes, because ToIndexed copies these entries straight
    // into the DIB.
    uint8_t blue, green, red, reserved;
};

// The colour table of an indexed copy: the palette's first entries when
// one is given, else black and white at 1 bit, the 16 colours of the VGA
// palette at 4 bits, and at 8 bits those 16, a 6 x 6 x 6 colour cube and
// 24 greys.
std::vector<TableEntry> IndexedTable(int bitCount, HPALETTE palette) {
    const size_t size = size_t{1} << bitCount;
    std::vector<TableEntry> table;
    if (auto held = gdil::HandleTable::FindAs<gdil::Palette>(palette, gdil::ObjectKind::Palette)) {
        for (const PALETTEENTRY& e : held->Entries()) {
            // Palette entries beyond the depth are ignored, so a 256-entry palette gives only its
            // first 16 at 4 bits. A palette without entries falls through to the built-in tables.
            if (table.size() == size) break;
            table.push_back(TableEntry{e.peBlue, e.peGreen, e.peRed, 0});
        }
        if (!table.empty()) return table;
    }
    if (bitCount == 1) return {TableEntry{0, 0, 0, 0}, TableEntry{255, 255, 255, 0}};
    static constexpr uint32_t kVga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                          0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                          0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    // The constants are 0xRRGGBB, so the low byte is blue: 0x800000 becomes red 128 with no green
    // or blue.
    for (uint32_t rgb : kVga)
        table.push_back(TableEntry{static_cast<uint8_t>(rgb), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb >> 16), 0});
    if (bitCount == 4) return table;
    // Six levels 51 apart cover 0 to 255 and add 216 entries to the 16 above; the 24 greys then
    // fill the table to exactly 256.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                table.push_back(TableEntry{static_cast<uint8_t>(b * 51), static_cast<uint8_t>(g * 51), static_cast<uint8_t>(r * 51), 0});
    // The greys run from 10 (255 / 25) to 244 (6120 / 25), leaving out black and white, which the
    // table already has.
    for (int i = 1; i <= 24; ++i) {
        const uint8_t grey = static_cast<uint8_t>(i * 255 / 25);
        table.push_back(TableEntry{grey, grey, grey, 0});
    }
    return table;
}

// The table entry nearest to a colour (squared distance; the first of
// equals).
int Nearest(const std::vector<TableEntry>& table, int blue, int green, int red) {
    int best = 0;
    int bestDistance = INT32_MAX;
    for (size_t i = 0; i < table.size(); ++i) {
        const int db = table[i].blue - blue, dg = table[i].green - green, dr = table[i].red - red;
        const int distance = db * db + dg * dg + dr * dr;
        // The strict comparison keeps the first of equal entries. The largest distance is 3 * 255
        // * 255 = 195075, well within an int.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// A 24-bit DIB as 1, 4 or 8 bits per pixel, each pixel the nearest entry
// of the table.
PackedDib ToIndexed(const PackedDib& rgb, int bitCount, HPALETTE palette) {
    const int32_t width = DibWidth(rgb);
    const int32_t height = DibHeight(rgb);
    PackedDib dib = DibFromBits(width, height, bitCount);
    if (dib.empty()) return {};
    const std::vector<TableEntry> table = IndexedTable(bitCount, palette);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    // Set before the bits offset is taken below, since the offset depends on how many colours the
    // table holds.
    header->biClrUsed = static_cast<DWORD>(table.size());
    header->biSizeImage = static_cast<DWORD>(DibRowBytes(width, bitCount) * static_cast<size_t>(height));
    // The table is shorter than the depth allows when a palette has fewer
    // entries: the rows move up to follow it.
    PackedDib sized(DibBitsOffset(dib) + header->biSizeImage, 0);
    std::memcpy(sized.data(), dib.data(), sizeof(BITMAPINFOHEADER));
    std::memcpy(sized.data() + sizeof(BITMAPINFOHEADER), table.data(), table.size() * sizeof(TableEntry));
    const size_t inRow = DibRowBytes(width, 24);
    const size_t outRow = DibRowBytes(width, bitCount);
    // No 24-bit colour can equal this value, so the first pixel is sure to search the table. After
    // that, neighbours of the same colour reuse the last index, also across rows.
    uint32_t lastColour = UINT32_MAX;
    int lastIndex = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = DibBitsPointer(rgb) + inRow * static_cast<size_t>(y);
        uint8_t* out = DibBitsPointer(sized) + outRow * static_cast<size_t>(y);
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = in + static_cast<size_t>(x) * 3;
            const uint32_t colour = p[0] | (p[1] << 8) | (p[2] << 16);
            if (colour != lastColour) {
                lastColour = colour;
                lastIndex = Nearest(table, p[0], p[1], p[2]);
            }
            // The leftmost pixel takes the highest bits. At 4 bits an even x is the high half of
            // its byte; at 1 bit, x = 10 lands in byte 1 at bit 7 - 2 = 5.
            if (bitCount == 8)
                out[x] = static_cast<uint8_t>(lastIndex);
            else if (bitCount == 4)
                out[x >> 1] |= static_cast<uint8_t>((x & 1) ? lastIndex : lastIndex << 4);
            else
                out[x >> 3] |= static_cast<uint8_t>(lastIndex << (7 - (x & 7)));
        }
    }
    return sized;
}

// An uncompressed 4- or 8-bit DIB run-length encoded (BI_RLE4 or
// BI_RLE8): each row as runs of one index of up to 255 pixels, an end of
// line after every row and an end of bitmap after the last.
PackedDib ToRunLength(const PackedDib& indexed) {
    // An empty DIB is what ToIndexed gives on failure, so the failure passes through to the
    // caller.
    if (indexed.empty()) return {};
    const int bitCount = DibBitCount(indexed);
    const int32_t width = DibWidth(indexed);
    const int32_t height = DibHeight(indexed);
    const size_t rowBytes = DibRowBytes(width, bitCount);
    // Only the header and colour table are copied; the encoded rows are appended behind them.
    PackedDib dib(indexed.begin(), indexed.begin() + static_cast<ptrdiff_t>(DibBitsOffset(indexed)));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = DibBitsPointer(indexed) + rowBytes * static_cast<size_t>(y);
        // Reads one index from the row: a whole byte at 8 bits, else the low half for odd x and
        // the high half for even x.
        const auto at = [&](int32_t x) { return bitCount == 8 ? row[x] : (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4; };
        for (int32_t x = 0; x < width;) {
            const int value = at(x);
            int32_t run = 1;
            while (run < 255 && x + run < width && at(x + run) == value) ++run;
            // A run is a count and an index, so 300 equal pixels become 255 and then 45. The count
            // is at least 1, because a leading 0 marks an escape.
            dib.push_back(static_cast<uint8_t>(run));
            // At 4 bits a run alternates between the two halves of this byte, so the index is put
            // in both: 5 becomes 0x55.
            dib.push_back(static_cast<uint8_t>(bitCount == 8 ? value : value * 0x11));
            x += run;
        }
        dib.push_back(0);
        // The pair 0, 0 ends a line and 0, 1 ends the bitmap; the last row gets the second in
        // place of the first.
        dib.push_back(y + 1 == height ? 1 : 0);
    }
    // Taken only now, because appending may move the storage and leave an earlier pointer
    // dangling.
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    header->biCompression = bitCount == 8 ? kRle8 : kRle4;
    header->biSizeImage = static_cast<DWORD>(dib.size() - DibBitsOffset(indexed));
    return dib;
}

}  // namespace

// Reads the bitmap at 24 bits, then maps it to the asked depth and encodes it if compression is
// wanted. A depth of 0 lets the compression choose: 4 bits for RLE4, 8 for RLE8. Unsupported
// pairs, a null bitmap and failed reads give an empty DIB.
PackedDib BitmapToDib(HBITMAP bitmap, int bitCount, DWORD compression, HPALETTE palette) {
    const bool accepted = (bitCount == 1 && compression == BI_RGB) ||
                          (bitCount == 4 && (compression == BI_RGB || compression == kRle4)) ||
                          (bitCount == 8 && (compression == BI_RGB || compression == kRle8)) ||
                          (bitCount == 24 && compression == BI_RGB) ||
                          (bitCount == 0 && (compression == kRle4 || compression == kRle8));
    if (!bitmap || !accepted) return {};
    if (bitCount == 0) bitCount = compression == kRle4 ? 4 : 8;
    BITMAP described{};
    if (!GetObjectW(bitmap, sizeof described, &described) || described.bmWidth <= 0 || described.bmHeight <= 0) return {};
    const int32_t width = described.bmWidth;
    const int32_t height = described.bmHeight;
    // The surfaces hold true colour: the rows are read at 24 bits and
    // mapped to the table of a smaller depth here.
    PackedDib dib = DibFromBits(width, height, 24);
    if (dib.empty()) return {};
    auto* info = reinterpret_cast<BITMAPINFO*>(dib.data());
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HPALETTE previous = nullptr;
    if (palette && dc) {
        previous = SelectPalette(dc, palette, 0);
        RealizePalette(dc);
    }
    // The first call fills the image size; the rows follow the header.
    int filled = dc ? GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), nullptr, info, DIB_RGB_COLORS) : 0;
    if (filled && info->bmiHeader.biSizeImage == 0)
        info->bmiHeader.biSizeImage = static_cast<DWORD>(DibRowBytes(width, 24) * static_cast<size_t>(height));
    // The rows are read only if the reported image size fits the buffer, so the second call has
    // room for them.
    if (filled && DibBitsOffset(dib) + info->bmiHeader.biSizeImage <= dib.size())
        filled = GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), DibBitsPointer(dib), info, DIB_RGB_COLORS);
    else
        filled = 0;
    // The palette is deselected before its context goes, and cleanup comes ahead of the failure
    // return so that both paths release the contexts.
    if (palette && dc) SelectPalette(dc, previous, 0);
    if (dc) DeleteDC(dc);
    if (screen) DeleteDC(screen);
    if (!filled) return {};
    if (bitCount == 24) return dib;
    return compression == BI_RGB ? ToIndexed(dib, bitCount, palette) : ToRunLength(ToIndexed(dib, bitCount, palette));
}

// Answers a new palette that the caller must delete, or null when the DIB has no usable colour
// table.
HPALETTE CreateDibPalette(const PackedDib& dib) {
    size_t headerBytes = 0;
    size_t entryBytes = 0;
    uint32_t colours = 0;
    if (!ColourTable(dib, &headerBytes, &entryBytes, &colours)) return nullptr;
    // LOGPALETTE already includes one entry, so the buffer has room for one more than is used.
    std::vector<uint8_t> storage(sizeof(LOGPALETTE) + colours * sizeof(PALETTEENTRY));
    auto* palette = reinterpret_cast<LOGPALETTE*>(storage.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = static_cast<WORD>(colours);
    for (uint32_t i = 0; i < colours; ++i) {
        const uint8_t* entry = dib.data() + headerBytes + i * entryBytes;
        // The DIB stores blue first and the palette red first, so the bytes are swapped. Only
        // three are read, which suits tables with 3-byte entries too.
        palette->palPalEntry[i] = PALETTEENTRY{entry[2], entry[1], entry[0], 0};
    }
    return CreatePalette(palette);
}

// Paints part of a DIB and answers whether any rows were drawn. The source is given from the top,
// but a bottom-up DIB is addressed from its last row: rows 10 to 30 of a 100-row picture start at
// 100 - 30 = 70. A negative height means top-down rows, where the top is used as it is.
bool PaintDib(HDC hdc, const RECT& destination, const PackedDib& dib, const RECT& source, HPALETTE palette) {
    if (!hdc || !IsCompleteDib(dib)) return false;
    HPALETTE previous = nullptr;
    if (palette) {
        previous = SelectPalette(hdc, palette, 1);
        RealizePalette(hdc);
    }
    // This mode drops surplus pixels instead of blending them, so no colours appear that the
    // picture lacks.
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
    // Equal sizes need no scaling, so the rows are copied pixel for pixel.
    if (destinationWidth == sourceWidth && destinationHeight == sourceHeight) {
        result = SetDIBitsToDevice(hdc, destination.left, destination.top, static_cast<DWORD>(sourceWidth),
                                   static_cast<DWORD>(sourceHeight), source.left, fromBottom, 0,
                                   static_cast<UINT>(DibRect(dib).bottom), bits, info, DIB_RGB_COLORS);
    } else {
        result = StretchDIBits(hdc, destination.left, destination.top, destinationWidth, destinationHeight,
                               source.left, fromBottom, sourceWidth, sourceHeight, bits, info, DIB_RGB_COLORS,
                               SRCCOPY);
    }
    // The context belongs to the caller, so its stretch mode and palette are put back; a previous
    // mode of 0 means the change had failed.
    if (previousMode) SetStretchBltMode(hdc, previousMode);
    if (palette) SelectPalette(hdc, previous, 1);
    return result > 0;
}

}  // namespace korvel
