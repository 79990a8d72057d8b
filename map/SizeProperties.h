// The get and put of the whole-number size properties of the chart renderer
// and the Legend: a get copies the value out, a put keeps only a positive
// value and ignores any other, as property setters do.
#ifndef KORVEL_MAP_SIZEPROPERTIES_H
#define KORVEL_MAP_SIZEPROPERTIES_H

#include <korvel/automation.h>

namespace korvel {

inline HRESULT GetInt(int32_t value, int32_t* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = value;
    return S_OK;
}

inline HRESULT PutPositive(int32_t value, int32_t* field) {
    if (value > 0) *field = value;
    return S_OK;
}

}  // namespace korvel

#endif
