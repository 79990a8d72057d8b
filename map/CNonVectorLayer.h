// What raster layers and service (WMS, tile) layers share: an internal
// layer that is no vector layer. Its shape kind 7 makes the Layer object
// refuse its vector-only members; it has no data source, coordinate
// system, labels, relates or filters, so those setters are ignored and the
// getters answer none. Subclasses give the source type, the extent, the
// drawing and the pixel value.
#ifndef KORVEL_MAP_CNONVECTORLAYER_H
#define KORVEL_MAP_CNONVECTORLAYER_H

#include "datasources/readers/HostReaders.h"
#include "map/ILayer.h"
#include "platform/comrt/InternalObject.h"

namespace korvel {

class CNonVectorLayer : public CInternalObject<ILayer> {
public:
    int GetShapeKind() override { return kImageLayerShapeKind; }
    int GetDataSource(IGeoDS** source) override {
        if (source) *source = nullptr;
        return 0;
    }
    int SetCoordSys(ICoordSys*) override { return 0; }
    ICoordSys* GetCoordSys() override { return nullptr; }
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
    // Such a layer keeps no ID: the caller's value is left as it is.
    void GetID(int*) override {}
    void DrawLabels(CDrawDC*) override {}
    int AddRelate(const char16_t*, const char16_t*, IGeoDS*) override { return 0; }
    // The reader is ours in every case: a refused relate releases it.
    int AddRelateTable(const char16_t*, const char16_t*, ITableReader* table) override {
        TableReaderPtr refused(table);
        return 0;
    }
    void RemoveRelates() override {}
    void EndRender() override {}
    void SetFilterShape(ISearchRegion*, int) override {}
    void SetFilterExpression(const char16_t*) override {}

private:
    int m_visible = 1;
};

}  // namespace korvel

#endif
