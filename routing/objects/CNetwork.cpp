/*
 * Exposes loader_ to automation clients. Opening, closing and route creation all take lock_, so
 * none of them sees the network half changed by another. A network has to be open before
 * CreateRoute can succeed.
 */
#include "routing/objects/CNetwork.h"

#include "routing/objects/CRoute.h"
#include "routing/route/CRouteListImpl.h"
#include "typelib/ErrorReport.h"

namespace korvel {

namespace {

std::u16string_view View(BSTR text) { return text ? std::u16string_view(text, SysStringLen(text)) : u""; }

}  // namespace

HRESULT CNetwork::Open(BSTR ShapeFile, BSTR NetworkFile, VARIANT_BOOL* Result) {
    if (!Result) return E_POINTER;
    std::lock_guard lock(lock_);
    return Guarded([&] {
        *Result = loader_.OpenNetwork(View(ShapeFile), nullptr, View(NetworkFile)) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

HRESULT CNetwork::OpenEnc(BSTR ShapeFile, BSTR password, BSTR NetworkFile, VARIANT_BOOL* Result) {
    if (!Result) return E_POINTER;
    std::lock_guard lock(lock_);
    return Guarded([&] {
        // The loader takes a plain character pointer here, so the view is copied into a terminated
        // string that lives until the call returns.
        const std::u16string key(View(password));
        *Result = loader_.OpenNetwork(View(ShapeFile), key.c_str(), View(NetworkFile)) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

HRESULT CNetwork::Dispose() {
    std::lock_guard lock(lock_);
    loader_.Close();
    return S_OK;
}

HRESULT CNetwork::CreateRoute(IRoute** Route) {
    if (!Route) return E_POINTER;
    *Route = nullptr;
    std::lock_guard lock(lock_);
    // Checked under the same lock that Dispose takes, so the network cannot be closed between this
    // test and the creation of the list.
    if (!loader_.Network()) {
        ReportError(kClassId, u"Network was not loaded");
        return E_INVALIDARG;
    }
    return Guarded([&]() -> HRESULT {
        // The smart pointer gives up its reference on every return path, including when no route
        // object can be made.
        ComPtr<IRouteList> list;
        if (!CreateRouteList(loader_, list.put()) || !list) return E_OUTOFMEMORY;
        CRoute* route = NewObject<CRoute>();
        if (!route) return E_OUTOFMEMORY;
        route->SetRouteList(list.get());
        *Route = route;
        return S_OK;
    });
}

IDispatch* CreateNetworkObject() { return NewObject<CNetwork>(); }

}  // namespace korvel
