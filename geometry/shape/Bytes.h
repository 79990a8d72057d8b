// Unaligned loads and stores of the little- and big-endian words used by
// shapefile records, ShapeData blobs and WKB. Everything goes through memcpy,
// so no misaligned access is ever made.
#ifndef KORVEL_GEOMETRY_SHAPE_BYTES_H
#define KORVEL_GEOMETRY_SHAPE_BYTES_H

#include <bit>
#include <cstdint>
#include <cstring>

namespace korvel::bytes {

static_assert(std::endian::native == std::endian::little, "record layouts assume a little-endian host");

inline int32_t LoadI32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline uint32_t LoadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline uint32_t LoadU32BE(const uint8_t* p) { return __builtin_bswap32(LoadU32(p)); }
inline int32_t LoadI32BE(const uint8_t* p) { return static_cast<int32_t>(LoadU32BE(p)); }
inline double LoadF64(const uint8_t* p) {
    double v;
    std::memcpy(&v, p, 8);
    return v;
}
inline void StoreI32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
inline void StoreU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void StoreF64(uint8_t* p, double v) { std::memcpy(p, &v, 8); }

// Reverses the eight bytes of each of `count` doubles in place.
inline void SwapF64InPlace(uint8_t* p, size_t count) {
    for (size_t i = 0; i < count; ++i, p += 8) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        v = __builtin_bswap64(v);
        std::memcpy(p, &v, 8);
    }
}

}  // namespace korvel::bytes

#endif
