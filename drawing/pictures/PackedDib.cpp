/*
 * Reads and builds packed DIBs, the single-block bitmaps the picture code passes around.
 * ReadLayout turns either header kind into one Layout, and the accessors, the completeness check
 * and the BMP reader work from that instead of the raw header. The accessors parse the header
 * afresh on each call and keep no state. ReadDibBytes checks a BMP file's sizes before copying it
 * into a new block with a 40-byte header, while DibFromBits makes a zeroed block for a decoder to
 * fill.
 */
#include "drawing/pictures/PackedDib.h"

#include "platform/kernel/FileSystem.h"

#include <cstring>

namespace korvel {

namespace {

// Bounds the arithmetic as well: at 32 bits a row takes at most 2^26 bytes, so 2^24 rows come to
// 2^50, well within 64 bits.
constexpr int32_t kLargestSide = 1 << 24;
constexpr uint32_t kBitFields = 3;

// The top byte is widened to unsigned before shifting, since as an int it could run into the sign
// bit.
uint32_t Little32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Little16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The fields of either header kind, as the helpers need them.
struct Layout {
    bool core = false;
    size_t headerBytes = 0;
    int32_t width = 0;
    int32_t height = 0;
    int bitCount = 0;
    uint32_t compression = 0;
    uint32_t colours = 0;
};

// Fills the layout from the header alone; whether the table and rows fit in the block is left to
// the caller. False when the block is shorter than its header or the header size is neither 12 nor
// within 40 to 1024.
bool ReadLayout(const uint8_t* data, size_t size, Layout* layout) {
    if (size < 4) return false;
    uint32_t headerSize = Little32(data);
    if (headerSize == sizeof(BITMAPCOREHEADER)) {
        if (size < headerSize) return false;
        layout->core = true;
        // Core sizes are unsigned 16-bit values, so such a DIB cannot have a negative height and
        // is bottom-up.
        layout->width = Little16(data + 4);
        layout->height = Little16(data + 6);
        layout->bitCount = Little16(data + 10);
    } else if (headerSize >= sizeof(BITMAPINFOHEADER) && headerSize <= 1024) {
        if (size < headerSize) return false;
        layout->width = static_cast<int32_t>(Little32(data + 4));
        layout->height = static_cast<int32_t>(Little32(data + 8));
        layout->bitCount = Little16(data + 14);
        layout->compression = Little32(data + 16);
        layout->colours = Little32(data + 32);
    } else {
        return false;
    }
    layout->headerBytes = headerSize;
    // A count of 0 means a full table: 2, 16 or 256 entries. Other depths up to 8 get none here
    // and are refused later by ReadableDepth.
    if (layout->colours == 0 && layout->bitCount <= 8) {
        layout->colours = layout->bitCount == 1 ? 2 : layout->bitCount == 4 ? 16 : layout->bitCount == 8 ? 256 : 0;
    }
    // An info header may carry a table above 8 bits too; its count is kept so that the rows are
    // looked for after it.
    if (layout->bitCount > 8) layout->colours = layout->core ? 0 : layout->colours;
    return true;
}

// An unreadable header gives an all-zero layout, so the accessors answer 0 for it.
Layout LayoutOf(const PackedDib& dib) {
    Layout layout;
    if (!ReadLayout(dib.data(), dib.size(), &layout)) return Layout{};
    return layout;
}

bool ReadableDepth(int bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24 || bitCount == 32;
}

}  // namespace

int32_t DibWidth(const PackedDib& dib) { return LayoutOf(dib).width; }
int32_t DibHeight(const PackedDib& dib) { return LayoutOf(dib).height; }
int DibBitCount(const PackedDib& dib) { return LayoutOf(dib).bitCount; }

uint32_t DibNumColors(const PackedDib& dib) {
    Layout layout = LayoutOf(dib);
    return layout.bitCount <= 8 ? layout.colours : (layout.core ? 0 : layout.colours);
}

size_t PaletteSize(const PackedDib& dib) {
    Layout layout = LayoutOf(dib);
    return static_cast<size_t>(layout.colours) * (layout.core ? 3 : 4);
}

size_t DibBitsOffset(const PackedDib& dib) { return LayoutOf(dib).headerBytes + PaletteSize(dib); }

// The offset comes from the header and is not compared with the block's size, so the pointer leads
// to rows only in a complete DIB.
const uint8_t* DibBitsPointer(const PackedDib& dib) { return dib.data() + DibBitsOffset(dib); }
uint8_t* DibBitsPointer(PackedDib& dib) { return dib.data() + DibBitsOffset(dib); }

// Rounds the bits up to whole 32-bit units: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4
// units, so 16 bytes of which 15 hold pixels.
size_t DibRowBytes(int32_t width, int bitCount) {
    return static_cast<size_t>(((static_cast<int64_t>(width) * bitCount + 31) / 32) * 4);
}

RECT DibRect(const PackedDib& dib) {
    Layout layout = LayoutOf(dib);
    return RECT{0, 0, layout.width, layout.height < 0 ? -layout.height : layout.height};
}

bool IsCompleteDib(const PackedDib& dib) {
    Layout layout;
    if (!ReadLayout(dib.data(), dib.size(), &layout)) return false;
    if (layout.compression != BI_RGB || !ReadableDepth(layout.bitCount)) return false;
    if (layout.bitCount <= 8 && layout.colours > (1u << layout.bitCount)) return false;
    // Widened before negating, because the lowest 32-bit height has no positive counterpart in 32
    // bits.
    int64_t height = layout.height < 0 ? -static_cast<int64_t>(layout.height) : layout.height;
    if (layout.width <= 0 || layout.width > kLargestSide || height == 0 || height > kLargestSide) return false;
    uint64_t table = static_cast<uint64_t>(layout.colours) * (layout.core ? 3 : 4);
    uint64_t rows = static_cast<uint64_t>(DibRowBytes(layout.width, layout.bitCount)) * static_cast<uint64_t>(height);
    return layout.headerBytes + table + rows <= dib.size();
}

PackedDib DibFromBits(int32_t width, int32_t height, int bitCount) {
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) return {};
    // Depths between the supported ones go up, so 2 becomes 4, but everything above 8 becomes 24,
    // including 32.
    bitCount = bitCount <= 1 ? 1 : bitCount <= 4 ? 4 : bitCount <= 8 ? 8 : 24;
    uint32_t colours = bitCount <= 8 ? 1u << bitCount : 0;
    uint64_t rows = static_cast<uint64_t>(DibRowBytes(width, bitCount)) * static_cast<uint64_t>(height);
    uint64_t total = sizeof(BITMAPINFOHEADER) + colours * 4ull + rows;
    // Caps the block at 2 GiB before anything is allocated.
    if (total > (1ull << 31)) return {};
    PackedDib dib(static_cast<size_t>(total), 0);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bitCount);
    header.biCompression = BI_RGB;
    std::memcpy(dib.data(), &header, sizeof header);
    return dib;
}

// Works on the bytes after the 14-byte file header. Each size is checked against infoSize before
// the data it covers is read, and any mismatch gives an empty result.
PackedDib ReadDibBytes(const uint8_t* data, size_t size) {
    if (!data || size < 14 || data[0] != 'B' || data[1] != 'M') return {};
    const uint8_t* info = data + 14;
    size_t infoSize = size - 14;
    Layout layout;
    if (!ReadLayout(info, infoSize, &layout)) return {};
    // 32-bit rows described by bit fields are plain rows when the fields
    // are the usual blue, green, red masks.
    if (layout.compression == kBitFields && layout.bitCount == 32 && !layout.core) {
        // The masks lie at byte 40 in either case: right after a 40-byte header, or inside a
        // longer one.
        size_t masks = layout.headerBytes == sizeof(BITMAPINFOHEADER) ? sizeof(BITMAPINFOHEADER) : 40;
        if (infoSize < masks + 12) return {};
        if (Little32(info + masks) != 0xFF0000 || Little32(info + masks + 4) != 0xFF00 || Little32(info + masks + 8) != 0xFF)
            return {};
        layout.compression = BI_RGB;
        // After a 40-byte header the masks are extra bytes, so what follows begins at 52; longer
        // headers already count them.
        if (layout.headerBytes == sizeof(BITMAPINFOHEADER)) layout.headerBytes += 12;
        layout.colours = 0;
    }
    if (layout.compression != BI_RGB || !ReadableDepth(layout.bitCount)) return {};
    if (layout.bitCount <= 8 && layout.colours > (1u << layout.bitCount)) return {};
    // Above 8 bits the table is not needed to read the pixels, so it is not copied.
    if (layout.bitCount > 8) layout.colours = 0;
    int64_t height = layout.height < 0 ? -static_cast<int64_t>(layout.height) : layout.height;
    if (layout.width <= 0 || layout.width > kLargestSide || height == 0 || height > kLargestSide) return {};

    size_t entryBytes = layout.core ? 3 : 4;
    uint64_t tableEnd = layout.headerBytes + static_cast<uint64_t>(layout.colours) * entryBytes;
    // The rows start where the file header says, when that lies past the
    // colour table; files that leave it 0 have them right after the table.
    uint64_t rowsAt = tableEnd;
    uint32_t offset = Little32(data + 10);
    // With a 40-byte header and 256 colours the table ends at 1064, so an offset of 1078 puts the
    // rows at 1064. A smaller offset would overlap the table and is ignored.
    if (offset >= 14 + tableEnd) rowsAt = offset - 14;
    uint64_t rowBytes = DibRowBytes(layout.width, layout.bitCount);
    uint64_t rows = rowBytes * static_cast<uint64_t>(height);
    if (rowsAt + rows > infoSize) return {};

    uint64_t total = sizeof(BITMAPINFOHEADER) + layout.colours * 4ull + rows;
    if (total > (1ull << 31)) return {};
    PackedDib dib(static_cast<size_t>(total), 0);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = layout.width;
    // The sign is kept, so top-down files stay top-down and the rows need no reordering.
    header.biHeight = layout.height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(layout.bitCount);
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(rows);
    // A table shorter than the depth allows keeps its count; otherwise the accessors would assume
    // a full one and place the rows too late.
    header.biClrUsed = layout.bitCount <= 8 ? layout.colours : 0;
    std::memcpy(dib.data(), &header, sizeof header);
    uint8_t* table = dib.data() + sizeof header;
    // Three-byte core entries are widened to four; the fourth byte stays 0 for both kinds.
    for (uint32_t i = 0; i < layout.colours; ++i) {
        const uint8_t* entry = info + layout.headerBytes + i * entryBytes;
        table[i * 4] = entry[0];
        table[i * 4 + 1] = entry[1];
        table[i * 4 + 2] = entry[2];
    }
    std::memcpy(table + layout.colours * 4ull, info + rowsAt, static_cast<size_t>(rows));
    return dib;
}

std::optional<std::string> ReadPictureFileBytes(std::u16string_view path) {
    return kernel::ReadRegularFile(path, kMostPictureFileBytes);
}

PackedDib ReadDibFile(std::u16string_view path) {
    std::optional<std::string> bytes = ReadPictureFileBytes(path);
    if (!bytes) return {};
    return ReadDibBytes(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
}

}  // namespace korvel
