// The internal layer of a WmsLayer or CTileLayer object: it keeps the
// service's place in a Map's layer list, reports the service's extent and
// draws nothing (the host fetches and draws such layers itself). Like a
// raster layer without a reader, it has no data source, coordinate system,
// labels, relates or filters: setters are ignored and getters answer none.
#ifndef KORVEL_MAP_CSERVICELAYERIMP_H
#define KORVEL_MAP_CSERVICELAYERIMP_H

#include <korvel/korvel.h>

#include "map/ILayer.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/InternalObject.h"

namespace korvel {

class CServiceLayerImp final : public CInternalObject<ILayer> {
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
    int GetShapeKind() override { return kImageLayerShapeKind; }
    // 0 without a usable extent: none set, an empty or non-finite one, or a
    // tile extent of four zeros.
    int GetExtent(DRect* extent) override;
    int GetDataSource(IGeoDS** source) override {
        if (source) *source = nullptr;
        return 0;
    }
    int SetCoordSys(ICoordSys*) override { return 0; }
    ICoordSys* GetCoordSys() override { return nullptr; }
    int Draw(SLayerDrawContext*, ILabeler*) override { return 1; }
    void SetVisible(int visible) override { m_visible = visible; }
    int GetVisible() override { return m_visible; }
    void SetShowLabels(int) override {}
    int GetShowLabels() override { return 0; }
    void SetLabelStyle(int) override {}
    int GetLabelStyle() override { return 0; }
    void SetDuplicateLabels(int) override {}
    int GetDuplicateLabels() override { return 0; }
    void SetLabelField(const char16_t*) override {}
    void GetLabelField(IString*) override {}
    void SetLabelExpression(const char16_t*) override {}
    void GetLabelExpression(IString*) override {}
    void SetID(int) override {}
    void GetID(int*) override {}
    void DrawLabels(CDrawDC*) override {}
    int AddRelate(const char16_t*, const char16_t*, IGeoDS*) override { return 0; }
    int AddRelateTable(const char16_t*, const char16_t*, ITableReader*) override { return 0; }
    void RemoveRelates() override {}
    void EndRender() override {}
    int GetPixelValue(double, double) override { return -1; }
    void SetFilterShape(ISearchRegion*, int) override {}
    void SetFilterExpression(const char16_t*) override {}
    void Close() override {}

private:
    int m_sourceType;
    int m_visible = 1;
    ComPtr<IRectangle> m_extentObject;
    DRect m_nativeExtent;  // empty until set
};

}  // namespace korvel

#endif
