// A set of record numbers as bits: bit n lives in byte n / 8 at bit n % 8,
// least significant first.
#ifndef KORVEL_DATASOURCES_INDEX_CSHAPEBITSET_H
#define KORVEL_DATASOURCES_INDEX_CSHAPEBITSET_H

#include <cstdint>
#include <memory>

namespace korvel {

class CShapeBitSet {
public:
    CShapeBitSet() = default;
    CShapeBitSet(const CShapeBitSet&) = delete;
    CShapeBitSet& operator=(const CShapeBitSet&) = delete;

    // Drops every bit and makes room for `bits` clear ones (no memory for 0).
    // More than 0xFFFFFFF8 bits raise CMemoryException.
    void Resize(uint64_t bits);
    // 0 for a bit outside the set.
    [[nodiscard]] int Test(uint32_t bit) const {
        return bit < bitCount_ ? (bytes_[bit >> 3] >> (bit & 7)) & 1 : 0;
    }
    // Sets or clears a bit and answers its previous value; a bit outside the
    // set is ignored (answers 0).
    int Set(uint32_t bit, int value);
    [[nodiscard]] bool IsEmpty() const { return bitCount_ == 0; }
    [[nodiscard]] uint32_t GetBitCount() const { return bitCount_; }
    [[nodiscard]] uint32_t GetSetCount() const { return setCount_; }
    // The first set bit at or after `from`; -1 when there is none.
    [[nodiscard]] int64_t NextSet(uint32_t from) const;

protected:
    std::unique_ptr<uint8_t[]> bytes_;
    uint32_t allocated_ = 0;  // bytes
    uint32_t used_ = 0;       // bytes
    uint32_t bitCount_ = 0;
    uint32_t setCount_ = 0;
};

}  // namespace korvel

#endif
