// Where each record of a shapefile starts, read from its ".shx" record index
// into memory in one go, so that records read in any order (the answers of
// an index search) cost no read of the record index each.
#ifndef KORVEL_DATASOURCES_SHAPE_SHXOFFSETS_H
#define KORVEL_DATASOURCES_SHAPE_SHXOFFSETS_H

#include "geometry/IFile.h"

#include <cstdint>
#include <memory>

namespace korvel {

class ShxOffsets {
public:
    // Reads the entries of `count` records from the record index (after its
    // 100-byte header); false, with nothing kept, when they cannot all be
    // read. Any earlier table is dropped first.
    bool Load(IFile& recordIndex, int32_t count);
    void Clear() {
        offsets_.reset();
        count_ = 0;
    }
    [[nodiscard]] bool IsLoaded() const { return offsets_ != nullptr; }
    // The record's offset in 16-bit words as the index gives it; `record`
    // must lie in [0, count).
    [[nodiscard]] int32_t WordsAt(int32_t record) const { return offsets_[static_cast<size_t>(record)]; }

private:
    std::unique_ptr<int32_t[]> offsets_;
    int32_t count_ = 0;
};

}  // namespace korvel

#endif
