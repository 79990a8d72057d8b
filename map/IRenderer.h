// How a layer asks for the style of each record (IRenderer) and collects
// and draws charts at its features (IChartRenderer). The Layer object and
// the DynamicLayer implement IRenderer; the CChartRenderer object
// implements IChartRenderer. Both are handed out through the owning
// object's QueryInterface and share its reference count.
#ifndef KORVEL_MAP_IRENDERER_H
#define KORVEL_MAP_IRENDERER_H

#include <korvel/automation.h>

#include "platform/gdil/Gdi.h"

namespace korvel {

class CDrawDC;
struct IDrawer;
struct IFieldDesc;
struct IShapeAttr;
struct ITrueFontOut;

// {DCFFCA21-9C98-11D4-A1D3-444553540000}
inline constexpr IID IID_IRenderer = {0xDCFFCA21, 0x9C98, 0x11D4, {0xA1, 0xD3, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// {DC358FC2-C2E8-4B35-A4FF-4874E3B64D33}
inline constexpr IID IID_IChartRenderer = {0xDC358FC2, 0xC2E8, 0x4B35, {0xA4, 0xFF, 0x48, 0x74, 0xE3, 0xB6, 0x4D, 0x33}};

// One record's style, owned by the draw loop, which starts it empty with
// showLabels 1 and releases its references after the record.
struct SFeatureStyle {
    IDrawer* drawer = nullptr;        // none: the record is skipped
    IDrawer* shieldDrawer = nullptr;  // behind shield labels
    ITrueFontOut* labelFont = nullptr;
    int labelStyle = 0;  // eLabelStyle bits; 0 means the layer's
    int showLabels = 1;  // 0 suppresses the record's label
};

struct IRenderer : IUnknown {
    // Fills or overrides fields of `style`; untouched fields keep their
    // values. `attributes` may be null.
    virtual HRESULT GetFeatureStyle(IShapeAttr* attributes, int shapeType, double scale, SFeatureStyle* style) = 0;
    // Drops per-render caches; the Map calls it after each layer's draw.
    virtual void ClearStyleCache() = 0;
    // 1 when records may be styled differently, so attributes must be read.
    virtual int HasStyleRules() = 0;
};

struct IChartRenderer : IUnknown {
    virtual void BindFields(IFieldDesc* fields) = 0;
    // 1 when a chart was collected for the record.
    virtual int AddChart(POINT position, IShapeAttr* attributes) = 0;
    virtual SIZE GetChartSize(SIZE* size) = 0;
    // Draws the collected charts, then forgets them.
    virtual void DrawCharts(CDrawDC* surface) = 0;
    virtual void ResetCharts() = 0;
};

}  // namespace korvel

#endif
