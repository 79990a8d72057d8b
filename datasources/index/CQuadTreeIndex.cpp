/*
 * Answers rectangle queries by walking the tree depth-first in the file itself, keeping only the
 * header values in memory between searches. The walk shares one file position: SearchNode starts
 * at a node's first byte and leaves the position at that node's end, whether it read the branch or
 * skipped it, so siblings follow one another. Impossible values throw, and Open and Search turn
 * the exception into 0. Open must succeed first; a failed search leaves the file open for the next
 * one.
 */
#include "datasources/index/CQuadTreeIndex.h"

#include "datasources/index/QuadTreeFormat.h"
#include "geometry/common/Exceptions.h"
#include "geometry/shape/Bytes.h"

#include <cerrno>
#include <cstring>

namespace korvel {

namespace {

[[noreturn]] void Damaged() { throw CArchiveException(CArchiveException::badFormat); }

void ReadExactly(IFile& file, void* buffer, uint32_t count) {
    if (file.Read(buffer, count) != count) Damaged();
}

}  // namespace

int CQuadTreeIndex::Open(std::u16string_view path, std::u16string* refusal) {
    Close();
    try {
        file_ = std::make_unique<CSysFile>();
        CFileException error;
        if (!file_->Open(path, CSysFile::modeRead | CSysFile::shareDenyWrite, &error)) {
            // Other open errors, such as a missing file, answer 0 with the refusal text left
            // alone.
            if (refusal && (error.OsError() == EISDIR || error.OsError() == EINVAL)) *refusal = error.Message();
            Damaged();
        }
        fileLength_ = file_->GetLength();
        if (fileLength_ > stx::kMostFileBytes) {
            if (refusal) *refusal = TooLargeFileException(path, stx::kMostFileBytes).Message();
            Damaged();
        }
        cached_ = std::make_unique<CCachedFile>(file_.get(), kWindowCapacity);
        cached_->Seek(0, 0);
        uint8_t header[stx::kRootOffset];
        ReadExactly(*cached_, header, sizeof header);
        if (std::memcmp(header, stx::kMagic, sizeof stx::kMagic) != 0) Damaged();
        // The five magic bytes are followed by the record count at 5 and the depth at 9.
        recordCount_ = bytes::LoadI32(header + 5);
        maxDepth_ = bytes::LoadI32(header + 9);
        if (recordCount_ < 0 || maxDepth_ < 0 || maxDepth_ > stx::kMaxDepth) Damaged();
        return 1;
    } catch (const std::exception&) {
        Close();
        return 0;
    }
}

void CQuadTreeIndex::Close() noexcept {
    // The cache was built on the raw pointer of the file, so it goes before the file does.
    cached_.reset();
    if (file_) file_->Abort();
    file_.reset();
    ids_.clear();
    ids_.shrink_to_fit();
}

int CQuadTreeIndex::Search(const DRect& query, CShapeBitSet* bits) {
    if (!bits) return 0;
    try {
        if (!IsOpen()) Damaged();
        bits->Resize(static_cast<uint32_t>(recordCount_));
        cached_->Seek(stx::kRootOffset, 0);
        SearchNode(query, *bits, 0, fileLength_);
        return 1;
    } catch (const std::exception&) {
        try {
            // Drops the bits a partly finished walk has set. Resizing may throw as well, and the
            // inner try keeps that from the caller.
            bits->Resize(0);
        } catch (...) {
        }
        return 0;
    }
}

void CQuadTreeIndex::SearchNode(const DRect& query, CShapeBitSet& bits, int32_t depth, int64_t end) {
    if (depth > stx::kMaxDepth) Damaged();
    const int64_t start = cached_->Seek(0, 1);
    uint8_t head[stx::kNodeHeadSize];
    ReadExactly(*cached_, head, sizeof head);
    const int32_t size = bytes::LoadI32(head);
    const DRect rect(bytes::LoadF64(head + 4), bytes::LoadF64(head + 12), bytes::LoadF64(head + 20),
                     bytes::LoadF64(head + 28));
    const int32_t count = bytes::LoadI32(head + 36);
    // Negative sizes would send the reader backwards forever; a record that
    // runs past its parent's is no part of a sound tree.
    if (size < 0 || count < 0 || count > stx::kMostIdsInNode) Damaged();
    const int64_t idsStart = start + stx::kNodeHeadSize;
    // The sum is done in 64 bits so that large counts cannot wrap. A root at 13 with three ids has
    // them at 53, its child count at 65 and its children from 69; a size of 52 then ends the node
    // at 121.
    const int64_t childrenStart = idsStart + 4 * int64_t{count} + 4;
    const int64_t nodeEnd = childrenStart + size;
    if (nodeEnd > end) Damaged();

    if (!RectsIntersect(rect, query)) {
        cached_->Seek(nodeEnd, 0);
        return;
    }
    if (count > 0) {
        ids_.resize(static_cast<size_t>(count));
        // The one id buffer serves all levels of the recursion, which works because its ids are
        // used up before the first child is visited.
        ReadExactly(*cached_, ids_.data(), static_cast<uint32_t>(4 * int64_t{count}));
        for (const int32_t id : ids_) {
            if (id < 0 || id >= recordCount_) Damaged();
            bits.Set(static_cast<uint32_t>(id), 1);
        }
    }
    int32_t children = 0;
    ReadExactly(*cached_, &children, 4);
    if (children < 0 || children > stx::kMaxChildren) Damaged();
    if (children == 0 && size != 0) Damaged();
    for (int32_t i = 0; i < children; ++i) SearchNode(query, bits, depth + 1, nodeEnd);
    // The children must fill exactly the size their parent announced.
    if (cached_->Seek(0, 1) != nodeEnd) Damaged();
}

}  // namespace korvel
