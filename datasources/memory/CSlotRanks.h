// Positions of live slots in a slot array that only grows at its end and
// marks removed slots instead of closing the gap: a Fenwick tree of the live
// flags. Turning a slot's position into its slot and back costs O(log n), so
// removing one item among many renumbers the rest without moving them.
#ifndef KORVEL_DATASOURCES_MEMORY_CSLOTRANKS_H
#define KORVEL_DATASOURCES_MEMORY_CSLOTRANKS_H

#include <cstdint>
#include <vector>

namespace korvel {

class CSlotRanks {
public:
    void Clear();
    // Appends a live slot.
    void Append();
    // Marks a live slot removed.
    void Kill(uint32_t slot);
    // Rebuilds over `count` live slots (after the array was compacted).
    void Reset(uint32_t count);

    [[nodiscard]] uint32_t SlotCount() const { return static_cast<uint32_t>(tree_.size()); }
    [[nodiscard]] uint32_t LiveCount() const { return live_; }
    // The number of live slots before `slot`: its position when it is live.
    [[nodiscard]] uint32_t PositionOf(uint32_t slot) const;
    // The slot of the live item at `position` (< LiveCount()).
    [[nodiscard]] uint32_t SlotAt(uint32_t position) const;

private:
    // tree_[i - 1] holds the live count of slots (i - lowbit(i), i].
    std::vector<uint32_t> tree_;
    uint32_t live_ = 0;
};

}  // namespace korvel

#endif
