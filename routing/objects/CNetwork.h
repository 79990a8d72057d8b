// The Network automation object: opens a road layer with its network and
// hands out Routes. Every member runs under the object's lock.
#ifndef KORVEL_ROUTING_OBJECTS_CNETWORK_H
#define KORVEL_ROUTING_OBJECTS_CNETWORK_H

#include <korvel/korvel.h>

#include "KorvelDispatch.h"
#include "platform/comrt/ComObject.h"
#include "routing/net/CRouteLoader.h"

#include <mutex>

namespace korvel {

class CNetwork final : public CDispatchObject<CNetwork, INetwork> {
public:
    static constexpr const CLSID& kClassId = CLSID_Network;
    static constexpr bool kSupportsErrorInfo = true;


    HRESULT Open(BSTR ShapeFile, BSTR NetworkFile, VARIANT_BOOL* Result) override;
    HRESULT Dispose() override;
    HRESULT CreateRoute(IRoute** Route) override;
    HRESULT OpenEnc(BSTR ShapeFile, BSTR password, BSTR NetworkFile, VARIANT_BOOL* Result) override;

private:
    std::mutex lock_;
    CRouteLoader loader_;
};

IDispatch* CreateNetworkObject();

}  // namespace korvel

#endif
