/*
 * Carries late-bound IDispatch calls to members described by generated tables. A caller first
 * turns a name into an id with DispatchGetIDsOfNames, then DispatchInvoke picks the member for
 * that id and the call flags, puts the arguments into declared order and runs the member's invoke
 * function. The helpers in dispatch_detail convert single arguments: LoadIn makes an input value
 * of the declared type, and CheckOut and StoreOut handle results written back through references.
 * Failures of the member itself are reported through EXCEPINFO.
 */
#include "platform/comrt/Dispatch.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace korvel {

namespace dispatch_detail {

void ReleaseValue(VARIANT* v) {
    if (v->vt == VT_DISPATCH || v->vt == VT_UNKNOWN) {
        if (v->punkVal) v->punkVal->Release();
        VariantInit(v);
        return;
    }
    VariantClear(v);
}

namespace {

// A null pointer stands for an argument beyond those the caller passed; the VT_ERROR marker is how
// a caller skips one in the middle.
bool IsMissing(const VARIANT* arg) {
    return arg == nullptr || (arg->vt == VT_ERROR && arg->scode == DISP_E_PARAMNOTFOUND);
}

// The value an omitted argument takes: its declared default converted to the
// parameter's type, the "missing" marker for VARIANTs, or zero.
HRESULT LoadMissing(const ParamDesc& p, VARIANT* out, bool* owned) {
    *owned = true;
    VariantInit(out);
    // The default is kept as text and converted twice: first to the type it was declared with,
    // then to that of the parameter. A default of "1" declared as VT_I2 becomes the short 1, and
    // then the long 1 for a VT_I4 parameter. A VARIANT parameter receives the short itself.
    if (p.defaultVt != VT_EMPTY) {
        VARIANT text;
        VariantInit(&text);
        text.vt = VT_BSTR;
        text.bstrVal = SysAllocString(p.defaultText);
        VARIANT typed;
        VariantInit(&typed);
        HRESULT hr = VariantChangeType(&typed, &text, 0, p.defaultVt);
        VariantClear(&text);
        if (FAILED(hr)) return hr;
        // The value moves to the output, so it must not be cleared here as well.
        if (p.vt == VT_VARIANT || p.vt == p.defaultVt) {
            *out = typed;
            return S_OK;
        }
        hr = VariantChangeType(out, &typed, 0, p.vt);
        VariantClear(&typed);
        return hr;
    }
    if (p.vt == VT_VARIANT) {
        out->vt = VT_ERROR;
        out->scode = DISP_E_PARAMNOTFOUND;
        return S_OK;
    }
    if (!p.optional) return DISP_E_PARAMNOTOPTIONAL;
    out->vt = p.vt;
    if (p.vt == VT_BSTR) {
        // An omitted string arrives as an allocated empty one, not as null.
        out->bstrVal = SysAllocString(u"");
        if (!out->bstrVal) return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Empty, NULL and null pointers all load as a null interface. Otherwise the reference added by
// QueryInterface belongs to the output value.
HRESULT LoadInterface(const VARIANT* src, const ParamDesc& p, VARIANT* out) {
    IUnknown* unknown = nullptr;
    switch (src->vt) {
        case VT_DISPATCH:
        case VT_UNKNOWN:
            unknown = src->punkVal;
            break;
        case VT_DISPATCH | VT_BYREF:
        case VT_UNKNOWN | VT_BYREF:
            unknown = src->ppunkVal ? *src->ppunkVal : nullptr;
            break;
        case VT_EMPTY:
        case VT_NULL:
            break;
        default:
            return DISP_E_TYPEMISMATCH;
    }
    out->vt = p.vt;
    out->punkVal = nullptr;
    if (!unknown) return S_OK;
    const IID& iid = p.iid ? *p.iid : (p.vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown);
    void* queried = nullptr;
    if (FAILED(unknown->QueryInterface(iid, &queried)) || !queried) return DISP_E_TYPEMISMATCH;
    out->punkVal = static_cast<IUnknown*>(queried);
    return S_OK;
}

}  // namespace

// On return, owned tells whether the converted value holds something of its own to release. When
// false, it is a plain bitwise copy that still shares its contents with the caller's argument.
HRESULT LoadIn(VARIANT* arg, const ParamDesc& p, VARIANT* converted, bool* owned) {
    if (IsMissing(arg)) {
        if (arg && p.vt == VT_VARIANT && p.defaultVt == VT_EMPTY) {
            *converted = *arg;
            *owned = false;
            return S_OK;
        }
        return LoadMissing(p, converted, owned);
    }
    if (p.vt == VT_VARIANT) {
        // Passed on as given, references included: the member decides.
        *converted = *arg;
        *owned = false;
        return S_OK;
    }
    *owned = true;
    VariantInit(converted);
    if (p.vt == VT_DISPATCH || p.vt == VT_UNKNOWN) {
        const VARIANT* src = arg;
        if (arg->vt == (VT_BYREF | VT_VARIANT) && arg->pvarVal) src = arg->pvarVal;
        return LoadInterface(src, p, converted);
    }
    if (arg->vt & VT_BYREF) {
        VARIANT direct;
        VariantInit(&direct);
        HRESULT hr = VariantCopyInd(&direct, arg);
        if (FAILED(hr)) return hr;
        hr = VariantChangeType(converted, &direct, 0, p.vt);
        VariantClear(&direct);
        return hr;
    }
    // Types that differ are mapped to VT_EMPTY, which has no case, and so reach the conversion. A
    // string of the right type goes there too and gets its own copy.
    switch (arg->vt == p.vt ? p.vt : static_cast<VARTYPE>(VT_EMPTY)) {
        // The common case needs no conversion: copy the value itself.
        case VT_I2:
        case VT_I4:
        case VT_I8:
        case VT_R4:
        case VT_R8:
        case VT_BOOL:
        case VT_DATE:
        case VT_UI1:
            *converted = *arg;
            return S_OK;
        default:
            return VariantChangeType(converted, arg, 0, p.vt);
    }
}

HRESULT CheckOut(const VARIANT* arg) {
    return (arg->vt & VT_BYREF) && arg->byref ? S_OK : DISP_E_TYPEMISMATCH;
}

// Uses up the value on every path: it is either moved into the target or released after
// conversion. If the conversion fails, the target keeps its old contents.
HRESULT StoreOut(VARIANT* target, VARIANT* value) {
    if (target->vt == (VT_BYREF | VT_VARIANT)) {
        VariantClear(target->pvarVal);
        *target->pvarVal = *value;
        return S_OK;
    }
    const VARTYPE base = target->vt & ~VT_BYREF;
    VARIANT converted;
    VariantInit(&converted);
    HRESULT hr = VariantChangeType(&converted, value, 0, base);
    ReleaseValue(value);
    if (FAILED(hr)) return hr;
    switch (base) {
        case VT_BSTR:
            SysFreeString(*target->pbstrVal);
            *target->pbstrVal = converted.bstrVal;
            return S_OK;
        case VT_DISPATCH:
        case VT_UNKNOWN:
            if (*target->ppunkVal) (*target->ppunkVal)->Release();
            *target->ppunkVal = converted.punkVal;
            return S_OK;
        case VT_I1:
        case VT_UI1:
            *target->pbVal = converted.bVal;
            return S_OK;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL:
            *target->piVal = converted.iVal;
            return S_OK;
        // Types of four bytes are stored as raw bits through the long member, so a float is copied
        // here, not converted to an integer.
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_R4:
        case VT_ERROR:
            *target->plVal = converted.lVal;
            return S_OK;
        case VT_I8:
        case VT_UI8:
        case VT_R8:
        case VT_DATE:
        case VT_CY:
            *target->pllVal = converted.llVal;
            return S_OK;
        default:
            VariantClear(&converted);
            return DISP_E_TYPEMISMATCH;
    }
}

}  // namespace dispatch_detail

HRESULT DispatchGetIDsOfNames(const DispatchTable& table, LPOLESTR* names, UINT count, DISPID* ids) {
    if (!names || !ids) return E_POINTER;
    if (count == 0) return S_OK;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;

    std::string lower;
    bool ascii = names[0] != nullptr;
    for (const OLECHAR* c = names[0]; ascii && *c; ++c) {
        if (*c >= 0x80) ascii = false;
        else lower += static_cast<char>(*c >= u'A' && *c <= u'Z' ? *c + 32 : *c);
    }
    const DispatchName* end = table.names + table.nameCount;
    // The binary search needs the table sorted by lower-case name. It yields the first name not
    // below the key, which is why equality is tested afterwards. A name with a character beyond
    // ASCII matches nothing.
    const DispatchName* found =
        ascii ? std::lower_bound(table.names, end, lower,
                                 [](const DispatchName& n, const std::string& key) { return key.compare(n.lowerName) > 0; })
              : end;
    if (found != end && lower == found->lowerName) ids[0] = found->id;
    else hr = DISP_E_UNKNOWNNAME;
    // Named arguments are not supported: their names are unknown.
    if (count > 1) hr = DISP_E_UNKNOWNNAME;
    return hr;
}

namespace {

// Either kind of property put falls back to the other when the member has just one. A method call
// on a name that is only a property reaches its getter, since callers often cannot tell the two
// apart.
int SelectMember(const DispatchSlots& slots, WORD flags) {
    if (flags & DISPATCH_PROPERTYPUTREF) return slots.putref >= 0 ? slots.putref : slots.put;
    if (flags & DISPATCH_PROPERTYPUT) return slots.put >= 0 ? slots.put : slots.putref;
    if ((flags & DISPATCH_METHOD) && slots.method >= 0) return slots.method;
    if ((flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) && slots.get >= 0) return slots.get;
    return -1;
}

void FillException(EXCEPINFO* excepinfo, HRESULT hr) {
    // Cleared first so that the strings are null when no error info is set.
    std::memset(excepinfo, 0, sizeof(*excepinfo));
    excepinfo->scode = hr;
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) == S_OK && info) {
        info->GetSource(&excepinfo->bstrSource);
        info->GetDescription(&excepinfo->bstrDescription);
        info->GetHelpFile(&excepinfo->bstrHelpFile);
        info->GetHelpContext(&excepinfo->dwHelpContext);
        info->Release();
    }
}

}  // namespace

HRESULT DispatchInvoke(const DispatchTable& table, void* self, DISPID id, WORD flags, DISPPARAMS* params,
                       VARIANT* result, EXCEPINFO* excepinfo, UINT* argErr) {
    if (!params) return E_INVALIDARG;
    if (params->cArgs > 0 && !params->rgvarg) return E_INVALIDARG;
    if (params->cNamedArgs > params->cArgs) return E_INVALIDARG;
    // Ids start at 1, so id 1 uses slot 0.
    if (id < 1 || static_cast<size_t>(id) > table.slotCount) return DISP_E_MEMBERNOTFOUND;
    const int index = SelectMember(table.slots[id - 1], flags);
    if (index < 0) return DISP_E_MEMBERNOTFOUND;
    const MemberDesc& member = table.members[index];
    const bool isPut = member.kind == DISPATCH_PROPERTYPUT || member.kind == DISPATCH_PROPERTYPUTREF;

    // The value of a property put travels as the one named argument.
    UINT named = params->cNamedArgs;
    if (named > 0) {
        if (!isPut || named != 1 || !params->rgdispidNamedArgs || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_NONAMEDARGS;
    }
    const UINT valueArgs = isPut ? 1 : 0;
    if (params->cArgs < valueArgs) return DISP_E_BADPARAMCOUNT;
    const UINT positional = params->cArgs - valueArgs;

    // Entries for arguments not passed stay null, which IsMissing recognizes.
    VARIANT* args[32] = {};
    UINT rgIndex[32];
    if (member.paramCount > 32) return E_FAIL;
    int dispParams[32];  // declared parameters a caller passes
    UINT dispCount = 0;
    for (int i = 0; i < member.paramCount; ++i)
        if (member.params[i].dir != ParamDir::RetVal) dispParams[dispCount++] = i;
    if (dispCount < valueArgs) return DISP_E_MEMBERNOTFOUND;
    const UINT passable = dispCount - valueArgs;
    if (positional > passable) return DISP_E_BADPARAMCOUNT;
    for (UINT i = 0; i < positional; ++i) {
        // DISPPARAMS holds arguments in reverse. With three of them, the first declared parameter
        // takes rgvarg[2]. For a put with one index, the index is rgvarg[1] and the new value
        // rgvarg[0].
        const UINT rg = params->cArgs - 1 - i;
        args[dispParams[i]] = &params->rgvarg[rg];
        rgIndex[dispParams[i]] = rg;
    }
    if (isPut) {
        // The new value belongs to the last parameter a caller passes, after any indexes.
        args[dispParams[dispCount - 1]] = &params->rgvarg[0];
        rgIndex[dispParams[dispCount - 1]] = 0;
    }

    VARIANT ignored;
    VariantInit(&ignored);
    if (result) VariantInit(result);
    UINT failedParam = ~0u;
    // The exception a failure reports is this call's own: error info an
    // earlier call left behind must not pass for it when the member sets
    // none.
    SetErrorInfo(0, nullptr);
    HRESULT hr = member.invoke(self, member, args, result ? result : &ignored, &failedParam);
    VariantClear(&ignored);
    if (failedParam != ~0u) {
        // The arguments could not be converted: the member never ran.
        if (argErr && args[failedParam]) *argErr = rgIndex[failedParam];
        return hr;
    }
    if (FAILED(hr)) {
        // Without a place for the details, the caller gets the member's own error code.
        if (!excepinfo) return hr;
        FillException(excepinfo, hr);
        return DISP_E_EXCEPTION;
    }
    // Other success codes, such as S_FALSE, are also reported as S_OK.
    return S_OK;
}

}  // namespace korvel
