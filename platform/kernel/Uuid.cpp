/*
 * Makes random UUIDs with libuuid and writes a GUID as dashed lower-case hexadecimal.
 */
#include "platform/kernel/Uuid.h"

#include <cstdio>
#include <uuid/uuid.h>

namespace korvel::kernel {

GUID NewUuid() {
    uuid_t raw;
    uuid_generate_random(raw);
    // The bytes in text order, so UuidToText gives libuuid's own text.
    GUID id{};
    // Each field is built most significant byte first; a plain memory copy would swap its bytes on
    // a little-endian machine.
    id.Data1 = static_cast<uint32_t>(raw[0]) << 24 | static_cast<uint32_t>(raw[1]) << 16 |
               static_cast<uint32_t>(raw[2]) << 8 | raw[3];
    id.Data2 = static_cast<uint16_t>(raw[4] << 8 | raw[5]);
    id.Data3 = static_cast<uint16_t>(raw[6] << 8 | raw[7]);
    for (int i = 0; i < 8; ++i) id.Data4[i] = raw[8 + i];
    return id;
}

std::u16string UuidToText(const GUID& id) {
    char text[40];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", id.Data1, id.Data2,
                  id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5],
                  id.Data4[6], id.Data4[7]);
    // 32 digits and 4 dashes, widened one by one; the closing zero stays out.
    return std::u16string(text, text + 36);
}

}  // namespace korvel::kernel
