/*
 * Resolves a field name to an index once, so that the value can then be read by that index for
 * each record.
 */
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

bool ReadFieldText(IShapeAttr* attributes, int field, std::u16string* text) {
    CIStr value;
    if (attributes->GetString(field, &value)) {
        *text = value.Text();
        return true;
    }
    // Reached when GetString answers 0. An empty or null variant succeeds with an empty text; a
    // number is converted in place, so VariantClear then frees the string that replaced it.
    VARIANT typed;
    VariantInit(&typed);
    if (!attributes->GetValue(field, &typed)) return false;
    bool read = true;
    if (typed.vt == VT_EMPTY || typed.vt == VT_NULL) text->clear();
    else if (typed.vt == VT_BSTR || SUCCEEDED(VariantChangeType(&typed, &typed, 0, VT_BSTR)))
        *text = typed.bstrVal ? std::u16string(typed.bstrVal, SysStringLen(typed.bstrVal)) : std::u16string();
    else read = false;
    VariantClear(&typed);
    return read;
}

}  // namespace korvel
