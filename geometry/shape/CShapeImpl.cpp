#include "geometry/shape/CShapeImpl.h"

#include "geometry/IFile.h"
#include "geometry/planar/Centroids.h"
#include "geometry/shape/Bytes.h"
#include "geometry/shape/PointRange.h"
#include "geometry/shape/ShapeErrors.h"
#include "geometry/shape/ShapeRecord.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <exception>
#include <limits>
#include <vector>

namespace korvel {

namespace {

// Records up to this size are read straight into their final block. Larger
// announced lengths are read in steps, so a length field that lies costs no
// more memory than the bytes that actually arrive.
constexpr size_t kDirectReadLimit = size_t{8} << 20;
constexpr size_t kReadStep = size_t{1} << 20;

// Reads until `count` bytes arrived or the file has no more.
size_t ReadUpTo(IFile* file, uint8_t* buffer, size_t count) {
    size_t done = 0;
    while (done < count) {
        const size_t ask = std::min<size_t>(count - done, std::numeric_limits<uint32_t>::max());
        const uint32_t got = file->Read(buffer + done, static_cast<uint32_t>(ask));
        if (got == 0) break;
        done += got;
    }
    return done;
}

void ReadExactly(IFile* file, uint8_t* buffer, size_t count) {
    if (ReadUpTo(file, buffer, count) != count) RaiseArchiveError(kArchiveBadFormat);
}

// The parity of the part count is all that decides where the point block of
// a line or polygon falls modulo 8; a garbage count only costs alignment.
size_t PointOffsetOfContent(int kind, const uint8_t* content, size_t length) {
    int parts = 0;
    if ((kind == ShapeKind::Line || kind == ShapeKind::Polygon) && content && length >= 36)
        parts = bytes::LoadI32(content + 32) & 1;
    return ShapeContentPointOffset(kind, parts);
}

bool IsPointAligned(const uint8_t* content, size_t pointOffset) {
    return (reinterpret_cast<uintptr_t>(content) + pointOffset) % alignof(double) == 0;
}

}  // namespace

namespace {

// The record blocks of finished shapes, kept per thread for the next
// shape: a draw reads through a cursor (and its shape) of its own, and
// without them every draw would take fresh memory, and fresh pages, for
// every large record. Two blocks, the largest ones left, since a shape
// reads into one while it keeps the other.
// Set once the thread's parked blocks are gone: shapes destroyed later in
// the thread's exit (or by static destructors) free their blocks as usual.
thread_local bool t_parkedBlocksGone = false;

struct ParkedBlocks {
    std::unique_ptr<uint8_t[]> blocks[2];
    size_t sizes[2] = {0, 0};

    ~ParkedBlocks() { t_parkedBlocksGone = true; }

    void Park(std::unique_ptr<uint8_t[]> block, size_t size) {
        if (!block || size == 0) return;
        const int smaller = sizes[0] <= sizes[1] ? 0 : 1;
        if (size <= sizes[smaller]) return;
        blocks[smaller] = std::move(block);
        sizes[smaller] = size;
    }
    // The smallest parked block of `size` to `most` bytes, or null.
    std::unique_ptr<uint8_t[]> Take(size_t size, size_t most, size_t* taken) {
        int best = -1;
        for (int i = 0; i < 2; ++i)
            if (blocks[i] && sizes[i] >= size && sizes[i] <= most && (best < 0 || sizes[i] < sizes[best])) best = i;
        if (best < 0) return nullptr;
        *taken = std::exchange(sizes[best], 0);
        return std::move(blocks[best]);
    }
};

thread_local ParkedBlocks t_parkedBlocks;

}  // namespace

CShapeImpl::~CShapeImpl() {
    if (t_parkedBlocksGone) return;
    t_parkedBlocks.Park(std::move(spare_), spareSize_);
    if (blockSize_ > 0) t_parkedBlocks.Park(std::move(block_), blockSize_);
}

std::unique_ptr<uint8_t[]> CShapeImpl::TakeReadBlock(size_t size, size_t* blockSize) {
    if (spare_ && spareSize_ >= size) {
        // A cursor reads record after record into one shape: the block of
        // the record before last is read into again.
        *blockSize = std::exchange(spareSize_, 0);
        return std::move(spare_);
    }
    // A shape that has read before is a cursor's: any parked block will do,
    // and a new one is as large as the largest it holds, so that its two
    // blocks settle at its largest record. A shape reading its first record
    // may be kept by a host: it takes no more than twice what it needs.
    const bool reading = blockSize_ > 0;
    if (!t_parkedBlocksGone) {
        if (auto parked = t_parkedBlocks.Take(size, reading ? SIZE_MAX : 2 * size, blockSize)) return parked;
    }
    *blockSize = reading ? std::max(size, std::max(blockSize_, spareSize_)) : size;
    return std::make_unique_for_overwrite<uint8_t[]>(*blockSize);
}

void CShapeImpl::MatchSpareToBlock() {
    if (!spare_ || spareSize_ >= blockSize_) return;
    size_t taken = 0;
    if (auto parked = t_parkedBlocksGone ? nullptr : t_parkedBlocks.Take(blockSize_, SIZE_MAX, &taken)) {
        spare_ = std::move(parked);
        spareSize_ = taken;
        return;
    }
    // Zeroed, so that its pages are taken now rather than by a later read.
    spare_ = std::make_unique<uint8_t[]>(blockSize_);
    spareSize_ = blockSize_;
}

std::unique_ptr<uint8_t[]> CShapeImpl::AllocateContent(size_t length, size_t pointOffset, size_t* offset) {
    auto block = std::make_unique_for_overwrite<uint8_t[]>(length + alignof(double));
    const uintptr_t at = reinterpret_cast<uintptr_t>(block.get()) + pointOffset;
    *offset = (alignof(double) - at % alignof(double)) % alignof(double);
    return block;
}

void CShapeImpl::AttachContent(int kind, int recordNumber, std::unique_ptr<uint8_t[]> block, size_t offset,
                               size_t length) {
    kind_ = kind;
    recordNumber_ = recordNumber;
    blockSize_ = 0;
    if (length == 0 || !block) {
        block_.reset();
        content_ = nullptr;
        length_ = 0;
    } else {
        block_ = std::move(block);
        content_ = block_.get() + offset;
        length_ = length;
    }
    Index();
}

void CShapeImpl::Index() {
    indexed_ = false;
    partCount_ = 0;
    pointCount_ = 0;
    partStarts_ = nullptr;
    points_ = nullptr;
    if (!content_) return;

    const uint64_t length = length_;
    switch (kind_) {
        case ShapeKind::Point:
            if (length < 16) return;
            partCount_ = 1;
            pointCount_ = 1;
            points_ = reinterpret_cast<const CPointFloat64*>(content_);
            break;
        case ShapeKind::MultiPoint: {
            if (length < 36) return;
            const int32_t n = bytes::LoadI32(content_ + 32);
            if (n < 0 || 36 + 16 * uint64_t(n) > length) return;
            partCount_ = 1;
            pointCount_ = n;
            points_ = reinterpret_cast<const CPointFloat64*>(content_ + 36);
            break;
        }
        case ShapeKind::Line:
        case ShapeKind::Polygon: {
            if (length < 40) return;
            const int32_t p = bytes::LoadI32(content_ + 32);
            const int32_t n = bytes::LoadI32(content_ + 36);
            if (p < 0 || n < 0 || 40 + 4 * uint64_t(p) + 16 * uint64_t(n) > length) return;
            // Part starts must stay within the points and never go back, or
            // part point counts would turn negative or run past the end.
            int32_t previous = 0;
            for (int32_t i = 0; i < p; ++i) {
                const int32_t start = bytes::LoadI32(content_ + 40 + 4 * size_t(i));
                if (start < previous || start > n) return;
                previous = start;
            }
            partCount_ = p;
            pointCount_ = n;
            partStarts_ = content_ + 40;
            points_ = reinterpret_cast<const CPointFloat64*>(content_ + 40 + 4 * size_t(p));
            break;
        }
        default:
            return;
    }
    indexed_ = true;
}

int CShapeImpl::GetExtent(DRect* extent) {
    if (!indexed_) {
        *extent = DRect();
        return 0;
    }
    if (kind_ == ShapeKind::Point) {
        const CPointFloat64 p = points_[0];
        *extent = DRect(p.x, p.y, p.x, p.y);
        return 1;
    }
    double box[4];
    for (int i = 0; i < 4; ++i) box[i] = bytes::LoadF64(content_ + 8 * i);
    *extent = RectFromShpBox(box);
    return 1;
}

int CShapeImpl::GetCenter(CPointFloat64* center) { return ShapeCentroid(this, center); }

int CShapeImpl::GetPartCount() { return indexed_ ? partCount_ : 0; }

int CShapeImpl::GetPartPointCount(int part, int* count) {
    *count = 0;
    if (!indexed_ || part < 0) return 0;
    switch (kind_) {
        case ShapeKind::Point:
        case ShapeKind::MultiPoint:
            *count = pointCount_;
            return 1;
        default: {
            if (part >= partCount_) return 0;
            const int32_t start = bytes::LoadI32(partStarts_ + 4 * size_t(part));
            const int32_t end = part + 1 < partCount_ ? bytes::LoadI32(partStarts_ + 4 * size_t(part + 1)) : pointCount_;
            *count = end - start;
            return 1;
        }
    }
}

int CShapeImpl::GetPointCount(int* count) {
    *count = indexed_ ? pointCount_ : 0;
    return 1;
}

const CPointFloat64* CShapeImpl::GetPartPoints(int part) {
    if (!indexed_ || part < 0 || pointCount_ == 0) return nullptr;
    if (kind_ == ShapeKind::Point || kind_ == ShapeKind::MultiPoint) return points_;
    if (part >= partCount_) return nullptr;
    int n = 0;
    GetPartPointCount(part, &n);
    if (n == 0) return nullptr;
    return points_ + bytes::LoadI32(partStarts_ + 4 * size_t(part));
}

int CShapeImpl::GetPoints(int first, CPointFloat64* buffer, int maximum, int* copied) {
    return CopyPointRange(indexed_ ? points_ : nullptr, indexed_ ? pointCount_ : 0, first, buffer, maximum, copied);
}

int CShapeImpl::SetExtent(const DRect& extent) {
    if (!indexed_ || kind_ == ShapeKind::Point) return 0;
    double box[4];
    RectToShpBox(extent, box);
    for (int i = 0; i < 4; ++i) bytes::StoreF64(content_ + 8 * i, box[i]);
    return 1;
}

int CShapeImpl::GetPartRingType(int part) {
    if (holeFlags_.empty() || part < 0 || size_t(part) >= holeFlags_.size()) return RingType::Unknown;
    return holeFlags_[size_t(part)] ? RingType::Hole : RingType::Outer;
}

void CShapeImpl::SetPartRingType(int part, int hole) {
    if (holeFlags_.empty()) holeFlags_.assign(size_t(GetPartCount()), false);
    if (part < 0 || size_t(part) >= holeFlags_.size()) return;
    holeFlags_[size_t(part)] = hole != 0;
}

void CShapeImpl::RecomputeExtent() {
    if (!indexed_ || pointCount_ == 0) return;
    DRect bounds;
    bounds.ExtendToPoints(points_, size_t(pointCount_));
    SetExtent(bounds);
}

int CShapeImpl::ReadRecord(IFile* file) {
    uint8_t head[12];
    ReadExactly(file, head, sizeof head);
    const uint32_t number = bytes::LoadU32BE(head);
    const int32_t words = bytes::LoadI32BE(head + 4);
    const int kind = ShpTypeToShapeKind(bytes::LoadI32(head + 8));
    // The length counts the shape-type word already read: anything below two
    // words would make the content size negative.
    if (words < 2) RaiseArchiveError(kArchiveBadFormat);
    const size_t length = size_t(words) * 2 - 4;

    // The part count, which decides the alignment of the point block, comes
    // within the first 40 bytes.
    uint8_t lead[40];
    const size_t leadLength = std::min(length, sizeof lead);
    ReadExactly(file, lead, leadLength);
    const size_t pointOffset = PointOffsetOfContent(kind, lead, leadLength);

    size_t offset = 0;
    std::unique_ptr<uint8_t[]> block;
    size_t blockSize = 0;
    if (length <= kDirectReadLimit) {
        block = TakeReadBlock(length + alignof(double), &blockSize);
        const uintptr_t at = reinterpret_cast<uintptr_t>(block.get()) + pointOffset;
        offset = (alignof(double) - at % alignof(double)) % alignof(double);
        std::memcpy(block.get() + offset, lead, leadLength);
        ReadExactly(file, block.get() + offset + leadLength, length - leadLength);
    } else {
        std::vector<uint8_t> staged(lead, lead + leadLength);
        while (staged.size() < length) {
            const size_t step = std::min(kReadStep, length - staged.size());
            const size_t at = staged.size();
            staged.resize(at + step);
            ReadExactly(file, staged.data() + at, step);
        }
        block = AllocateContent(length, pointOffset, &offset);
        std::memcpy(block.get() + offset, staged.data(), length);
    }
    // The content read before stays intact until this read has succeeded;
    // its block is then kept for the next read.
    std::unique_ptr<uint8_t[]> previous = std::move(block_);
    const size_t previousSize = blockSize_;
    AttachContent(kind, static_cast<int>(number - 1u), std::move(block), offset, length);
    blockSize_ = block_ ? blockSize : 0;
    if (previous && previousSize > 0) {
        spare_ = std::move(previous);
        spareSize_ = previousSize;
        MatchSpareToBlock();
    }
    return 1;
}

int CShapeImpl::CopyFrom(IShape* source, int recordNumber) {
    if (!source) return 0;
    try {
        const int kind = source->GetShapeType();
        if (kind < ShapeKind::Point || kind > ShapeKind::MultiPoint) return 0;
        const size_t length = ShapeRecordSize(source);
        size_t offset = 0;
        auto block = AllocateContent(length, ShapeContentPointOffset(kind, source->GetPartCount()), &offset);
        WriteShapeRecord(source, block.get() + offset, length);
        AttachContent(kind, recordNumber, std::move(block), offset, length);
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

int CShapeImpl::SetData(int kind, int recordNumber, const uint8_t* bytes, size_t length) {
    if (!bytes && length > 0) return 0;
    size_t offset = 0;
    auto block = AllocateContent(length, PointOffsetOfContent(kind, bytes, length), &offset);
    if (length > 0) std::memcpy(block.get() + offset, bytes, length);
    AttachContent(kind, recordNumber, std::move(block), offset, length);
    return 1;
}

int CShapeImpl::AttachData(int kind, int recordNumber, std::unique_ptr<uint8_t[]> bytes, size_t length) {
    if (!bytes && length > 0) return 0;
    if (bytes && !IsPointAligned(bytes.get(), PointOffsetOfContent(kind, bytes.get(), length)))
        return SetData(kind, recordNumber, bytes.get(), length);
    AttachContent(kind, recordNumber, std::move(bytes), 0, length);
    return 1;
}

}  // namespace korvel
