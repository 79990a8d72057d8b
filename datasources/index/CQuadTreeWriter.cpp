/*
 * Grows a quad-tree in memory and stores it parent before children, each node preceded by the byte
 * size of its descendants so that a reader can pass over a branch with one seek. Init has to come
 * first, since Insert and Write answer 0 without a root. Insert splits nodes as records need them,
 * within the depth and node budget Init has set. Write prunes the held tree itself, so branches
 * dropped for the file are gone from memory too.
 */
#include "datasources/index/CQuadTreeWriter.h"

#include "datasources/files/CSysFile.h"
#include "datasources/index/QuadTreeFormat.h"
#include "geometry/common/Exceptions.h"
#include "platform/kernel/FileSystem.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace korvel {

namespace {

using Node = CQuadTreeWriter::Node;

// Drops child subtrees without ids, bottom-up; the last child takes the
// place of a dropped one. Answers whether the node's subtree keeps any id.
bool Prune(Node& node) {
    int32_t i = 0;
    while (i < node.childCount) {
        if (Prune(*node.children[static_cast<size_t>(i)])) {
            ++i;
            continue;
        }
        // The index stays put because its slot now holds a child not yet examined. With slot 1 of
        // four empty, child 3 moves there and is tested next. A dropped node may linger past
        // childCount, so loops must stop at that count.
        const int32_t last = node.childCount - 1;
        node.children[static_cast<size_t>(i)] = std::move(node.children[static_cast<size_t>(last)]);
        node.childCount = last;
    }
    return !node.ids.empty() || node.childCount > 0;
}

// The size field of a node: the bytes of all its descendants' records.
int64_t DescendantBytes(const Node& node) {
    int64_t total = 0;
    for (int32_t i = 0; i < node.childCount; ++i) {
        const Node& child = *node.children[static_cast<size_t>(i)];
        // Has to match what WriteNode puts out: 44 fixed bytes and 4 for each id, so a childless
        // child with two ids adds 52. The node's own record is not counted.
        total += stx::kNodeFixedSize + 4 * static_cast<int64_t>(child.ids.size()) + DescendantBytes(child);
    }
    return total;
}

// Buffered little-endian output onto a file.
class IndexOutput {
public:
    explicit IndexOutput(CSysFile& file) : file_(file) {}
    void Bytes(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        while (size > 0) {
            const size_t step = std::min(size, sizeof buffer_ - used_);
            std::memcpy(buffer_ + used_, p, step);
            used_ += step;
            p += step;
            size -= step;
            if (used_ == sizeof buffer_) Flush();
        }
    }
    void Int32(int32_t v) { Bytes(&v, 4); }
    // Must be called after the last value, as there is no destructor to write out a partly filled
    // buffer.
    void Flush() {
        if (used_) file_.Write(buffer_, static_cast<uint32_t>(used_));
        used_ = 0;
    }

private:
    CSysFile& file_;
    uint8_t buffer_[4096];
    size_t used_ = 0;
};

void WriteNode(IndexOutput& out, const Node& node) {
    const int64_t size = DescendantBytes(node);
    // Both fields are signed 32-bit in the file. A larger tree throws, which Write answers with 0.
    if (size > std::numeric_limits<int32_t>::max() || node.ids.size() > size_t(std::numeric_limits<int32_t>::max()))
        throw CArchiveException(CArchiveException::badFormat);
    out.Int32(static_cast<int32_t>(size));
    // The reader passes the four values to its rectangle in this same order, ymax before ymin.
    const double rect[4] = {node.rect.xmin, node.rect.ymax, node.rect.xmax, node.rect.ymin};
    out.Bytes(rect, sizeof rect);
    out.Int32(static_cast<int32_t>(node.ids.size()));
    if (!node.ids.empty()) out.Bytes(node.ids.data(), node.ids.size() * 4);
    out.Int32(node.childCount);
    for (int32_t i = 0; i < node.childCount; ++i) WriteNode(out, *node.children[static_cast<size_t>(i)]);
}

}  // namespace

CQuadTreeWriter::~CQuadTreeWriter() = default;

// For 1000 records the answer is 8, since 4 * 128 is too few and 4 * 256 is enough. Four records
// or fewer give 0, which Insert treats as a lone root.
int32_t CQuadTreeWriter::AutoDepth(int32_t recordCount) {
    int32_t depth = 0;
    while (depth < kMaxAutoDepth && (int64_t{4} << depth) < recordCount) ++depth;
    return depth;
}

int64_t CQuadTreeWriter::NodeBudget(int32_t recordCount) {
    // Ten levels of 1, 4, 16 and so on add up to (4^10 - 1) / 3 = 349525 nodes. Four million
    // records raise the budget to 1000000.
    constexpr int64_t kFullTree = ((int64_t{1} << (2 * kMaxAutoDepth)) - 1) / 3;
    return std::max<int64_t>(kFullTree, recordCount / 4);
}

void CQuadTreeWriter::SplitRect(const DRect& rect, DRect* first, DRect* second) {
    const double width = rect.xmax - rect.xmin;
    const double height = rect.ymax - rect.ymin;
    *first = rect;
    *second = rect;
    if (height < width) {
        // A side from 0 to 100 gives 0 to 55 and 45 to 100. The shared strip lets a small shape
        // lying on the middle line go down into a half instead of staying in the parent.
        first->xmax = rect.xmin + 0.55 * width;
        second->xmin = rect.xmax - 0.55 * width;
    } else {
        first->ymax = rect.ymin + 0.55 * height;
        second->ymin = rect.ymax - 0.55 * height;
    }
}

// Each half picks its own split direction, so a 400 by 100 rectangle is cut along x twice, into
// four overlapping pieces of 121 by 100.
void CQuadTreeWriter::Quadrants(const DRect& rect, std::array<DRect, 4>* quadrants) {
    DRect a, b;
    SplitRect(rect, &a, &b);
    SplitRect(a, &(*quadrants)[0], &(*quadrants)[1]);
    SplitRect(b, &(*quadrants)[2], &(*quadrants)[3]);
}

int CQuadTreeWriter::Init(const DRect& rect, int32_t recordCount, int32_t maxDepth) {
    // Checked before the reset, so refused arguments leave the previous tree in place.
    if (recordCount < 0 || maxDepth < 0 || maxDepth > stx::kMaxDepth) return 0;
    root_.reset();
    recordCount_ = recordCount;
    maxDepth_ = maxDepth == 0 ? AutoDepth(recordCount) : maxDepth;
    root_ = std::make_unique<Node>();
    root_->rect = rect;
    nodeCount_ = 1;
    nodeBudget_ = NodeBudget(recordCount);
    return 1;
}

// A search in CQuadTreeIndex fails on meeting an id outside 0 to the record count less one, so ids
// must stay below the count given to Init.
int CQuadTreeWriter::Insert(int32_t id, const DRect& bounds) {
    if (!root_) return 0;
    Node* node = root_.get();
    int32_t levels = maxDepth_;
    // The root counts as a level: a depth of 4 lets an id sink three steps, and 0 or 1 keeps all
    // ids in the root.
    while (levels > 1) {
        if (node->childCount == 0) {
            if (nodeCount_ + 4 > nodeBudget_) break;
            std::array<DRect, 4> quadrants;
            Quadrants(node->rect, &quadrants);
            bool fits = false;
            for (const DRect& q : quadrants) fits = fits || q.ContainsRect(bounds);
            // Splitting only when a quadrant holds the bounds avoids four nodes that this id could
            // not use.
            if (!fits) break;
            for (size_t i = 0; i < 4; ++i) {
                node->children[i] = std::make_unique<Node>();
                node->children[i]->rect = quadrants[i];
            }
            node->childCount = 4;
            nodeCount_ += 4;
            // Goes round again to choose among the new children; no level is used up until the
            // step down.
            continue;
        }
        Node* next = nullptr;
        // Quadrants overlap, so several may hold the bounds; the first one wins and the id is
        // stored once.
        for (int32_t i = 0; i < node->childCount && !next; ++i)
            if (node->children[static_cast<size_t>(i)]->rect.ContainsRect(bounds)) next = node->children[static_cast<size_t>(i)].get();
        if (!next) break;
        node = next;
        --levels;
    }
    node->ids.push_back(id);
    return 1;
}

int CQuadTreeWriter::Write(std::u16string_view path) {
    if (!root_) return 0;
    try {
        return kernel::ReplaceFileWith(path, [this, path](int descriptor) {
                   return WriteThroughDescriptor(descriptor, path, [this](CSysFile& file) {
                       // Pruning comes first because the sizes and child counts written below
                       // depend on it. The root is written even when it keeps no ids.
                       Prune(*root_);
                       IndexOutput out(file);
                       out.Bytes(stx::kMagic, sizeof stx::kMagic);
                       out.Int32(recordCount_);
                       out.Int32(maxDepth_);
                       WriteNode(out, *root_);
                       out.Flush();
                       return true;
                   });
               })
                   ? 1
                   : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace korvel
