#include "datasources/memory/CSlotRanks.h"

namespace korvel {

namespace {

constexpr uint32_t LowBit(uint32_t i) { return i & (~i + 1); }

}  // namespace

void CSlotRanks::Clear() {
    tree_.clear();
    tree_.shrink_to_fit();
    live_ = 0;
}

void CSlotRanks::Append() {
    // The new node covers (i - lowbit(i), i]: the new slot plus the counts
    // of the slots before it in that range.
    const uint32_t i = static_cast<uint32_t>(tree_.size()) + 1;
    const uint32_t from = i - LowBit(i);
    tree_.push_back(1 + PositionOf(i - 1) - PositionOf(from));
    ++live_;
}

void CSlotRanks::Kill(uint32_t slot) {
    for (uint32_t i = slot + 1; i <= tree_.size(); i += LowBit(i)) --tree_[i - 1];
    --live_;
}

void CSlotRanks::Reset(uint32_t count) {
    tree_.assign(count, 0);
    for (uint32_t i = 1; i <= count; ++i) tree_[i - 1] = LowBit(i);
    live_ = count;
}

uint32_t CSlotRanks::PositionOf(uint32_t slot) const {
    // With no slot removed, positions are the slots.
    if (live_ == tree_.size()) return slot;
    uint32_t sum = 0;
    for (uint32_t i = slot; i > 0; i -= LowBit(i)) sum += tree_[i - 1];
    return sum;
}

uint32_t CSlotRanks::SlotAt(uint32_t position) const {
    if (live_ == tree_.size()) return position;
    // Descends from the highest power of two: the largest prefix holding at
    // most `position` live slots ends just before the wanted one.
    uint32_t step = 1;
    while (step * 2 <= tree_.size()) step *= 2;
    uint32_t index = 0;
    uint32_t remaining = position;
    for (; step > 0; step /= 2) {
        const uint32_t next = index + step;
        if (next <= tree_.size() && tree_[next - 1] <= remaining) {
            index = next;
            remaining -= tree_[next - 1];
        }
    }
    return index;
}

}  // namespace korvel
