// The numbers the in-memory sources read from their texts: the leading
// decimal integer or number of a label or tag, as atoi and atof read it in
// the C locale (leading blanks, a sign, the longest number; 0 when none).
#ifndef KORVEL_DATASOURCES_MEMORY_LEADINGNUMBER_H
#define KORVEL_DATASOURCES_MEMORY_LEADINGNUMBER_H

#include <cstdint>
#include <string_view>

namespace korvel {

[[nodiscard]] int32_t LeadingInteger(std::u16string_view text);
[[nodiscard]] double LeadingDouble(std::u16string_view text);

}  // namespace korvel

#endif
