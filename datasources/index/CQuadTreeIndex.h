// Reads an "STX10" spatial index: collects the record numbers of every tree
// cell that meets a query rectangle into a bit set.
//
// A damaged file is never trusted: sizes, counts, child counts and ids are
// checked as they are read, and a search that meets anything impossible
// fails (its caller then scans the records instead).
#ifndef KORVEL_DATASOURCES_INDEX_CQUADTREEINDEX_H
#define KORVEL_DATASOURCES_INDEX_CQUADTREEINDEX_H

#include "datasources/files/CCachedFile.h"
#include "datasources/files/CSysFile.h"
#include "datasources/index/CShapeBitSet.h"
#include "geometry/DRect.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

class CQuadTreeIndex {
public:
    static constexpr int64_t kWindowCapacity = 10240;

    CQuadTreeIndex() = default;
    ~CQuadTreeIndex() { Close(); }
    CQuadTreeIndex(const CQuadTreeIndex&) = delete;
    CQuadTreeIndex& operator=(const CQuadTreeIndex&) = delete;

    // Opens the index and reads its header. Answers 0, leaving the index
    // closed, when the file cannot be read, does not start with "STX10" or
    // announces a negative record count or an impossible depth.
    // A file that is no regular file, or larger than an index can be, is
    // refused unread; `refusal`, when given, then says why.
    int Open(std::u16string_view path, std::u16string* refusal = nullptr);
    void Close() noexcept;
    [[nodiscard]] bool IsOpen() const { return file_ != nullptr; }

    // Sizes `bits` to the record count and sets the bits of the ids kept in
    // every node whose rectangle meets `query` (edges included). On any
    // failure the bit set is emptied and the answer is 0.
    int Search(const DRect& query, CShapeBitSet* bits);

    [[nodiscard]] int32_t GetRecordCount() const { return recordCount_; }
    [[nodiscard]] int32_t GetMaxDepth() const { return maxDepth_; }

private:
    // Searches the node starting at the current position whose record must
    // end by `end`.
    void SearchNode(const DRect& query, CShapeBitSet& bits, int32_t depth, int64_t end);

    int32_t recordCount_ = 0;
    int32_t maxDepth_ = 0;
    int64_t fileLength_ = 0;
    std::unique_ptr<CSysFile> file_;
    std::unique_ptr<CCachedFile> cached_;
    std::vector<int32_t> ids_;
};

}  // namespace korvel

#endif
