// The internal layer of a WmsLayer or CTileLayer object: it keeps the
// service's place in a Map's layer list, reports the service's extent and
// draws nothing (the host fetches and draws such layers itself). Like a
// raster layer it is no vector layer (CNonVectorLayer.h).
#ifndef KORVEL_MAP_CSERVICELAYERIMP_H
#define KORVEL_MAP_CSERVICELAYERIMP_H

#include <korvel/korvel.h>

#include "map/CNonVectorLayer.h"
#include "platform/comrt/ComPtr.h"

namespace korvel {

class CServiceLayerImp final : public CNonVectorLayer {
public:
    // LayerSourceType::Wms or LayerSourceType::Tile.
    explicit CServiceLayerImp(int sourceType) : m_sourceType(sourceType) {}

    // WMS: the host's Rectangle, read again at every GetExtent; null for
    // none.
    void SetExtentObject(IRectangle* rectangle) { m_extentObject = ComPtr<IRectangle>(rectangle); }
    IRectangle* GetExtentObject() const { return m_extentObject.get(); }
    // Tiles: a copy.
    void SetNativeExtent(const DRect& extent) { m_nativeExtent = extent; }

    int GetDataSourceType() override { return m_sourceType; }
    // 0 without a usable extent: none set, an empty or non-finite one, or a
    // tile extent of four zeros.
    int GetExtent(DRect* extent) override;
    int Draw(SLayerDrawContext*, ILabeler*) override { return 1; }
    int GetPixelValue(double, double) override { return -1; }
    void Close() override {}

private:
    int m_sourceType;
    ComPtr<IRectangle> m_extentObject;
    DRect m_nativeExtent;  // empty until set
};

}  // namespace korvel

#endif
