// The LZW coder of the GIF writer. Codes are packed least significant bit
// first into sub-blocks of at most 255 bytes. The string table is a fixed
// hash of 8192 slots; when the next free code would be 4095 the coder
// emits a clear code and starts a new table.
#ifndef KORVEL_DRAWING_IMAGE_GIFLZWENCODER_H
#define KORVEL_DRAWING_IMAGE_GIFLZWENCODER_H

#include "drawing/image/IWriteImageData.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvel {

class GifLzwEncoder {
public:
    // Writes the minimum code size byte (bits per pixel, at least 2) and
    // the clear code that opens the stream.
    GifLzwEncoder(IWriteImageData* out, int bitsPerPixel);

    // Feeds pixels (each below 2^bitsPerPixel).
    void Add(const uint8_t* pixels, size_t count);
    // Emits the last string and the end code, flushes the bits, the open
    // sub-block and the zero-length block. False if any write failed.
    bool Finish();

    static constexpr int kMaxCode = 4095;

private:
    void Emit(int code);
    void GrowIfFull();
    void ClearTable();
    void PutByte(uint8_t byte);
    void FlushBlock();

    IWriteImageData* out_;
    bool ok_ = true;
    int minimumCodeSize_;
    int clearCode_;
    int endCode_;
    int codeWidth_;
    int nextCode_;
    int prefix_ = -1;
    std::array<uint32_t, 8192> table_;
    uint32_t bitBuffer_ = 0;
    int bitCount_ = 0;
    uint8_t block_[255];
    int blockLength_ = 0;
};

}  // namespace korvel

#endif
