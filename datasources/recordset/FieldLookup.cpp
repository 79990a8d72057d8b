/*
 * Scans field names in index order, passing over a field whose name cannot be read instead of
 * ending the search.
 */
#include "datasources/recordset/FieldLookup.h"

#include "platform/comrt/WideString.h"

namespace korvel {

int FindFieldNoCase(IFieldDesc* fields, std::u16string_view name) {
    const int count = fields->GetFieldCount();
    for (int i = 0; i < count; ++i) {
        CIStr fieldName;
        if (fields->GetFieldName(i, &fieldName) && EqualsNoCase(fieldName.Text(), name)) return i;
    }
    return -1;
}

}  // namespace korvel
