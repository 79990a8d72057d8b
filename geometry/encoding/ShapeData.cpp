/*
 * Converts between a shape and its ShapeData blob. Writing sizes the whole blob first and fills it
 * in place; reading picks the form from the first four bytes, lets CShapeImpl load the content and
 * checks its counts before handing the shape out. Standard exceptions end here as 0.
 */
#include "geometry/encoding/ShapeData.h"

#include "geometry/encoding/CShapeData.h"
#include "geometry/shape/Bytes.h"
#include "geometry/shape/ShapeRecord.h"

#include <exception>
#include <memory>

namespace korvel {

int ShapeToShapeDataBytes(IShape* shape, std::vector<uint8_t>& blob) {
    try {
        const int kind = shape->GetShapeType();
        const size_t size = ShapeRecordSize(shape);
        blob.assign(4 + size, 0);
        bytes::StoreI32(blob.data(), ShapeKindToShpType(kind));
        WriteShapeRecord(shape, blob.data() + 4, size);
        return 1;
    } catch (const std::exception&) {
        blob.clear();
        return 0;
    }
}

int ParseShapeData(const uint8_t* data, size_t length, CShapeImpl** shape) {
    *shape = nullptr;
    if (!data || length < 4) return 0;
    try {
        auto result = std::make_unique<CShapeImpl>();
        // The two forms differ in byte order: a written point begins 01 00 00 00, which is
        // 0x01000000 read big-endian, so it is not taken for record number 1.
        if (bytes::LoadU32BE(data) == 1) {
            CShapeData file(data, length);
            result->ReadRecord(&file);
        } else {
            const int kind = ShpTypeToShapeKind(bytes::LoadI32(data));
            result->SetData(kind, 0, data + 4, length - 4);
        }
        // Content that promises more parts or points than the blob holds is
        // refused, not handed out as a shape without geometry.
        if (!result->HasConsistentContent()) return 0;
        // This is the caller's one reference. Until release() the unique_ptr still owns the shape
        // and deletes it on any early exit.
        result->AddRef();
        *shape = result.release();
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace korvel
