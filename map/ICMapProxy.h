// The link from a Layer object back to the Map that holds it. The Map owns
// the proxy and every Layer of the Map holds a reference to it; the proxy's
// pointer to the Map is not a reference, and the Map clears it when it is
// destroyed, so a Layer that outlives its Map finds nothing behind it.
#ifndef KORVEL_MAP_ICMAPPROXY_H
#define KORVEL_MAP_ICMAPPROXY_H

#include <korvel/automation.h>

#include "platform/comrt/InternalObject.h"

namespace korvel {

class CGeoMap;

struct ICMapProxy : IUnknown {
    // The Map's map units per pixel; 0 without a Map or when it fails.
    virtual int GetPixelSize(double* size) = 0;
    // Null when the Map is gone.
    virtual void SetMap(CGeoMap* map) = 0;
    // A layer's coordinate system changed: the Map keeps its scale and, when
    // it has a coordinate system, its view.
    virtual void LayerCoordSysChanged() = 0;
    virtual ~ICMapProxy() = default;
};

class CMapProxy final : public CInternalObject<ICMapProxy> {
public:
    int GetPixelSize(double* size) override;
    void SetMap(CGeoMap* map) override { m_map = map; }
    void LayerCoordSysChanged() override;

private:
    CGeoMap* m_map = nullptr;
};

}  // namespace korvel

#endif
