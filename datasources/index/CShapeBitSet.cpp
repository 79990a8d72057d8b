/*
 * Stores bits in a zeroed byte array and keeps a running count of the set ones. Resize fixes the
 * range that Set and NextSet check against, so it comes before any other use. Set adjusts the
 * count only on a real change, and NextSet scans forward.
 */
#include "datasources/index/CShapeBitSet.h"

#include "geometry/common/Exceptions.h"

#include <bit>
#include <cstring>
#include <new>

namespace korvel {

void CShapeBitSet::Resize(uint64_t bits) {
    if (bits > 0xFFFFFFF8ull) throw CMemoryException();
    bytes_.reset();
    // The counts drop to zero before the allocation, so a failed one leaves a valid empty set.
    allocated_ = used_ = bitCount_ = setCount_ = 0;
    if (bits == 0) return;
    const uint32_t bytes = static_cast<uint32_t>((bits + 7) / 8);
    bytes_.reset(new (std::nothrow) uint8_t[bytes]());
    if (!bytes_) throw CMemoryException();
    allocated_ = used_ = bytes;
    bitCount_ = static_cast<uint32_t>(bits);
}

int CShapeBitSet::Set(uint32_t bit, int value) {
    if (bit >= bitCount_) return 0;
    uint8_t& byte = bytes_[bit >> 3];
    const uint8_t mask = static_cast<uint8_t>(1u << (bit & 7));
    const int previous = (byte & mask) ? 1 : 0;
    if (value && !previous) {
        byte |= mask;
        ++setCount_;
    } else if (!value && previous) {
        byte &= static_cast<uint8_t>(~mask);
        --setCount_;
    }
    return previous;
}

int64_t CShapeBitSet::NextSet(uint32_t from) const {
    if (from >= bitCount_) return -1;
    uint32_t index = from >> 3;
    // Masks off the bits below `from` in its first byte: for 10 that is byte 1 with mask 0xFC, so
    // bits 8 and 9 are passed over.
    uint8_t byte = static_cast<uint8_t>(bytes_[index] & (0xFFu << (from & 7)));
    for (;;) {
        if (byte) {
            const uint64_t bit = uint64_t{index} * 8 + static_cast<uint64_t>(std::countr_zero(byte));
            return bit < bitCount_ ? static_cast<int64_t>(bit) : -1;
        }
        if (++index >= used_) return -1;
        // Whole words at a time through runs of clear bytes.
        while (index + 8 <= used_) {
            uint64_t word;
            // Copying avoids an unaligned read, and byte order is irrelevant because the word is
            // only compared with zero.
            std::memcpy(&word, bytes_.get() + index, 8);
            if (word) break;
            index += 8;
        }
        if (index >= used_) return -1;
        byte = bytes_[index];
    }
}

}  // namespace korvel
