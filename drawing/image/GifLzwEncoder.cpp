/*
 * Turns pixel bytes into GIF LZW data. Add extends the current string while the table knows it;
 * otherwise it emits that string's code and records the longer one. Codes collect in a bit buffer,
 * whole bytes in a block, and full blocks go to the writer. A failed write stops later output but
 * is reported only by Finish, which must be called once, last.
 */
#include "drawing/image/GifLzwEncoder.h"

namespace korvel {

namespace {
// No stored entry can equal this: its upper 20 bits would need prefix 4095, and assigned codes
// stop at 4094.
constexpr uint32_t kEmptySlot = 0xFFFFFFFFu;
constexpr uint32_t kSlotMask = 0x1FFF;
}  // namespace

GifLzwEncoder::GifLzwEncoder(IWriteImageData* out, int bitsPerPixel) : out_(out) {
    minimumCodeSize_ = bitsPerPixel < 2 ? 2 : bitsPerPixel;
    clearCode_ = 1 << minimumCodeSize_;
    endCode_ = clearCode_ + 1;
    uint8_t size = static_cast<uint8_t>(minimumCodeSize_);
    ok_ = out_ && out_->Write(&size, 1);
    ClearTable();
    Emit(clearCode_);
}

void GifLzwEncoder::ClearTable() {
    table_.fill(kEmptySlot);
    codeWidth_ = minimumCodeSize_ + 1;
    nextCode_ = clearCode_ + 2;
}

void GifLzwEncoder::Add(const uint8_t* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint32_t byte = pixels[i];
        if (prefix_ < 0) {
            prefix_ = static_cast<int>(byte);
            continue;
        }
        uint32_t key = (static_cast<uint32_t>(prefix_) << 8) | byte;
        // With prefix 65 and byte 66 the key is 0x4142 and the slot 0x0146. Probing ends because
        // fewer than 4096 of the 8192 slots are ever filled.
        uint32_t slot = (key ^ (key >> 12)) & kSlotMask;
        bool found = false;
        while (table_[slot] != kEmptySlot) {
            if ((table_[slot] >> 12) == key) {
                prefix_ = static_cast<int>(table_[slot] & 0xFFF);
                found = true;
                break;
            }
            slot = (slot + 1) & kSlotMask;
        }
        if (found) continue;
        Emit(prefix_);
        GrowIfFull();
        if (nextCode_ < kMaxCode) {
            // `slot` is the empty slot the probe ended on.
            table_[slot] = (key << 12) | static_cast<uint32_t>(nextCode_++);
        } else {
            // The clear code must go out at the old width, before ClearTable resets it.
            Emit(clearCode_);
            ClearTable();
        }
        prefix_ = static_cast<int>(byte);
    }
}

void GifLzwEncoder::GrowIfFull() {
    // The decoder adds its table entry one code later than we do, so the
    // width grows when the entry about to be added would not fit, checked
    // right after each code goes out.
    if (nextCode_ >= (1 << codeWidth_) && codeWidth_ < 12) ++codeWidth_;
}

void GifLzwEncoder::Emit(int code) {
    bitBuffer_ |= static_cast<uint32_t>(code) << bitCount_;
    bitCount_ += codeWidth_;
    // At most 7 bits stay behind, so the next code of up to 12 bits fits the buffer.
    while (bitCount_ >= 8) {
        PutByte(static_cast<uint8_t>(bitBuffer_));
        bitBuffer_ >>= 8;
        bitCount_ -= 8;
    }
}

void GifLzwEncoder::PutByte(uint8_t byte) {
    block_[blockLength_++] = byte;
    if (blockLength_ == 255) FlushBlock();
}

void GifLzwEncoder::FlushBlock() {
    if (blockLength_ == 0) return;
    uint8_t length = static_cast<uint8_t>(blockLength_);
    if (ok_) ok_ = out_->Write(&length, 1) && out_->Write(block_, static_cast<uint32_t>(blockLength_));
    blockLength_ = 0;
}

bool GifLzwEncoder::Finish() {
    if (prefix_ >= 0) {
        Emit(prefix_);
        // The end code needs the width the decoder has reached after the last string.
        GrowIfFull();
    }
    Emit(endCode_);
    if (bitCount_ > 0) {
        PutByte(static_cast<uint8_t>(bitBuffer_));
        bitBuffer_ = 0;
        bitCount_ = 0;
    }
    FlushBlock();
    uint8_t terminator = 0;
    if (ok_) ok_ = out_->Write(&terminator, 1);
    return ok_;
}

}  // namespace korvel
