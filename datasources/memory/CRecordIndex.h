// A rectangle index over densely numbered entries (keys 0, 1, 2, ...) that
// change one at a time: the in-memory sources' records.
//
// Most entries sit in a packed R-tree built in one go; entries set since
// the last build wait in a short list that every search scans, and entries
// of the tree that were moved or removed since are skipped. A search
// rebuilds the tree once the list or the skipped entries grow past a share
// of the tree, so setting one entry costs O(1) and a search O(log n + k)
// amortised, whatever the order of changes.
#ifndef KORVEL_DATASOURCES_MEMORY_CRECORDINDEX_H
#define KORVEL_DATASOURCES_MEMORY_CRECORDINDEX_H

#include "geometry/DRect.h"

#include <cstdint>
#include <vector>

namespace korvel {

class CRecordIndex {
public:
    // Forgets every entry.
    void Clear();
    // Sets the bounds of `key`, adding it when needed. Empty bounds remove
    // the entry: it is never found.
    void Set(uint32_t key, const DRect& bounds);
    void Remove(uint32_t key);
    // The bounds last set for the key; empty when it has none.
    [[nodiscard]] DRect Bounds(uint32_t key) const;
    // The number of keys the index knows of (present or not).
    [[nodiscard]] uint32_t KeyCount() const { return static_cast<uint32_t>(bounds_.size()); }

    // Appends to `found` every key whose bounds meet `query` (edges
    // included), in no particular order.
    void Search(const DRect& query, std::vector<uint32_t>* found);

private:
    // AbsentListed: removed while waiting, still in pending_ (skipped there).
    enum State : uint8_t { Absent, InTree, Pending, AbsentListed };
    struct Node {
        DRect box;
        uint32_t first = 0;  // into keys_ for leaves, into nodes_ otherwise
        uint32_t count = 0;
        bool leaf = true;
    };

    void Rebuild();
    [[nodiscard]] bool NeedsRebuild() const;

    std::vector<DRect> bounds_;
    std::vector<uint8_t> state_;
    std::vector<uint32_t> pending_;
    // Tree entries no longer valid (moved or removed since the build).
    uint32_t stale_ = 0;
    uint32_t treeSize_ = 0;
    std::vector<uint32_t> keys_;
    std::vector<Node> nodes_;  // the root last
};

}  // namespace korvel

#endif
