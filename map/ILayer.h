// The internal layer behind every Layer object (vector, raster, WMS and
// tile layers), and the drawing context one render hands to each layer.
//
// ILayer is internal: QueryInterface answers E_ABORT and the interface is
// reached only through the Layer object's QueryInterface for IID_ILayer.
// AddRef and Release count with interlocked operations; the last Release
// deletes. Operations answering int give 1 for success and 0 for failure
// unless stated otherwise. The slot order is part of the contract.
#ifndef KORVEL_MAP_ILAYER_H
#define KORVEL_MAP_ILAYER_H

#include <korvel/automation.h>
#include <korvel/readers.h>

#include "geometry/DRect.h"
#include "platform/gdil/Gdi.h"

namespace korvel {

class CDrawDC;
class IScaler;
struct ICoordSys;
struct IGeoDS;
struct IString;
struct ISearchRegion;
struct ILabeler;
struct IRenderer;
struct IChartRenderer;
struct IDrawBreaker;

// {5748C621-5670-11D4-A1CF-ECCEDEDD490A}
inline constexpr IID IID_ILayer = {0x5748C621, 0x5670, 0x11D4, {0xA1, 0xCF, 0xEC, 0xCE, 0xDE, 0xDD, 0x49, 0x0A}};

// ILayer::GetDataSourceType of the layers that have no vector source.
namespace LayerSourceType {
inline constexpr int Raster = 6;
inline constexpr int Wms = 7;
inline constexpr int Tile = 8;
}  // namespace LayerSourceType

// ILayer::GetShapeKind of raster, WMS and tile layers.
inline constexpr int kImageLayerShapeKind = 7;

// Filled by the Map for each render. Every pointer is borrowed for the
// duration of the call; layers release nothing of it.
struct SLayerDrawContext {
    CDrawDC* surface = nullptr;
    RECT deviceRect{0, 0, 0, 0};  // (0, 0, Width, Height)
    DRect drawExtent;             // map coordinates
    IScaler* scaler = nullptr;
    IRenderer* renderer = nullptr;  // of the layer being drawn, or null
    int drawFeatures = 1;           // 0: only labels are produced
    IChartRenderer* chartRenderer = nullptr;
    COLORREF backColor = 0xFFFFFF;  // the Map's; rasters use it as background
    IDrawBreaker* breaker = nullptr;
    ICoordSys* coordSys = nullptr;  // the Map's, or null
};

struct ILayer : IUnknown {
    // The source's kind (1 to 5), or a LayerSourceType; 0 without a source.
    virtual int GetDataSourceType() = 0;
    // 0 point, 1 line, 2 polygon, 3 multipoint, 7 raster, WMS and tile.
    virtual int GetShapeKind() = 0;
    // In the layer's own coordinate system.
    virtual int GetExtent(DRect* extent) = 0;
    // The source with one reference for the caller; 0 without one.
    virtual int GetDataSource(IGeoDS** source) = 0;
    virtual int SetCoordSys(ICoordSys* system) = 0;
    // Without an added reference; null when unknown.
    virtual ICoordSys* GetCoordSys() = 0;
    // Draws the records in the context's extent; labels go to the labeler
    // when one is given.
    virtual int Draw(SLayerDrawContext* context, ILabeler* labeler) = 0;
    virtual void SetVisible(int visible) = 0;
    virtual int GetVisible() = 0;
    virtual void SetShowLabels(int show) = 0;
    virtual int GetShowLabels() = 0;
    virtual void SetLabelStyle(int style) = 0;
    virtual int GetLabelStyle() = 0;
    virtual void SetDuplicateLabels(int allow) = 0;
    virtual int GetDuplicateLabels() = 0;
    virtual void SetLabelField(const char16_t* field) = 0;
    virtual void GetLabelField(IString* field) = 0;
    virtual void SetLabelExpression(const char16_t* expression) = 0;
    virtual void GetLabelExpression(IString* expression) = 0;
    virtual void SetID(int id) = 0;
    virtual void GetID(int* id) = 0;
    // Draws the labels placed at the last draw and drops them.
    virtual void DrawLabels(CDrawDC* surface) = 0;
    virtual int AddRelate(const char16_t* field, const char16_t* otherField, IGeoDS* other) = 0;
    // Takes the host's reader in every case: a layer that refuses the
    // relate releases it.
    virtual int AddRelateTable(const char16_t* field, const char16_t* otherField, ITableReader* table) = 0;
    virtual void RemoveRelates() = 0;
    // Drops what one render kept: label array, cursor, cached extent.
    virtual void EndRender() = 0;
    // A raster's colour at a map point; -1 for vector layers.
    virtual int GetPixelValue(double x, double y) = 0;
    virtual void SetFilterShape(ISearchRegion* region, int method) = 0;
    // Null removes the filter expression.
    virtual void SetFilterExpression(const char16_t* expression) = 0;
    virtual void Close() = 0;
    virtual ~ILayer() = default;
};

}  // namespace korvel

#endif
