// A bit set whose members can be looked up by rank: FindNthSet(k) answers
// the k-th set bit, and walking k upwards costs one pass over the bytes
// because a cursor remembers where the last answer was found.
#ifndef KORVEL_DATASOURCES_INDEX_CSELECTBITSET_H
#define KORVEL_DATASOURCES_INDEX_CSELECTBITSET_H

#include "datasources/index/CShapeBitSet.h"

namespace korvel {

class CSelectBitSet : public CShapeBitSet {
public:
    // Clears the cursor and the members and sizes the set to `bits` clear
    // bits.
    void Reset(uint32_t bits);
    // Zeroes every byte and the member count and resets the cursor.
    void ClearAll();
    // Sets a clear bit and counts it as a member; answers 1, or 0 when the
    // bit was set already or lies outside the set.
    int Add(uint32_t bit);
    // Clears a set bit; answers 1, or 0 when it was clear.
    int Remove(uint32_t bit);
    // The index of the k-th set bit (k from 0). Past the last member the
    // cursor is reset and the answer is 0.
    uint32_t FindNthSet(uint32_t k);
    [[nodiscard]] uint32_t GetMemberCount() const { return memberCount_; }

private:
    uint32_t cursorByte_ = 0;
    uint32_t countBeforeCursor_ = 0;
    uint32_t size_ = 0;
    uint32_t memberCount_ = 0;
};

}  // namespace korvel

#endif
