/*
 * Finds a field by a linear scan that rereads the names on every call.
 */
#include "datasources/FindFieldIndex.h"

#include "platform/comrt/WideString.h"

namespace korvel {

int FindFieldIndex(IFieldDesc* fields, std::u16string_view name) {
    if (!fields || name.empty()) return -1;
    // Read once, so the field list must not shrink during the scan.
    const int count = fields->GetFieldCount();
    for (int i = 0; i < count; ++i) {
        CIStr fieldName;
        if (!fields->GetFieldName(i, &fieldName)) return -1;
        if (EqualsNoCase(fieldName.Text(), name)) return i;
    }
    return -1;
}

}  // namespace korvel
