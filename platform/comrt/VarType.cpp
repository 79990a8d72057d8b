/*
 * Decides which type tags are legal and how wide their values are, using fixed lists. A new base
 * type has to be added to IsBaseType to be accepted, and to ValueSize if it can be stored in
 * memory.
 */
#include "platform/comrt/VarType.h"

namespace korvel {

namespace {

bool IsBaseType(VARTYPE vt) {
    switch (vt) {
        case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY:
        case VT_DATE: case VT_BSTR: case VT_DISPATCH: case VT_ERROR: case VT_BOOL: case VT_VARIANT:
        case VT_UNKNOWN: case VT_DECIMAL: case VT_I1: case VT_UI1: case VT_UI2: case VT_UI4: case VT_I8:
        case VT_UI8: case VT_INT: case VT_UINT:
            return true;
        default:
            return false;
    }
}

}  // namespace

HRESULT ValidateVariantType(VARTYPE vt) {
    // Reader types are accepted first and only as they are, since they are not in the base list.
    if (IsReaderType(vt)) return S_OK;
    // The tag splits into flags and base: VT_ARRAY | VT_I4 gives VT_ARRAY and VT_I4, and both
    // halves must pass.
    const VARTYPE flags = vt & ~VT_TYPEMASK;
    const VARTYPE base = vt & VT_TYPEMASK;
    if (flags & ~(VT_ARRAY | VT_BYREF)) return DISP_E_BADVARTYPE;
    if (!IsBaseType(base)) return DISP_E_BADVARTYPE;
    // Empty and Null have no value to point at or to make arrays of, and a
    // VARIANT holds another VARIANT only by reference or in an array.
    if (flags != 0 && (base == VT_EMPTY || base == VT_NULL)) return DISP_E_BADVARTYPE;
    if (flags == 0 && base == VT_VARIANT) return DISP_E_BADVARTYPE;
    return S_OK;
}

size_t ValueSize(VARTYPE vt) {
    switch (vt) {
        case VT_I1: case VT_UI1:
            return 1;
        case VT_I2: case VT_UI2: case VT_BOOL:
            return 2;
        case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR:
            return 4;
        case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE:
            return 8;
        case VT_BSTR: case VT_DISPATCH: case VT_UNKNOWN:
            return sizeof(void*);
        case VT_DECIMAL:
            return sizeof(DECIMAL);
        case VT_VARIANT:
            return sizeof(VARIANT);
        // VT_EMPTY, VT_NULL and tags with VT_ARRAY or VT_BYREF end here, so callers must strip the
        // flags first.
        default:
            return 0;
    }
}

}  // namespace korvel
