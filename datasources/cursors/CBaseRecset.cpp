/*
 * Turns a feature id into a 32-bit number, taking VT_I4 as it is and converting other types, so
 * text "12" gives 12; on failure `value` stays unwritten.
 */
#include "datasources/cursors/CBaseRecset.h"

namespace korvel {

bool FeatureIdToInt32(const VARIANT* featureId, int32_t* value) {
    if (!featureId) return false;
    if (featureId->vt == VT_I4) {
        *value = featureId->lVal;
        return true;
    }
    VARIANT converted;
    VariantInit(&converted);
    if (FAILED(VariantChangeType(&converted, featureId, 0, VT_I4))) return false;
    *value = converted.lVal;
    VariantClear(&converted);
    return true;
}

}  // namespace korvel
