// Packed device-independent bitmaps: one block holding a header (the
// 40-byte info header, or the 12-byte core header of old files), the colour
// table (4 bytes per entry; 3 with the core header) and the rows, bottom-up
// unless the height is negative, each padded to a multiple of 4 bytes.
//
// Every helper takes the block with its size and checks that what the
// header promises lies inside it, so a DIB read from a file never makes a
// blit read past its end.
#ifndef KORVEL_DRAWING_PICTURES_PACKEDDIB_H
#define KORVEL_DRAWING_PICTURES_PACKEDDIB_H

#include "platform/gdil/Gdi.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// The block; empty means no picture.
using PackedDib = std::vector<uint8_t>;

// Width and height as the header stores them (biWidth and biHeight, or
// bcWidth and bcHeight); 0 for a block too short for its header.
int32_t DibWidth(const PackedDib& dib);
int32_t DibHeight(const PackedDib& dib);
int DibBitCount(const PackedDib& dib);
// biClrUsed when not 0, else 2, 16 or 256 by bit count; 0 above 8 bits.
uint32_t DibNumColors(const PackedDib& dib);
// Bytes of the colour table: colours x 4, or x 3 with the core header.
size_t PaletteSize(const PackedDib& dib);
// Offset of the first row from the start of the block.
size_t DibBitsOffset(const PackedDib& dib);
const uint8_t* DibBitsPointer(const PackedDib& dib);
uint8_t* DibBitsPointer(PackedDib& dib);
// Bytes of one row at the width and bit count.
size_t DibRowBytes(int32_t width, int bitCount);
RECT DibRect(const PackedDib& dib);
// True when the header is one the blits read (40 bytes or a core header,
// uncompressed, 1, 4, 8, 24 or 32 bits, sizes within 1 to 2^24) and the
// block holds the whole table and every row.
bool IsCompleteDib(const PackedDib& dib);

// A zero-filled DIB with an info header (planes 1, BI_RGB, other fields 0)
// and a zeroed colour table; the bit count is raised to 1, 4, 8 or 24.
// Empty when the size is not positive or too large.
PackedDib DibFromBits(int32_t width, int32_t height, int bitCount);

// Picture files are read whole; none is larger than this (a larger file, a
// pipe or a device is no picture and is never read).
inline constexpr int64_t kMostPictureFileBytes = int64_t{256} << 20;

// The whole of a picture file; nothing for what is not a regular file of at
// most kMostPictureFileBytes, or cannot be read.
std::optional<std::string> ReadPictureFileBytes(std::u16string_view path);

// A BMP file: the "BM" file header, then the DIB. The result is always a
// complete DIB with a 40-byte info header (older and newer headers are
// converted; the rows are taken from the file header's offset). Empty for
// a missing file, a wrong signature, a compression other than none (or
// bit fields of the usual 32-bit layout) and a short file.
PackedDib ReadDibFile(std::u16string_view path);
PackedDib ReadDibBytes(const uint8_t* data, size_t size);

// The pixels of a bitmap as a new DIB. Accepted: bit count 1 with BI_RGB, 4
// with BI_RGB or BI_RLE4, 8 with BI_RGB or BI_RLE8, 24 with BI_RGB, and 0
// with BI_RLE4 or BI_RLE8 (meaning 4 or 8); anything else gives no DIB.
// Below 24 bits each pixel becomes the nearest entry of the colour table:
// the palette's entries when one is given (as many as the depth holds),
// else black and white at 1 bit, the 16 VGA colours at 4 bits, and those
// 16 with a 6 x 6 x 6 colour cube and 24 greys at 8 bits. Run-length
// output encodes every row as runs of one index (up to 255 pixels), ends
// each row and the bitmap, and sets biSizeImage to the encoded size.
PackedDib BitmapToDib(HBITMAP bitmap, int bitCount, DWORD compression, HPALETTE palette);

// A palette with one entry per colour-table entry; null without a table.
HPALETTE CreateDibPalette(const PackedDib& dib);

// Paints the source rectangle of the DIB into the destination: unstretched
// through SetDIBitsToDevice when both have the same size, else stretched
// through StretchDIBits, in COLORONCOLOR mode, with the palette selected
// while painting. False when the DIB is incomplete or the blit fails.
bool PaintDib(HDC hdc, const RECT& destination, const PackedDib& dib, const RECT& source, HPALETTE palette);

}  // namespace korvel

#endif
