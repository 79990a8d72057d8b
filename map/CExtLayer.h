// Raster layers: the internal layer over a raster reader, and the opener
// that picks the reader for a file.
//
// CBaseExtLayer answers the vector-only operations of ILayer with nothing
// (no data source, coordinate system, labels, relates or filters); its
// shape kind 7 makes the Layer object refuse its vector-only members. It
// owns its reader and closes it exactly once.
#ifndef KORVEL_MAP_CEXTLAYER_H
#define KORVEL_MAP_CEXTLAYER_H

#include "drawing/raster/CFileFormat.h"
#include "map/ILayer.h"
#include "platform/comrt/InternalObject.h"

#include <string_view>

namespace korvel {

class CExtFormats;

class CBaseExtLayer : public CInternalObject<ILayer> {
public:
    // Takes ownership of the reader (may be null).
    explicit CBaseExtLayer(CFileFormat* reader) : m_reader(reader) {}
    ~CBaseExtLayer() override;

    int GetDataSourceType() override { return LayerSourceType::Raster; }
    int GetShapeKind() override { return kImageLayerShapeKind; }
    // The reader's extent; 0 when it gives none.
    int GetExtent(DRect* extent) override;
    int GetDataSource(IGeoDS** source) override;
    int SetCoordSys(ICoordSys*) override { return 0; }
    ICoordSys* GetCoordSys() override { return nullptr; }
    // The whole view into the whole device rectangle; 1 at once when hidden.
    int Draw(SLayerDrawContext* context, ILabeler* labeler) override;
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
    // A raster layer keeps no ID: the caller's value is left as it is.
    void GetID(int*) override {}
    void DrawLabels(CDrawDC*) override {}
    int AddRelate(const char16_t*, const char16_t*, IGeoDS*) override { return 0; }
    int AddRelateTable(const char16_t*, const char16_t*, ITableReader*) override { return 0; }
    void RemoveRelates() override {}
    void EndRender() override {}
    // The reader's colour at the point, in the raster's own coordinates.
    int GetPixelValue(double x, double y) override;
    void SetFilterShape(ISearchRegion*, int) override {}
    void SetFilterExpression(const char16_t*) override {}
    void Close() override;

private:
    int m_visible = 1;
    CFileFormat* m_reader;
};

// A raster layer for the file, with one reference, or null: ".TIF" and
// ".TIFF" through the TIFF reader, ".JPG" and ".JPEG" through the JPEG
// reader, ".ECW", ".JP2", ".JPC", ".J2K" and "ecwp:" addresses through the
// JPEG 2000 reader (extensions compared whole, without regard to case);
// anything else, or a file the chosen reader cannot open, goes to the
// format modules of the registry.
ILayer* OpenRasterLayer(std::u16string_view path, CExtFormats& modules);

}  // namespace korvel

#endif
