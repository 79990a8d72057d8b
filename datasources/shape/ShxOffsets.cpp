/*
 * Loads the big-endian offsets of a record index into one array, replacing the table only once
 * every entry has been read.
 */
#include "datasources/shape/ShxOffsets.h"

#include "geometry/shape/Bytes.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace korvel {

bool ShxOffsets::Load(IFile& recordIndex, int32_t count) {
    Clear();
    if (count <= 0) return false;
    try {
        auto offsets = std::make_unique_for_overwrite<int32_t[]>(static_cast<size_t>(count));
        // In steps, so that a huge index needs no second copy of itself.
        constexpr int32_t kStep = 65536;
        std::vector<uint8_t> entries(static_cast<size_t>(std::min(count, kStep)) * 8);
        // Each entry takes 8 bytes after the 100-byte header, and only its first four, the offset,
        // are kept. With 100000 records the loop reads 65536 entries, then 34464.
        recordIndex.Seek(100, 0);
        for (int32_t first = 0; first < count; first += kStep) {
            const int32_t n = std::min(kStep, count - first);
            const uint32_t bytes = static_cast<uint32_t>(n) * 8;
            // A short read gives up the whole table; `offsets_` is still empty from Clear().
            if (recordIndex.Read(entries.data(), bytes) != bytes) return false;
            for (int32_t i = 0; i < n; ++i)
                offsets[static_cast<size_t>(first + i)] = bytes::LoadI32BE(entries.data() + 8 * static_cast<size_t>(i));
        }
        offsets_ = std::move(offsets);
        count_ = count;
        return true;
    } catch (const std::exception&) {
        Clear();
        return false;
    }
}

}  // namespace korvel
