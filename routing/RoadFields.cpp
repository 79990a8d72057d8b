#include "routing/RoadFields.h"

#include "platform/comrt/WideString.h"

namespace korvel {

int FindRoadField(IFieldDesc* fields, std::u16string_view name) {
    if (!fields || name.empty()) return -1;
    const int count = fields->GetFieldCount();
    for (int i = 0; i < count; ++i) {
        CIStr text;
        if (fields->GetFieldName(i, &text) && EqualsNoCase(text.Text(), name)) return i;
    }
    return -1;
}

}  // namespace korvel
