/*
 * Gathers chart values feature by feature, then draws the charts together as pies or bars.
 * BindFields ties the items to the layer's fields and empties the collection, AddChart reads one
 * feature's values and widens the range of totals, and DrawCharts draws what was gathered and
 * empties it again. Drawing waits for the end because the sizing takes the smallest and largest
 * totals of the whole set. The automation properties edit the same m_items that the drawing
 * indexes by slice or bar.
 */
#include "map/CChartRenderer.h"
#include "map/SizeProperties.h"

#include "datasources/IGeoDS.h"
#include "datasources/IRecset.h"
#include "datasources/recordset/FieldLookup.h"
#include "drawing/CDrawDC.h"
#include "drawing/IDCInit.h"
#include "drawing/drawers/CPolygonDrawer.h"
#include "map/ChartGeometry.h"
#include "platform/comrt/VariantValue.h"
#include "platform/comrt/WideString.h"
#include "typelib/ErrorReport.h"

#include "map/ILayer.h"

#include <cmath>
#include <limits>

namespace korvel {

IDispatch* CreateChartRendererObject() { return NewObject<CCChartRenderer>(); }

bool CCChartRenderer::QueryPrivateInterface(REFIID riid, void** object) {
    if (riid != IID_IChartRenderer) return false;
    m_part.AddRef();
    *object = static_cast<IChartRenderer*>(&m_part);
    return true;
}

void CCChartRenderer::BindFields(IFieldDesc* fields) {
    if (m_items.empty()) return;
    ResetCharts();
    for (CChartItem& item : m_items) {
        item.fieldIndex = fields ? FindFieldNoCase(fields, item.field) : -1;
        // A real field of this name wins; without one the name stands for the feature's own id.
        // Other names that are not found stay negative, which AddChart takes as a missing field.
        if (item.fieldIndex < 0 && EqualsNoCase(item.field, u"FEATUREID")) item.fieldIndex = kFeatureIdField;
    }
    // The swap stays: the properties read back what was drawn.
    if (m_maxPieSize < m_minPieSize) std::swap(m_maxPieSize, m_minPieSize);
}

namespace {

int ReadValue(IShapeAttr* attributes, int field, double* value) {
    if (field != kFeatureIdField) return attributes->GetDouble(field, value);
    // The id arrives as a variant and has to convert to a number; one that does not counts as an
    // unreadable value.
    Variant id;
    if (!attributes->GetFeatureID(id.Out()) || FAILED(id.ChangeType(VT_R8))) return 0;
    *value = id.get().dblVal;
    return 1;
}

}  // namespace

int CCChartRenderer::AddChart(POINT position, IShapeAttr* attributes) {
    if (m_items.empty() || !attributes) return 0;
    try {
        CFeatureInfo chart;
        chart.position = position;
        chart.values.resize(m_items.size());
        bool anyField = false;
        for (size_t k = 0; k < m_items.size(); ++k) {
            const int field = m_items[k].fieldIndex;
            // A field the layer lacks has no value: its item draws no slice
            // or bar, as a text field's does, and the other items still draw.
            if (field < 0) {
                chart.values[k] = std::numeric_limits<double>::quiet_NaN();
                continue;
            }
            anyField = true;
            // A value that cannot be read drops the whole chart, while a missing field costs just
            // its own item.
            if (!ReadValue(attributes, field, &chart.values[k])) return 0;
        }
        // Without one field there is nothing to draw, nor for labels to avoid.
        if (!anyField) return 0;
        // The smallest total starts at the first chart's: seeded with a
        // single value, pies of several items would never come down to the
        // smallest size.
        const double total = ChartTotal(chart.values);
        if (m_smallestTotal == kUnsetTotal) m_smallestTotal = total;
        // Totals of 30, 12 and 50 leave the range at 12 to 50.
        m_smallestTotal = std::min(m_smallestTotal, total);
        m_largestTotal = std::max(m_largestTotal, total);
        m_charts.push_back(std::move(chart));
        return 1;
    } catch (...) {
        return 0;
    }
}

SIZE CCChartRenderer::GetChartSize(SIZE* size) {
    SIZE chart{m_barWidth, m_barHeight};
    // Until BindFields has put the two sizes in order the maximum may be the smaller one, hence
    // the min.
    if (m_chartType == mcPie) chart.cx = chart.cy = std::min(m_minPieSize, m_maxPieSize);
    if (size) *size = chart;
    return chart;
}

template <class Draw>
void CCChartRenderer::WithDrawer(CDrawDC* surface, int item, Draw&& draw) {
    // The item number comes from the chart geometry and must still match an item that has a
    // drawer; otherwise the shape is left out.
    if (item < 0 || static_cast<size_t>(item) >= m_items.size()) return;
    IDrawer* drawer = m_items[item].drawer.get();
    if (!drawer) return;
    IDCInit* init = drawer->GetDCInit();
    // Detach belongs to a successful Attach, so a refused surface returns without it.
    if (!init->Attach(surface)) return;
    draw(drawer);
    init->Detach(surface);
}

void CCChartRenderer::DrawPie(CDrawDC* surface, const CFeatureInfo& chart, double sizeFactor) {
    const double total = ChartTotal(chart.values);
    // Written as a negation so that a total that is not a number is turned away along with zero
    // and negative ones.
    if (!(total > 0)) return;
    const int radius = PieRadius(total, m_smallestTotal, sizeFactor, m_minPieSize);
    for (const SPieSlice& slice : PieSlices(chart.values, chart.position, radius, m_pieStartAngle))
        WithDrawer(surface, slice.item,
                   [&](IDrawer*) { surface->Pie(chart.position, radius, slice.start, slice.sweep); });
}

void CCChartRenderer::DrawBars(CDrawDC* surface, const CFeatureInfo& chart) {
    for (const SChartBar& bar : ChartBars(chart.values, chart.position, m_barWidth, m_barHeight, m_largestTotal))
        WithDrawer(surface, bar.item, [&](IDrawer*) { surface->Rectangle(&bar.rect); });
}

// Draws the gathered charts in the order they were added, so later ones cover earlier ones. A null
// surface draws nothing but still discards the collection.
void CCChartRenderer::DrawCharts(CDrawDC* surface) {
    if (m_items.empty()) return;
    try {
        if (surface) {
            // The factor is the amount of total per unit of pie size: totals from 100 to 500 over
            // sizes 10 to 50 give 400 / 40 = 10. Equal sizes would divide by zero and give 0
            // instead.
            m_sizeFactor = m_maxPieSize != m_minPieSize
                               ? (m_largestTotal - m_smallestTotal) / (m_maxPieSize - m_minPieSize)
                               : 0;
            // The drawers are made anew for the pass, one per item and shared by the charts, so
            // they carry the colours and outline set by now.
            for (CChartItem& item : m_items) {
                ComPtr<IDrawer> drawer(new CPolygonDrawer(mcSolidFill));
                drawer->SetLineColor(m_outlineColor);
                drawer->SetFillColor(item.fillColor);
                drawer->SetSize(m_outlineWidth, m_outlineWidth);
                item.drawer = std::move(drawer);
            }
            for (const CFeatureInfo& chart : m_charts) {
                if (m_chartType == mcPie)
                    DrawPie(surface, chart, m_sizeFactor);
                else
                    DrawBars(surface, chart);
            }
        }
    } catch (...) {
    }
    // Reached after an exception too, so charts of a broken pass do not turn up in the next one.
    ResetCharts();
}

// Returns to the state before the first chart: no smallest total yet, 0 as the largest, no
// drawers. The items keep their field indexes.
void CCChartRenderer::ResetCharts() {
    m_smallestTotal = kUnsetTotal;
    m_largestTotal = 0;
    for (CChartItem& item : m_items) item.drawer = nullptr;
    m_charts.clear();
}

// Answers false just when the layer's open source is known to lack the field; no layer, no source
// or no visible fields count as yes. FEATUREID passes because BindFields can resolve it without a
// field.
bool CCChartRenderer::LayerMayHaveField(const std::u16string& field) const {
    if (!m_layer || EqualsNoCase(field, u"FEATUREID")) return true;
    ComPtr<IGeoDS> source;
    if (!m_layer->GetDataSource(source.put()) || !source) return true;
    IFieldDesc* fields = source->GetFieldDesc();
    // A closed source shows no fields: nothing can be told from it.
    if (!fields || fields->GetFieldCount() <= 0) return true;
    return FindFieldNoCase(fields, field) >= 0;
}

HRESULT CCChartRenderer::AddItem(BSTR FieldName, OLE_COLOR FillColor) {
    if (!FieldName) return E_INVALIDARG;
    return Guarded([&] {
        CChartItem item;
        item.field.assign(FieldName, SysStringLen(FieldName));
        // The name is checked before the item is added, so a refusal leaves the list as it was.
        // The index itself is looked up later, in BindFields.
        if (!LayerMayHaveField(item.field)) {
            ReportError(kClassId, (u"The layer has no field named \"" + item.field + u"\".").c_str());
            return E_INVALIDARG;
        }
        item.fillColor = static_cast<COLORREF>(FillColor);
        m_items.push_back(std::move(item));
        return S_OK;
    });
}

HRESULT CCChartRenderer::Clear() {
    m_items.clear();
    return S_OK;
}

HRESULT CCChartRenderer::get_Count(int32_t* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = static_cast<int32_t>(m_items.size());
    return S_OK;
}

HRESULT CCChartRenderer::Remove(int32_t Index) {
    // Later items move down by one: after Remove(1) on three items, the former item 2 is item 1.
    // An index out of range changes nothing and still succeeds.
    if (IsValidIndex(Index)) m_items.erase(m_items.begin() + Index);
    return S_OK;
}

HRESULT CCChartRenderer::get_Field(int32_t Index, BSTR* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    // A bad index is an error here, while get_FillColor answers S_OK for it and leaves the
    // caller's value untouched.
    if (!IsValidIndex(Index)) return E_INVALIDARG;
    const std::u16string& field = m_items[Index].field;
    *pVal = SysAllocStringLen(field.data(), static_cast<UINT>(field.size()));
    return *pVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT CCChartRenderer::put_Field(int32_t Index, BSTR newVal) {
    // Unlike AddItem, this takes the name without looking at the layer and ignores a bad index or
    // null text. The new name counts from the next BindFields on.
    if (!IsValidIndex(Index) || !newVal) return S_OK;
    return Guarded([&] {
        m_items[Index].field.assign(newVal, SysStringLen(newVal));
        return S_OK;
    });
}

HRESULT CCChartRenderer::get_FillColor(int32_t Index, OLE_COLOR* pVal) {
    if (!pVal) return E_POINTER;
    if (IsValidIndex(Index)) *pVal = m_items[Index].fillColor;
    return S_OK;
}

HRESULT CCChartRenderer::put_FillColor(int32_t Index, OLE_COLOR newVal) {
    if (IsValidIndex(Index)) m_items[Index].fillColor = static_cast<COLORREF>(newVal);
    return S_OK;
}

HRESULT CCChartRenderer::get_OutlineColor(OLE_COLOR* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = m_outlineColor;
    return S_OK;
}

HRESULT CCChartRenderer::put_OutlineColor(OLE_COLOR newVal) {
    m_outlineColor = static_cast<COLORREF>(newVal);
    return S_OK;
}

HRESULT CCChartRenderer::get_OutlineWidth(int32_t* pVal) { return GetInt(m_outlineWidth, pVal); }

HRESULT CCChartRenderer::put_OutlineWidth(int32_t newVal) {
    // Zero is accepted as a width; a negative one is ignored and the old width stays.
    if (newVal >= 0) m_outlineWidth = newVal;
    return S_OK;
}

// The pie sizes may read back exchanged: a minimum of 40 and a maximum of 20 become 20 and 40 once
// BindFields has run with items present.
HRESULT CCChartRenderer::get_MinPieSize(int32_t* pVal) { return GetInt(m_minPieSize, pVal); }
HRESULT CCChartRenderer::put_MinPieSize(int32_t newVal) { return PutPositive(newVal, &m_minPieSize); }
HRESULT CCChartRenderer::get_MaxPieSize(int32_t* pVal) { return GetInt(m_maxPieSize, pVal); }
HRESULT CCChartRenderer::put_MaxPieSize(int32_t newVal) { return PutPositive(newVal, &m_maxPieSize); }
HRESULT CCChartRenderer::get_BarHeight(int32_t* pVal) { return GetInt(m_barHeight, pVal); }
HRESULT CCChartRenderer::put_BarHeight(int32_t newVal) { return PutPositive(newVal, &m_barHeight); }
HRESULT CCChartRenderer::get_BarWidth(int32_t* pVal) { return GetInt(m_barWidth, pVal); }
HRESULT CCChartRenderer::put_BarWidth(int32_t newVal) { return PutPositive(newVal, &m_barWidth); }

HRESULT CCChartRenderer::get_ChartType(eChartType* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = static_cast<eChartType>(m_chartType);
    return S_OK;
}

HRESULT CCChartRenderer::put_ChartType(eChartType newVal) {
    // Other chart types are ignored without an error, so the drawing has just these two cases to
    // handle.
    if (newVal == mcBar || newVal == mcPie) m_chartType = newVal;
    return S_OK;
}

HRESULT CCChartRenderer::get_PieStartAngle(double* pVal) {
    // The reading is cut to whole degrees while the stored angle keeps its fraction: 45.7 reads
    // back as 45.
    if (!pVal) return E_POINTER;
    *pVal = std::trunc(m_pieStartAngle);
    return S_OK;
}

HRESULT CCChartRenderer::put_PieStartAngle(double newVal) {
    // Both 0 and 360 are accepted. A value that is not a number fails the comparisons and is
    // ignored like one out of range.
    if (newVal >= 0 && newVal <= 360) m_pieStartAngle = newVal;
    return S_OK;
}

}  // namespace korvel
