// The CChartRenderer automation object: pie or bar charts of a layer's
// numeric fields, one chart per drawn record. Items (a field and a fill
// colour each) and the settings persist; the charts and the running
// smallest and largest totals live for one render.
//
// A Layer creates it on the first read of its ChartRenderer property and
// hands the internal IChartRenderer (which shares this object's count) to
// the render: the vector layer binds the fields and adds the charts while
// it draws, the Map draws every layer's charts after all layers and resets
// them at the end of the render. An item whose field the layer does not
// have draws nothing; the other items of each chart still draw.
//
// Not locked: a renderer shared by two Maps must not be drawn by both at
// once.
#ifndef KORVEL_MAP_CCHARTRENDERER_H
#define KORVEL_MAP_CCHARTRENDERER_H

#include <korvel/korvel.h>

#include "map/IRenderer.h"
#include "platform/comrt/ComObject.h"
#include "platform/comrt/ComPtr.h"

#include <string>
#include <vector>

namespace korvel {

struct IDrawer;
struct ILayer;

struct CChartItem {
    std::u16string field;
    COLORREF fillColor = 255;
    int fieldIndex = -1;       // set by BindFields
    ComPtr<IDrawer> drawer;    // made by DrawCharts
};

// One collected chart: where it goes and one value per item, in item order.
struct CFeatureInfo {
    POINT position{0, 0};
    std::vector<double> values;
};

class CCChartRenderer final : public CDispatchObject<CCChartRenderer, ICChartRenderer> {
public:
    static constexpr const CLSID& kClassId = CLSID_CChartRenderer;
    static constexpr bool kSupportsErrorInfo = true;

    HRESULT AddItem(BSTR FieldName, OLE_COLOR FillColor) override;
    HRESULT Clear() override;
    HRESULT get_Count(int32_t* pVal) override;
    // An index outside the items is ignored.
    HRESULT Remove(int32_t Index) override;
    HRESULT get_Field(int32_t Index, BSTR* pVal) override;
    HRESULT put_Field(int32_t Index, BSTR newVal) override;
    HRESULT get_FillColor(int32_t Index, OLE_COLOR* pVal) override;
    HRESULT put_FillColor(int32_t Index, OLE_COLOR newVal) override;
    HRESULT get_OutlineColor(OLE_COLOR* pVal) override;
    HRESULT put_OutlineColor(OLE_COLOR newVal) override;
    HRESULT get_OutlineWidth(int32_t* pVal) override;
    HRESULT put_OutlineWidth(int32_t newVal) override;
    HRESULT get_MinPieSize(int32_t* pVal) override;
    HRESULT put_MinPieSize(int32_t newVal) override;
    HRESULT get_MaxPieSize(int32_t* pVal) override;
    HRESULT put_MaxPieSize(int32_t newVal) override;
    HRESULT get_BarHeight(int32_t* pVal) override;
    HRESULT put_BarHeight(int32_t newVal) override;
    HRESULT get_BarWidth(int32_t* pVal) override;
    HRESULT put_BarWidth(int32_t newVal) override;
    HRESULT get_ChartType(eChartType* pVal) override;
    HRESULT put_ChartType(eChartType newVal) override;
    // Whole degrees.
    HRESULT get_PieStartAngle(double* pVal) override;
    // 0 to 360; anything else is ignored.
    HRESULT put_PieStartAngle(double newVal) override;

    // IID_IChartRenderer: the internal interface, counted with this object.
    bool QueryPrivateInterface(REFIID riid, void** object);

    // The layer whose records the charts show, not counted: the Layer that
    // made the renderer sets it and clears it when it goes. While it is
    // set, AddItem refuses a field the layer's source does not have.
    void SetLayer(ILayer* layer) { m_layer = layer; }

private:
    class Part final : public IChartRenderer {
    public:
        explicit Part(CCChartRenderer* owner) : owner_(owner) {}
        HRESULT QueryInterface(REFIID riid, void** object) override { return owner_->QueryInterface(riid, object); }
        ULONG AddRef() override { return owner_->AddRef(); }
        ULONG Release() override { return owner_->Release(); }
        void BindFields(IFieldDesc* fields) override { owner_->BindFields(fields); }
        int AddChart(POINT position, IShapeAttr* attributes) override { return owner_->AddChart(position, attributes); }
        SIZE GetChartSize(SIZE* size) override { return owner_->GetChartSize(size); }
        void DrawCharts(CDrawDC* surface) override { owner_->DrawCharts(surface); }
        void ResetCharts() override { owner_->ResetCharts(); }

    private:
        CCChartRenderer* owner_;
    };

    void BindFields(IFieldDesc* fields);
    int AddChart(POINT position, IShapeAttr* attributes);
    SIZE GetChartSize(SIZE* size);
    void DrawCharts(CDrawDC* surface);
    void ResetCharts();
    void DrawPie(CDrawDC* surface, const CFeatureInfo& chart, double sizeFactor);
    void DrawBars(CDrawDC* surface, const CFeatureInfo& chart);
    // Attaches the item's drawer, runs `draw` and detaches.
    template <class Draw>
    void WithDrawer(CDrawDC* surface, int item, Draw&& draw);
    bool IsValidIndex(int32_t index) const { return index >= 0 && static_cast<size_t>(index) < m_items.size(); }
    // False only when the layer is known and none of its fields (nor the
    // feature id) has the name.
    bool LayerMayHaveField(const std::u16string& field) const;

    static constexpr double kUnsetTotal = -999999999;

    std::vector<CChartItem> m_items;
    std::vector<CFeatureInfo> m_charts;
    COLORREF m_outlineColor = 0;
    int32_t m_outlineWidth = 1;
    int32_t m_minPieSize = 30;
    int32_t m_maxPieSize = 30;
    int32_t m_barWidth = 30;
    int32_t m_barHeight = 30;
    double m_pieStartAngle = 0;
    double m_smallestTotal = kUnsetTotal;
    double m_largestTotal = 0;
    double m_sizeFactor = 1.0;
    int32_t m_chartType = mcPie;
    Part m_part{this};
    ILayer* m_layer = nullptr;
};

// For the class table: a new renderer with its defaults and one reference,
// or null.
IDispatch* CreateChartRendererObject();

}  // namespace korvel

#endif
