// The feature ids a Recordset walks to, read as record numbers.
#ifndef KORVEL_TESTS_SUPPORT_RECORDSETIDS_H
#define KORVEL_TESTS_SUPPORT_RECORDSETIDS_H

#include <korvel/korvel.h>

#include <cstdint>
#include <set>

namespace korvel::testsupport {

// Walks `r` from where it stands to its end; empty for a null recordset.
// Each id is taken as VT_I4, as record-numbered layers hand them out.
inline std::set<int32_t> RecordsetIds(IRecordset* r) {
    std::set<int32_t> ids;
    if (!r) return ids;
    VARIANT_BOOL eof = VARIANT_TRUE;
    for (r->get_EOF(&eof); !eof; r->MoveNext(), r->get_EOF(&eof)) {
        VARIANT id;
        VariantInit(&id);
        r->get_FeatureID(&id);
        ids.insert(id.lVal);
        VariantClear(&id);
    }
    return ids;
}

}  // namespace korvel::testsupport

#endif
