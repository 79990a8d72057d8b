/*
 * Finds set bits by rank with a cursor that resumes where the last lookup stopped.
 * countBeforeCursor_ must equal the number of set bits in the bytes before cursorByte_. FindNthSet
 * advances the two together, and Add and Remove correct the count when they change an earlier
 * byte.
 */
#include "datasources/index/CSelectBitSet.h"

#include <cstring>

namespace korvel {

namespace {
// Set bits of each 4-bit value.
constexpr uint8_t kNibbleBits[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
inline uint32_t BitsOf(uint8_t byte) { return kNibbleBits[byte & 15] + kNibbleBits[byte >> 4]; }
}  // namespace

void CSelectBitSet::Reset(uint32_t bits) {
    cursorByte_ = countBeforeCursor_ = memberCount_ = 0;
    size_ = bits;
    Resize(bits);
}

void CSelectBitSet::ClearAll() {
    if (bytes_) std::memset(bytes_.get(), 0, used_);
    setCount_ = 0;
    memberCount_ = 0;
    cursorByte_ = countBeforeCursor_ = 0;
}

int CSelectBitSet::Add(uint32_t bit) {
    if (bit >= bitCount_ || Test(bit)) return 0;
    Set(bit, 1);
    ++memberCount_;
    // Bits in the cursor's own byte are not counted yet: with the cursor at byte 2, adding bit 9
    // raises the count and adding bit 16 does not.
    if ((bit >> 3) < cursorByte_) ++countBeforeCursor_;
    return 1;
}

int CSelectBitSet::Remove(uint32_t bit) {
    if (!Test(bit)) return 0;
    Set(bit, 0);
    --memberCount_;
    if ((bit >> 3) < cursorByte_) --countBeforeCursor_;
    return 1;
}

uint32_t CSelectBitSet::FindNthSet(uint32_t k) {
    if (k < countBeforeCursor_) cursorByte_ = countBeforeCursor_ = 0;
    while (cursorByte_ < used_) {
        const uint32_t c = BitsOf(bytes_[cursorByte_]);
        if (countBeforeCursor_ <= k && k < countBeforeCursor_ + c) break;
        countBeforeCursor_ += c;
        ++cursorByte_;
    }
    if (cursorByte_ >= used_) {
        cursorByte_ = countBeforeCursor_ = 0;
        return 0;
    }
    // With bytes 0x05 and 0x10 and k = 2, the cursor passes byte 0 (two bits), wanted becomes 1,
    // and the answer is 8 + 4 = 12.
    uint32_t wanted = k - countBeforeCursor_ + 1;
    const uint8_t byte = bytes_[cursorByte_];
    for (uint32_t bit = 0; bit < 8; ++bit) {
        if ((byte >> bit) & 1) {
            if (--wanted == 0) return cursorByte_ * 8 + bit;
        }
    }
    return 0;
}

}  // namespace korvel
