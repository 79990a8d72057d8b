// The two class factories hosts reach through CoCreateInstance.
#include <korvel/ado.h>

#include "platform/ado/CAdoConnection.h"
#include "platform/ado/CAdoRecordset.h"
#include "platform/comrt/WideString.h"

#include <string_view>

using namespace korvel;

namespace {

// Matches the name without regard to case, alone or with a version behind it. For
// "adodb.recordset.2.8" the rest is ".2.8", which passes; for "ADODB.RecordsetX" the rest starts
// with no dot and fails.
bool NamesClass(std::u16string_view progId, std::u16string_view name) {
    if (progId.size() < name.size() || !EqualsNoCase(progId.substr(0, name.size()), name)) return false;
    const std::u16string_view version = progId.substr(name.size());
    if (version.empty()) return true;
    // ".6.0", ".2.8" and the like.
    if (version[0] != u'.') return false;
    return version.find_first_not_of(u".0123456789") == std::u16string_view::npos;
}

// The new object starts with one reference of its own and QueryInterface adds the caller's.
// Releasing the first one leaves the caller as sole owner, or destroys the object when the
// interface is not offered.
template <class T>
HRESULT Create(const IID& iid, void** object) {
    T* created = NewObject<T>();
    if (!created) return E_OUTOFMEMORY;
    const HRESULT hr = created->QueryInterface(iid, object);
    created->Release();
    return hr;
}

}  // namespace

KORVEL_API HRESULT CLSIDFromProgID(const OLECHAR* progId, CLSID* clsid) {
    if (!progId || !clsid) return E_INVALIDARG;
    const std::u16string_view name(progId);
    if (NamesClass(name, u"ADODB.Recordset")) {
        *clsid = CLSID_AdoRecordset;
        return S_OK;
    }
    if (NamesClass(name, u"ADODB.Connection")) {
        *clsid = CLSID_AdoConnection;
        return S_OK;
    }
    return CO_E_CLASSSTRING;
}

// The out pointer is cleared before the other checks, so it is null after a refused aggregation or
// an unknown class.
KORVEL_API HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD, const IID& iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (clsid == CLSID_AdoRecordset) return Create<CAdoRecordset>(iid, object);
    if (clsid == CLSID_AdoConnection) return Create<CAdoConnection>(iid, object);
    return REGDB_E_CLASSNOTREG;
}
