// Late binding: the tables the type-library generator writes for every
// dispatch interface, and the Invoke that walks them.
//
// The generator emits, per interface, one MemberDesc per declared member
// (in declaration order) whose `invoke` is Thunk<&IFace::member, params>.
// The thunk converts DISPPARAMS into the C++ arguments of the vtable call
// and the results back, so IDispatch::Invoke and the vtable always run the
// same code.
#ifndef KORVEL_PLATFORM_COMRT_DISPATCH_H
#define KORVEL_PLATFORM_COMRT_DISPATCH_H

#include <korvel/automation.h>

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

namespace korvel {

enum class ParamDir : uint8_t { In, Out, InOut, RetVal };

struct ParamDesc {
    VARTYPE vt;              // automation type the argument is converted to
    ParamDir dir;
    bool optional;
    VARTYPE defaultVt;       // VT_EMPTY when there is no default value
    const char16_t* defaultText;
    const IID* iid;          // interface arguments: the interface queried for
    const char16_t* name;
    const char16_t* typeName;  // the enumeration or library interface named in the definition, else null
};

struct MemberDesc;
using MemberInvoker = HRESULT (*)(void* self, const MemberDesc& member, VARIANT** args, VARIANT* result,
                                  UINT* argErr);

struct MemberDesc {
    const char16_t* name;
    DISPID id;
    WORD kind;  // DISPATCH_METHOD, _PROPERTYGET, _PROPERTYPUT or _PROPERTYPUTREF
    uint8_t paramCount;
    const ParamDesc* params;
    MemberInvoker invoke;
    const char16_t* doc;  // the definition's comment, or null
};

struct DispatchName {
    const char* lowerName;  // ASCII, lower case; the table is sorted by it
    DISPID id;
};

// Member indices for one DISPID (-1 where the kind does not exist).
struct DispatchSlots {
    int16_t method, get, put, putref;
};

struct TypeLibraryDesc;

struct DispatchTable {
    const char16_t* interfaceName;
    const IID* iid;
    const MemberDesc* members;  // declaration order
    size_t memberCount;
    const DispatchName* names;  // sorted
    size_t nameCount;
    const DispatchSlots* slots;  // indexed by DISPID - 1
    size_t slotCount;
    const TypeLibraryDesc* library;  // where the types its members name are found
    const char16_t* doc;
};

struct EnumMemberDesc {
    const char16_t* name;
    int32_t value;
};

struct EnumDesc {
    const char16_t* name;
    const EnumMemberDesc* members;
    size_t memberCount;
    const char16_t* doc;
};

// A whole type library as the generator describes it, for type information.
struct TypeLibraryDesc {
    const char16_t* name;
    const GUID* libid;
    const DispatchTable& (*const* interfaces)();  // declaration order
    size_t interfaceCount;
    const EnumDesc* enums;
    size_t enumCount;
};

// Filled in by the generated code for every interface of a type library.
template <class Interface>
const DispatchTable& DispatchTableOf();

struct ClassDesc {
    const char16_t* name;
    const CLSID* clsid;
    const IID* iid;
    const char16_t* progId;  // the first programmatic identifier
};

// IDispatch::GetIDsOfNames over a table: names without regard to case.
// Only the member name is resolved; named arguments are not supported.
HRESULT DispatchGetIDsOfNames(const DispatchTable& table, LPOLESTR* names, UINT count, DISPID* ids);

// IDispatch::Invoke over a table for the object `self` (the interface
// pointer the table belongs to). A failing member's HRESULT comes back as
// DISP_E_EXCEPTION with `excepinfo` filled from the thread's error info when
// the caller passed an EXCEPINFO.
HRESULT DispatchInvoke(const DispatchTable& table, void* self, DISPID id, WORD flags, DISPPARAMS* params,
                       VARIANT* result, EXCEPINFO* excepinfo, UINT* argErr);

namespace dispatch_detail {

// Storage for one argument of C++ type T converted through automation type
// VT. Each specialisation loads from a VARIANT (null: the argument is
// missing), hands the value to the call and stores results back.
HRESULT StoreOut(VARIANT* target, VARIANT* value);
void ReleaseValue(VARIANT* v);

template <class T>
constexpr bool kIsPointer = std::is_pointer_v<T>;

// Reads the payload of a VARIANT already converted to `vt` as T.
template <class T>
T ReadAs(const VARIANT& v) {
    if constexpr (std::is_same_v<T, VARIANT>) {
        return v;
    } else if constexpr (std::is_same_v<T, BSTR>) {
        return v.bstrVal;
    } else if constexpr (std::is_same_v<T, double>) {
        return v.vt == VT_DATE ? v.date : v.dblVal;
    } else if constexpr (std::is_same_v<T, float>) {
        return v.fltVal;
    } else if constexpr (std::is_pointer_v<T>) {
        // Interface pointers: IUnknown*, IDispatch* or a library interface
        // already queried into punkVal.
        return reinterpret_cast<T>(v.punkVal);
    } else if constexpr (std::is_enum_v<T>) {
        return static_cast<T>(v.lVal);
    } else if constexpr (sizeof(T) == 8) {
        return static_cast<T>(v.llVal);
    } else if constexpr (sizeof(T) == 4) {
        return static_cast<T>(v.lVal);
    } else if constexpr (sizeof(T) == 2) {
        return static_cast<T>(v.iVal);
    } else {
        static_assert(sizeof(T) == 1, "unsupported automation argument type");
        return static_cast<T>(v.bVal);
    }
}

// Writes a C++ value of type T into a VARIANT of automation type `vt`,
// handing over ownership of BSTRs and interface references.
template <class T>
void WriteAs(VARIANT* out, T value, VARTYPE vt) {
    VariantInit(out);
    if constexpr (std::is_same_v<T, VARIANT>) {
        *out = value;
        return;
    } else {
        out->vt = vt;
        if constexpr (std::is_same_v<T, BSTR>) {
            out->bstrVal = value;
        } else if constexpr (std::is_same_v<T, double>) {
            if (vt == VT_DATE)
                out->date = value;
            else
                out->dblVal = value;
        } else if constexpr (std::is_same_v<T, float>) {
            out->fltVal = value;
        } else if constexpr (std::is_pointer_v<T>) {
            out->punkVal = reinterpret_cast<IUnknown*>(value);
        } else if constexpr (sizeof(T) == 8) {
            out->llVal = static_cast<int64_t>(value);
        } else if constexpr (sizeof(T) == 4) {
            out->lVal = static_cast<int32_t>(value);
        } else if constexpr (sizeof(T) == 2) {
            out->iVal = static_cast<int16_t>(value);
        } else {
            out->bVal = static_cast<uint8_t>(value);
        }
    }
}

// An in-argument: converted to `vt` (or queried for the interface).
template <class T>
struct InSlot {
    VARIANT converted;
    bool owned = false;  // VARIANT arguments are passed on as the caller gave them
    InSlot() { VariantInit(&converted); }
    ~InSlot() {
        if (owned) ReleaseValue(&converted);
    }
    InSlot(const InSlot&) = delete;
    InSlot& operator=(const InSlot&) = delete;

    HRESULT Load(VARIANT* arg, const ParamDesc& p);
    T Get() const { return ReadAs<T>(converted); }
};

// Converts an in-argument (null when missing) for parameter `p` into
// `converted`; `owned` tells whether `converted` holds references of its own.
HRESULT LoadIn(VARIANT* arg, const ParamDesc& p, VARIANT* converted, bool* owned);
// Checks that the caller's argument for an out-parameter can take a result.
HRESULT CheckOut(const VARIANT* arg);

template <class T>
HRESULT InSlot<T>::Load(VARIANT* arg, const ParamDesc& p) {
    return LoadIn(arg, p, &converted, &owned);
}

// An out-, in-out- or retval-argument of C++ type U* (U the value type).
template <class U>
struct OutSlot {
    U value{};
    bool owned = true;
    OutSlot() {
        if constexpr (std::is_same_v<U, VARIANT>) VariantInit(&value);
    }
    ~OutSlot() {
        if (!owned) return;
        if constexpr (std::is_same_v<U, BSTR>) {
            SysFreeString(value);
        } else if constexpr (std::is_pointer_v<U>) {
            if (value) reinterpret_cast<IUnknown*>(value)->Release();
        } else if constexpr (std::is_same_v<U, VARIANT>) {
            VariantClear(&value);
        }
    }
    OutSlot(const OutSlot&) = delete;
    OutSlot& operator=(const OutSlot&) = delete;

    // In-out arguments start from the caller's value.
    HRESULT Load(VARIANT* arg, const ParamDesc& p) {
        if (p.dir == ParamDir::RetVal || !arg) return S_OK;
        HRESULT hr = CheckOut(arg);
        if (FAILED(hr) || p.dir == ParamDir::Out) return hr;
        VARIANT converted;
        VariantInit(&converted);
        bool convertedOwned = false;
        hr = LoadIn(arg, p, &converted, &convertedOwned);
        if (FAILED(hr)) return hr;
        if constexpr (std::is_same_v<U, VARIANT>) {
            hr = VariantCopy(&value, &converted);
        } else if constexpr (std::is_same_v<U, BSTR>) {
            value = SysAllocStringLen(converted.bstrVal, SysStringLen(converted.bstrVal));
        } else if constexpr (std::is_pointer_v<U>) {
            value = ReadAs<U>(converted);
            if (value) reinterpret_cast<IUnknown*>(value)->AddRef();
        } else {
            value = ReadAs<U>(converted);
        }
        if (convertedOwned) ReleaseValue(&converted);
        return hr;
    }
    U* Get() { return &value; }

    // Moves the result into `target` (the caller's byref VARIANT, or the
    // Invoke result for retval).
    HRESULT Store(VARIANT* target, const ParamDesc& p) {
        if (!target) return S_OK;
        VARIANT v;
        VARTYPE vt = p.vt;
        if (vt == VT_I8 && sizeof(U) == 4) vt = VT_I4;
        WriteAs<U>(&v, value, vt);
        owned = false;
        if constexpr (std::is_same_v<U, VARIANT>) VariantInit(&value);
        if (p.dir == ParamDir::RetVal) {
            *target = v;  // DispatchInvoke initialised the result
            return S_OK;
        }
        return StoreOut(target, &v);
    }
};

template <class T, bool Out>
struct SlotFor {
    using type = InSlot<T>;
};
template <class T>
struct SlotFor<T, true> {
    using type = OutSlot<std::remove_pointer_t<T>>;
};

template <class Method>
struct MethodTraits;
template <class I, class... Args>
struct MethodTraits<HRESULT (I::*)(Args...)> {
    using Interface = I;
    using ArgTuple = std::tuple<Args...>;
    static constexpr size_t kCount = sizeof...(Args);
};

template <auto Method, const ParamDesc* Params, size_t... N>
HRESULT InvokeWith(void* self, VARIANT** args, VARIANT* result, UINT* argErr, std::index_sequence<N...>) {
    using Traits = MethodTraits<decltype(Method)>;
    using Args = typename Traits::ArgTuple;
    std::tuple<typename SlotFor<std::tuple_element_t<N, Args>, Params[N].dir != ParamDir::In>::type...> slots;
    (void)result;  // unused by members without parameters
    (void)argErr;
    HRESULT hr = S_OK;
    // Load every argument; the first that fails names itself in argErr.
    const bool loaded = ((SUCCEEDED(hr = std::get<N>(slots).Load(args[N], Params[N])) ||
                          (argErr ? (*argErr = static_cast<UINT>(N), false) : false)) &&
                         ...);
    if (!loaded) return hr;
    auto* target = static_cast<typename Traits::Interface*>(self);
    hr = (target->*Method)(std::get<N>(slots).Get()...);
    if (FAILED(hr)) return hr;
    HRESULT store = S_OK;
    (
        [&] {
            if constexpr (Params[N].dir != ParamDir::In) {
                VARIANT* to = Params[N].dir == ParamDir::RetVal ? result : args[N];
                const HRESULT h = std::get<N>(slots).Store(to, Params[N]);
                if (FAILED(h) && SUCCEEDED(store)) store = h;
            }
        }(),
        ...);
    return FAILED(store) ? store : hr;
}

}  // namespace dispatch_detail

// The invoker the generator names for each member. `args` holds one VARIANT
// pointer per declared parameter (null when the caller left it out; the
// retval slot is always null).
template <auto Method, const ParamDesc* Params>
HRESULT Thunk(void* self, const MemberDesc&, VARIANT** args, VARIANT* result, UINT* argErr) {
    using Traits = dispatch_detail::MethodTraits<decltype(Method)>;
    return dispatch_detail::InvokeWith<Method, Params>(self, args, result, argErr,
                                                       std::make_index_sequence<Traits::kCount>());
}

}  // namespace korvel

#endif
