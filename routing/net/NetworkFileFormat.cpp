/*
 * Reads a network file front to back: a fixed header, two-byte speed records, then the graph
 * through ReadGraphStream. The caller's header and speeds are assigned only once the graph is
 * accepted, so a failed read leaves both as they were.
 */
#include "routing/net/NetworkFileFormat.h"

#include <cstring>

namespace korvel {

namespace {

constexpr int32_t kLegacyUnits[5] = {9093, 9036, 9002, 9001, 9102};
// Magic 5, unit 4, default speed 2 and speed count 4 bytes.
constexpr int64_t kFixedHeaderSize = 15;

}  // namespace

int32_t MapLegacyUnitCode(uint32_t unit) { return unit < 5 ? kLegacyUnits[unit] : int32_t(unit); }

int ReadNetworkFile(const GraphStreamReader& read, int64_t length, SNetworkFileHeader* header,
                    std::vector<SLinkInfo>* speeds, dglGraph_s* graph) {
    auto get = [&](void* data, uint32_t size) { return read(data, size) == int64_t(size); };
    char magic[5] = {};
    if (!get(magic, 5)) return GraphStreamError::Read;
    if (std::memcmp(magic, kNetworkFileMagic, 5) != 0) return NetworkFileError::BadMagic;
    uint32_t unit = 0, count = 0;
    uint16_t defaultSpeed = 0;
    if (!get(&unit, 4) || !get(&defaultSpeed, 2) || !get(&count, 4)) return GraphStreamError::Read;
    // The speed count must fit the file before it sizes anything.
    if (length >= 0 && int64_t(count) * 2 > length - kFixedHeaderSize) return GraphStreamError::Read;
    std::vector<SLinkInfo> table;
    try {
        table.resize(count);
    } catch (const std::bad_alloc&) {
        return GraphStreamError::MemoryExhausted;
    }
    static_assert(sizeof(SLinkInfo) == 2);
    auto* bytes = reinterpret_cast<uint8_t*>(table.data());
    // The byte total can exceed the reader's 32-bit size, so pieces of at most 1 MiB are
    // requested: 6,000,000 bytes take five full pieces and one of 757,120.
    for (uint64_t done = 0, total = uint64_t(count) * 2; done < total;) {
        const uint32_t chunk = uint32_t(std::min<uint64_t>(total - done, 1u << 20));
        if (!get(bytes + done, chunk)) return GraphStreamError::Read;
        done += chunk;
    }
    // A 1000-byte file with 100 speeds leaves 1000 - 15 - 200 = 785 bytes for the graph.
    const int64_t available = length >= 0 ? length - kFixedHeaderSize - int64_t(count) * 2 : -1;
    if (const int result = ReadGraphStream(graph, read, available); result != GraphStreamError::None) return result;
    header->mapUnit = MapLegacyUnitCode(unit);
    header->defaultSpeed = defaultSpeed;
    *speeds = std::move(table);
    return GraphStreamError::None;
}

}  // namespace korvel
