// One forbidden turn, as a record of the ".tri" index file (15 bytes,
// little-endian, packed): from-link and to-link record numbers, then the
// mode (0 = every mode) and the weekday and time window (-1 = none).
#ifndef KORVEL_ROUTING_TURNS_SRESTRICTION_H
#define KORVEL_ROUTING_TURNS_SRESTRICTION_H

#include <cstdint>
#include <cstring>

namespace korvel {

#pragma pack(push, 1)
struct SRestriction {
    int32_t fromLink = 0;
    int32_t toLink = 0;
    uint8_t mode = 0;
    int8_t dayOn = -1;  // 0 Sunday .. 6 Saturday
    int8_t dayOff = -1;
    int8_t timeOnHour = -1;
    int8_t timeOnMinute = -1;
    int8_t timeOffHour = -1;
    int8_t timeOffMinute = -1;
};
#pragma pack(pop)

static_assert(sizeof(SRestriction) == 15);

inline constexpr char kTurnIndexMagic[4] = {'T', 'R', 'I', '1'};

// The index order: the two link numbers compared as the bytes they are
// stored as, not as numbers (so 256 sorts before 1). Existing files are
// sorted this way and searched with it.
[[nodiscard]] inline int CompareRestrictionKeys(const SRestriction& a, const SRestriction& b) {
    return std::memcmp(&a, &b, 8);
}

}  // namespace korvel

#endif
