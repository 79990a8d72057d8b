/*
 * Finds the keys whose boxes meet a query, from a packed tree plus a plain list of keys set since
 * the tree was built. Set and Remove leave the tree as it is: they change the key's box and state
 * and count the tree entries that no longer hold. Search rebuilds first when too many keys wait or
 * too many entries are stale, then walks the tree and scans the list, trusting an entry only if
 * the key's state agrees. Boxes and states are arrays indexed by key, so memory follows the
 * highest key.
 */
#include "datasources/memory/CRecordIndex.h"

#include <algorithm>
#include <cmath>

namespace korvel {

namespace {

constexpr uint32_t kNodeCapacity = 16;
// Below this many waiting or skipped entries a search just scans them.
constexpr uint32_t kScanAllowance = 1024;

}  // namespace

void CRecordIndex::Clear() {
    bounds_.clear();
    bounds_.shrink_to_fit();
    state_.clear();
    state_.shrink_to_fit();
    pending_.clear();
    keys_.clear();
    keys_.shrink_to_fit();
    nodes_.clear();
    nodes_.shrink_to_fit();
    stale_ = 0;
    treeSize_ = 0;
}

void CRecordIndex::Set(uint32_t key, const DRect& bounds) {
    // An empty box can meet no query, so setting one is the same as removing the key.
    if (bounds.IsEmpty()) {
        Remove(key);
        return;
    }
    if (key >= bounds_.size()) {
        bounds_.resize(key + 1);
        state_.resize(key + 1, Absent);
    }
    bounds_[key] = bounds;
    switch (state_[key]) {
    case Pending:
        return;
    // The key was removed while waiting and is still in pending_. Setting, removing and setting
    // key 7 must leave one list entry, or Search would report it twice.
    case AbsentListed:
        state_[key] = Pending;
        return;
    case InTree:
        ++stale_;
        break;
    default:
        break;
    }
    state_[key] = Pending;
    pending_.push_back(key);
}

void CRecordIndex::Remove(uint32_t key) {
    if (key >= bounds_.size()) return;
    // Counted once per tree entry: a second Remove finds the key Absent.
    if (state_[key] == InTree) ++stale_;
    // A waiting key stays in the list and is skipped there.
    state_[key] = state_[key] == Pending || state_[key] == AbsentListed ? AbsentListed : Absent;
    bounds_[key] = DRect();
}

DRect CRecordIndex::Bounds(uint32_t key) const { return key < bounds_.size() ? bounds_[key] : DRect(); }

bool CRecordIndex::NeedsRebuild() const {
    const uint32_t waiting = static_cast<uint32_t>(pending_.size());
    // A tree of 80,000 keys is rebuilt once more than 10,000 wait or more than 20,000 are stale. A
    // set that never has over 1,024 waiting keys gets no tree and is simply scanned.
    return (waiting > kScanAllowance && waiting > treeSize_ / 8) || (stale_ > kScanAllowance && stale_ > treeSize_ / 4);
}

void CRecordIndex::Rebuild() {
    struct Entry {
        double x, y;
        uint32_t key;
    };
    std::vector<Entry> entries;
    entries.reserve(bounds_.size());
    for (uint32_t key = 0; key < bounds_.size(); ++key) {
        if (state_[key] == Absent || state_[key] == AbsentListed) {
            // pending_ is emptied below, so the key is no longer listed and a later Set must
            // append it again.
            state_[key] = Absent;
            continue;
        }
        const CPointFloat64 c = bounds_[key].Center();
        entries.push_back({c.x, c.y, key});
    }
    keys_.clear();
    nodes_.clear();
    pending_.clear();
    stale_ = 0;
    treeSize_ = static_cast<uint32_t>(entries.size());
    for (const Entry& e : entries) state_[e.key] = InTree;
    if (entries.empty()) return;

    // Sort-tile-recursive packing: vertical slices by x, leaves by y within
    // each slice.
    const size_t leafCount = (entries.size() + kNodeCapacity - 1) / kNodeCapacity;
    const size_t sliceCount = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(leafCount))));
    // A multiple of the node capacity, so that no leaf spans two slices. For 2,000 entries: 125
    // leaves, 12 slices, 11 leaves or 176 entries to a slice, and 64 entries in the last.
    const size_t sliceSize = ((leafCount + sliceCount - 1) / sliceCount) * kNodeCapacity;
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.x < b.x; });
    for (size_t start = 0; start < entries.size(); start += sliceSize) {
        const auto first = entries.begin() + static_cast<std::ptrdiff_t>(start);
        const auto last = entries.begin() + static_cast<std::ptrdiff_t>(std::min(entries.size(), start + sliceSize));
        std::sort(first, last, [](const Entry& a, const Entry& b) { return a.y < b.y; });
    }
    keys_.reserve(entries.size());
    for (const Entry& e : entries) keys_.push_back(e.key);
    entries = {};

    nodes_.reserve(leafCount + leafCount / (kNodeCapacity - 1) + 2);
    for (uint32_t first = 0; first < keys_.size(); first += kNodeCapacity) {
        Node leaf;
        leaf.first = first;
        leaf.count = std::min<uint32_t>(kNodeCapacity, static_cast<uint32_t>(keys_.size()) - first);
        for (uint32_t i = 0; i < leaf.count; ++i) leaf.box.Union(bounds_[keys_[first + i]]);
        nodes_.push_back(leaf);
    }
    // Upper levels group consecutive nodes of the level below: the packing
    // order keeps neighbours together.
    size_t levelStart = 0;
    size_t levelEnd = nodes_.size();
    while (levelEnd - levelStart > 1) {
        for (size_t first = levelStart; first < levelEnd; first += kNodeCapacity) {
            Node node;
            node.leaf = false;
            // In an inner node first is an index into nodes_; in a leaf it is one into keys_.
            node.first = static_cast<uint32_t>(first);
            node.count = static_cast<uint32_t>(std::min<size_t>(kNodeCapacity, levelEnd - first));
            for (uint32_t i = 0; i < node.count; ++i) node.box.Union(nodes_[first + i].box);
            nodes_.push_back(node);
        }
        levelStart = levelEnd;
        // The loop ends at a level of one node, so the root is the last element of nodes_, where
        // Search starts.
        levelEnd = nodes_.size();
    }
}

// Matches are appended to what found already holds, in tree order and then list order, not sorted
// by key.
void CRecordIndex::Search(const DRect& query, std::vector<uint32_t>* found) {
    if (query.IsEmpty()) return;
    if (NeedsRebuild()) Rebuild();
    if (!nodes_.empty() && RectsIntersect(nodes_.back().box, query)) {
        // 15 siblings per level of a tree at most 8 levels deep.
        uint32_t stack[256];
        int depth = 0;
        stack[depth++] = static_cast<uint32_t>(nodes_.size() - 1);
        while (depth > 0) {
            const Node& node = nodes_[stack[--depth]];
            if (node.leaf) {
                for (uint32_t i = 0; i < node.count; ++i) {
                    const uint32_t key = keys_[node.first + i];
                    // A key set again since the build is also in pending_, and the state test
                    // keeps it from being reported twice. While a key is InTree its box is the one
                    // the node boxes were built from.
                    if (state_[key] == InTree && RectsIntersect(bounds_[key], query)) found->push_back(key);
                }
                continue;
            }
            for (uint32_t i = 0; i < node.count; ++i) {
                const uint32_t child = node.first + i;
                if (RectsIntersect(nodes_[child].box, query)) stack[depth++] = child;
            }
        }
    }
    for (uint32_t key : pending_) {
        if (state_[key] == Pending && RectsIntersect(bounds_[key], query)) found->push_back(key);
    }
}

}  // namespace korvel
