// VARIANT life cycle: initialise, clear, copy and copy through references.
//
// Copies are built in a scratch VARIANT first and moved into the target only
// once complete, so a failed copy leaves the target as it was and a source
// that lives inside the target (the target itself, or what a reference in it
// points at) is read before the target is cleared.
#include <korvel/automation.h>

#include <cstring>

#include "platform/comrt/VarType.h"

namespace {

using korvel::IsReaderType;
using korvel::ValidateVariantType;
using korvel::ValueSize;

// Deep copy of a validated, owned value into an uninitialised VARIANT.
HRESULT CopyValue(VARIANT& out, const VARIANT& in) {
    std::memcpy(&out, &in, sizeof out);
    const VARTYPE vt = in.vt;
    if (IsReaderType(vt) || (vt & VT_BYREF)) return S_OK;
    if (vt & VT_ARRAY) {
        out.parray = nullptr;
        const HRESULT hr = SafeArrayCopy(in.parray, &out.parray);
        if (FAILED(hr)) out.vt = VT_EMPTY;
        return hr;
    }
    switch (vt) {
        case VT_BSTR:
            if (in.bstrVal) {
                out.bstrVal = SysAllocStringLen(in.bstrVal, SysStringLen(in.bstrVal));
                if (!out.bstrVal) {
                    out.vt = VT_EMPTY;
                    return E_OUTOFMEMORY;
                }
            }
            return S_OK;
        case VT_UNKNOWN:
        case VT_DISPATCH:
            if (in.punkVal) in.punkVal->AddRef();
            return S_OK;
        default:
            return S_OK;
    }
}

// Copy of the value a VT_BYREF VARIANT points at, as an owned value.
HRESULT CopyReferenced(VARIANT& out, const VARIANT& in) {
    const VARTYPE base = in.vt & ~VT_BYREF;
    if (!in.byref) return E_INVALIDARG;
    VariantInit(&out);
    if (base == VT_VARIANT) {
        const VARIANT& inner = *in.pvarVal;
        // A reference to a reference to a VARIANT is not a valid argument.
        if (inner.vt == (VT_BYREF | VT_VARIANT)) return E_INVALIDARG;
        const HRESULT hr = ValidateVariantType(inner.vt);
        if (FAILED(hr)) return hr;
        return (inner.vt & VT_BYREF) && !IsReaderType(inner.vt) ? CopyReferenced(out, inner) : CopyValue(out, inner);
    }
    if (base & VT_ARRAY) {
        SAFEARRAY* copy = nullptr;
        const HRESULT hr = SafeArrayCopy(*in.pparray, &copy);
        if (FAILED(hr)) return hr;
        out.vt = base;
        out.parray = copy;
        return S_OK;
    }
    switch (base) {
        case VT_BSTR: {
            BSTR source = *in.pbstrVal;
            BSTR copy = nullptr;
            if (source && !(copy = SysAllocStringLen(source, SysStringLen(source)))) return E_OUTOFMEMORY;
            out.vt = VT_BSTR;
            out.bstrVal = copy;
            return S_OK;
        }
        case VT_UNKNOWN:
        case VT_DISPATCH:
            out.vt = base;
            out.punkVal = *in.ppunkVal;
            if (out.punkVal) out.punkVal->AddRef();
            return S_OK;
        case VT_DECIMAL:
            // The DECIMAL overlays the type tag, so the tag goes in last.
            out.decVal = *in.pdecVal;
            out.vt = VT_DECIMAL;
            return S_OK;
        default: {
            const size_t size = ValueSize(base);
            if (size == 0 || size > sizeof out.llVal) return DISP_E_BADVARTYPE;
            std::memcpy(&out.llVal, in.byref, size);
            out.vt = base;
            return S_OK;
        }
    }
}

// Clears the target and moves a complete copy into it; on failure the copy is
// discarded and the target keeps its value.
HRESULT Replace(VARIANT* target, VARIANT& copy) {
    const HRESULT hr = VariantClear(target);
    if (FAILED(hr)) {
        VariantClear(&copy);
        return hr;
    }
    std::memcpy(target, &copy, sizeof copy);
    return S_OK;
}

}  // namespace

KORVEL_API void VariantInit(VARIANT* value) {
    if (value) std::memset(value, 0, sizeof *value);
}

KORVEL_API HRESULT VariantClear(VARIANT* value) {
    if (!value) return E_INVALIDARG;
    const HRESULT valid = ValidateVariantType(value->vt);
    if (FAILED(valid)) return valid;
    const VARTYPE vt = value->vt;
    if (!IsReaderType(vt) && !(vt & VT_BYREF)) {
        if (vt & VT_ARRAY) {
            // A locked array is still in use: the VARIANT keeps it.
            const HRESULT hr = SafeArrayDestroy(value->parray);
            if (FAILED(hr)) return hr;
        } else if (vt == VT_BSTR) {
            SysFreeString(value->bstrVal);
        } else if ((vt == VT_UNKNOWN || vt == VT_DISPATCH) && value->punkVal) {
            value->punkVal->Release();
        }
    }
    VariantInit(value);
    return S_OK;
}

KORVEL_API HRESULT VariantCopy(VARIANT* target, const VARIANT* source) {
    if (!target || !source) return E_INVALIDARG;
    if (target == source) return S_OK;
    const HRESULT valid = ValidateVariantType(source->vt);
    if (FAILED(valid)) return valid;
    VARIANT copy;
    const HRESULT hr = CopyValue(copy, *source);
    if (FAILED(hr)) return hr;
    return Replace(target, copy);
}

KORVEL_API HRESULT VariantCopyInd(VARIANT* target, const VARIANT* source) {
    if (!target || !source) return E_INVALIDARG;
    const HRESULT valid = ValidateVariantType(source->vt);
    if (FAILED(valid)) return valid;
    if (IsReaderType(source->vt) || !(source->vt & VT_BYREF)) return VariantCopy(target, source);
    VARIANT copy;
    const HRESULT hr = CopyReferenced(copy, *source);
    if (FAILED(hr)) return hr;
    return Replace(target, copy);
}
