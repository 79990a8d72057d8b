// A shape stored as shapefile record content: what data sources, record
// cursors, the blob readers and overlay results produce.
#ifndef KORVEL_GEOMETRY_SHAPE_CSHAPEIMPL_H
#define KORVEL_GEOMETRY_SHAPE_CSHAPEIMPL_H

#include "geometry/IShape.h"
#include "platform/comrt/InternalObject.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace korvel {

// Starts with no references, kind 0, no content and record number 0. The
// content is kept so that its point block is 8-byte aligned, whatever the
// part count, so GetPartPoints hands out properly aligned points.
//
// Content whose counts announce more than it holds (a corrupt record) is
// kept as it is but answers like absent content: no parts, no points, the
// empty extent. No operation reads past the content.
class CShapeImpl final : public CInternalObject<IShapeEx> {
public:
    CShapeImpl() = default;
    CShapeImpl(const CShapeImpl&) = delete;
    CShapeImpl& operator=(const CShapeImpl&) = delete;
    // Hands the blocks ReadRecord allocated to the next shape of the thread.
    ~CShapeImpl() override;

    int GetShapeType() override { return kind_; }
    int GetExtent(DRect* extent) override;
    int GetCenter(CPointFloat64* center) override;
    int GetPartCount() override;
    int GetPartPointCount(int part, int* count) override;
    int GetPointCount(int* count) override;
    const CPointFloat64* GetPartPoints(int part) override;
    int GetPoints(int first, CPointFloat64* buffer, int maximum, int* copied) override;
    int SetExtent(const DRect& extent) override;
    int GetPartRingType(int part) override;

    int ReadRecord(IFile* file) override;
    int CopyFrom(IShape* source, int recordNumber) override;
    int SetData(int kind, int recordNumber, const uint8_t* bytes, size_t length) override;
    int AttachData(int kind, int recordNumber, std::unique_ptr<uint8_t[]> bytes, size_t length) override;

    // Flags a part as a hole (1) or an outer ring (0). The first call sizes
    // the flags to the part count; parts outside it are ignored.
    void SetPartRingType(int part, int hole);
    // Writes the bounds of all points into the box; nothing without points.
    void RecomputeExtent();
    // Zero-based record number.
    [[nodiscard]] int GetRecordNumber() const { return recordNumber_; }
    // The content bytes as stored (null when there is none).
    [[nodiscard]] const uint8_t* GetContent() const { return content_; }
    [[nodiscard]] size_t GetContentLength() const { return length_; }
    // False when content of a point, line, polygon or multipoint announces
    // more than it holds (or its part starts run backwards or past the
    // points); such a shape answers as if it had no content.
    [[nodiscard]] bool HasConsistentContent() const {
        return !content_ || indexed_ || kind_ < ShapeKind::Point || kind_ > ShapeKind::MultiPoint;
    }

    // A block for `length` content bytes whose point block, starting
    // `pointOffset` bytes into the content, is 8-byte aligned: the content
    // starts `*offset` bytes into the block. For AttachContent.
    static std::unique_ptr<uint8_t[]> AllocateContent(size_t length, size_t pointOffset, size_t* offset);
    // Adopts content that starts `offset` bytes into `block`.
    void AttachContent(int kind, int recordNumber, std::unique_ptr<uint8_t[]> block, size_t offset, size_t length);

private:
    // Re-reads the counts of the content and checks them against its length.
    void Index();
    // A block of at least `size` bytes for ReadRecord: the spare one, one
    // parked by a finished shape of the same thread, or a new one.
    std::unique_ptr<uint8_t[]> TakeReadBlock(size_t size, size_t* blockSize);
    // Once the block read into has grown past the spare one, the spare is
    // made as large, so that the two blocks a cursor alternates between
    // settle at its largest record.
    void MatchSpareToBlock();

    int kind_ = ShapeKind::Point;
    int recordNumber_ = 0;
    std::unique_ptr<uint8_t[]> block_;
    // Bytes in `block_` when ReadRecord allocated it, else 0.
    size_t blockSize_ = 0;
    // The block of the record read before, kept for ReadRecord to read
    // into again, and its size.
    std::unique_ptr<uint8_t[]> spare_;
    size_t spareSize_ = 0;
    uint8_t* content_ = nullptr;
    size_t length_ = 0;
    std::vector<bool> holeFlags_;

    // Valid only when `indexed_` is set.
    bool indexed_ = false;
    int partCount_ = 0;
    int pointCount_ = 0;
    const uint8_t* partStarts_ = nullptr;
    const CPointFloat64* points_ = nullptr;
};

}  // namespace korvel

#endif
