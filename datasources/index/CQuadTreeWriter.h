// Builds a quad-tree spatial index in memory and writes it as an "STX10"
// file.
//
// Each node splits into four overlapping quadrants (halves of halves, each
// half 55 % of the side it splits); an id goes to the deepest node whose
// quadrant holds its bounds, up to the maximum depth.
#ifndef KORVEL_DATASOURCES_INDEX_CQUADTREEWRITER_H
#define KORVEL_DATASOURCES_INDEX_CQUADTREEWRITER_H

#include "geometry/DRect.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace korvel {

class CQuadTreeWriter {
public:
    // The automatic depth stops growing here, so that the tree of a file
    // with millions of records stays within a few hundred thousand nodes.
    static constexpr int32_t kMaxAutoDepth = 10;
    // Nodes the tree may hold at most: the nodes of a full tree of the
    // largest automatic depth, or a quarter of the records when that is
    // more. A deep depth asked for by a caller would otherwise give every
    // point its own chain of nodes down to that depth (a million points at
    // depth 30 take gigabytes); once the budget is spent, ids stay
    // in the node they have reached, which every search still finds.
    [[nodiscard]] static int64_t NodeBudget(int32_t recordCount);

    CQuadTreeWriter() = default;
    ~CQuadTreeWriter();
    CQuadTreeWriter(const CQuadTreeWriter&) = delete;
    CQuadTreeWriter& operator=(const CQuadTreeWriter&) = delete;

    // Drops the previous tree and starts an empty root over `rect`. A depth
    // of 0 picks the smallest d with 4 * 2^d >= the record count, at most
    // kMaxAutoDepth. Answers 0 for a negative count or a depth outside 0 to
    // 64.
    int Init(const DRect& rect, int32_t recordCount, int32_t maxDepth);
    // Answers 1 (0 before Init). Splits no node once the node budget is
    // spent.
    int Insert(int32_t id, const DRect& bounds);
    // Writes the file through a temporary sibling renamed over `path`, so a
    // reader never meets half an index. Subtrees without ids are dropped
    // first. Answers 0 on any failure, leaving `path` as it was.
    int Write(std::u16string_view path);

    [[nodiscard]] int32_t GetMaxDepth() const { return maxDepth_; }
    [[nodiscard]] int32_t GetRecordCount() const { return recordCount_; }
    [[nodiscard]] int64_t GetNodeCount() const { return nodeCount_; }

    // The automatic depth of a record count.
    [[nodiscard]] static int32_t AutoDepth(int32_t recordCount);
    // The two 55 % halves of a rectangle, split across its longer side (along
    // y when the sides are equal).
    static void SplitRect(const DRect& rect, DRect* first, DRect* second);
    // A1, A2, B1, B2: the halves of the first half, then of the second.
    static void Quadrants(const DRect& rect, std::array<DRect, 4>* quadrants);

    struct Node {
        DRect rect;
        std::vector<int32_t> ids;
        int32_t childCount = 0;
        std::array<std::unique_ptr<Node>, 4> children;
    };
    // For inspection by tests; null before Init.
    [[nodiscard]] const Node* Root() const { return root_.get(); }

private:
    int32_t recordCount_ = 0;
    int32_t maxDepth_ = 4;
    int64_t nodeCount_ = 0;
    int64_t nodeBudget_ = 0;
    std::unique_ptr<Node> root_;
};

}  // namespace korvel

#endif
