// The Layer automation object: the host's handle on one entry of a Map's
// layer list. It wraps one internal layer (ILayer) and owns what the host
// styles the layer with: the default Symbol, the label Font, the shield
// Symbol, the FeatureRenderer, the scale ranges and the opacity. It is
// also the layer's IRenderer: during a render the vector layer asks it,
// record by record, for the drawer, label font, shield and label style.
//
// A Layer made by CreateUtil is bare (no internal layer) until a Map's
// AddLayer attaches it; it is attached once.
#ifndef KORVEL_MAP_CGEOLAYER_H
#define KORVEL_MAP_CGEOLAYER_H

#include <korvel/korvel.h>

#include "map/CChartRenderer.h"
#include "map/CLayerFilters.h"
#include "map/ILayer.h"
#include "map/IRenderer.h"
#include "platform/comrt/ComObject.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/VariantValue.h"

#include <optional>
#include <string>

namespace korvel {

class CFeatureRenderer;
struct ICMapProxy;

class CGeoLayer final : public CDispatchObject<CGeoLayer, ICLayer> {
public:
    static constexpr const CLSID& kClassId = CLSID_Layer;
    static constexpr bool kSupportsErrorInfo = true;

    CGeoLayer() = default;
    ~CGeoLayer();

    bool QueryPrivateInterface(REFIID riid, void** object);

    // Attaches the internal layer and gives the Layer its default styles
    // by the layer's shape kind. `sourceRenderer` (a DynamicLayer's) and
    // `layerSource` (a WmsLayer or CTileLayer) may be null. Throws when a
    // style object cannot be made.
    void Attach(ICMapProxy* map, ILayer* layer, const std::u16string& name, IRenderer* sourceRenderer,
                IUnknown* layerSource);
    ILayer* InternalLayer() const { return m_layer.get(); }
    // The CGeoLayer behind an ICLayer of this library; null for another.
    static CGeoLayer* FromInterface(ICLayer* layer);

    HRESULT get_LayerType(eLayerType* pVal) override;
    HRESULT get_Name(BSTR* pVal) override;
    HRESULT put_Name(BSTR newVal) override;
    HRESULT get_Extent(IRectangle** pVal) override;
    HRESULT get_Visible(VARIANT_BOOL* pVal) override;
    HRESULT put_Visible(VARIANT_BOOL newVal) override;
    HRESULT get_Symbol(ISymbol** pVal) override;
    HRESULT putref_Symbol(ISymbol* newVal) override;
    HRESULT get_ShowLabels(VARIANT_BOOL* pVal) override;
    HRESULT put_ShowLabels(VARIANT_BOOL newVal) override;
    HRESULT get_LabelField(BSTR* pVal) override;
    HRESULT put_LabelField(BSTR newVal) override;
    HRESULT get_LabelFont(ICFont** pVal) override;
    HRESULT putref_LabelFont(ICFont* newVal) override;
    HRESULT get_Renderer(IFeatureRenderer** pVal) override;
    HRESULT putref_Renderer(IFeatureRenderer* newVal) override;
    HRESULT get_LabelStyle(eLabelStyle* pVal) override;
    HRESULT put_LabelStyle(eLabelStyle newVal) override;
    HRESULT get_UseDefaultSymbol(VARIANT_BOOL* pVal) override;
    HRESULT put_UseDefaultSymbol(VARIANT_BOOL newVal) override;
    HRESULT get_DrawLabelsImmediately(VARIANT_BOOL* pVal) override;
    HRESULT put_DrawLabelsImmediately(VARIANT_BOOL newVal) override;
    HRESULT get_GetPixelValue(double X, double Y, int32_t* pVal) override;
    HRESULT get_DuplicateLabels(VARIANT_BOOL* pVal) override;
    HRESULT put_DuplicateLabels(VARIANT_BOOL newVal) override;
    HRESULT get_ShieldSymbol(ISymbol** pVal) override;
    HRESULT putref_ShieldSymbol(ISymbol* newVal) override;
    HRESULT get_Opacity(double* pVal) override;
    HRESULT put_Opacity(double newVal) override;
    HRESULT get_Tag(VARIANT* pVal) override;
    HRESULT put_Tag(VARIANT newVal) override;
    HRESULT get_LabelExpression(BSTR* pVal) override;
    HRESULT put_LabelExpression(BSTR newVal) override;
    HRESULT get_MaxScale(double* pVal) override;
    HRESULT put_MaxScale(double newVal) override;
    HRESULT get_MinScale(double* pVal) override;
    HRESULT put_MinScale(double newVal) override;
    HRESULT get_CoordinateSystem(ICoordSystem** pVal) override;
    HRESULT putref_CoordinateSystem(ICoordSystem* newVal) override;
    HRESULT get_Description(BSTR* pVal) override;
    HRESULT put_Description(BSTR newVal) override;
    HRESULT Dispose() override;
    HRESULT get_LabelMinScale(double* pVal) override;
    HRESULT put_LabelMinScale(double newVal) override;
    HRESULT get_LabelMaxScale(double* pVal) override;
    HRESULT put_LabelMaxScale(double newVal) override;
    HRESULT get_ChartRenderer(ICChartRenderer** pVal) override;
    HRESULT get_LayerSource(IUnknown** pVal) override;
    HRESULT get_DataSourceType(int32_t* pVal) override;
    HRESULT get_Codepage(int32_t* pVal) override;
    HRESULT put_Codepage(int32_t newVal) override;
    HRESULT get_EnablePassthroughQuery(VARIANT_BOOL* pVal) override;
    HRESULT put_EnablePassthroughQuery(VARIANT_BOOL newVal) override;
    HRESULT SearchShape(IDispatch* Shape, eSearchMethod method, BSTR Expr, IRecordset** result) override;
    HRESULT SearchByDistance(IPoint* Center, double radius, BSTR Expr, IRecordset** result) override;
    HRESULT SearchByDistanceEx(IPoint* Center, double radius, eSearchMethod method, BSTR Expr, VARIANT_BOOL Sort, IRecordset** result) override;
    HRESULT SearchBuffer(IDispatch* Shape, double distance, eSearchMethod method, BSTR Expr, IRecordset** result) override;
    HRESULT SearchExpression(BSTR Expr, IRecordset** result) override;
    HRESULT get_Recordset(IRecordset** pVal) override;
    HRESULT NewRecord(IRecordset** result) override;
    HRESULT get_FilterShape(ICShape** pVal) override;
    HRESULT putref_FilterShape(ICShape* newVal) override;
    HRESULT get_FilterExpression(BSTR* pVal) override;
    HRESULT put_FilterExpression(BSTR newVal) override;
    HRESULT get_FilterMethod(eSearchMethod* pVal) override;
    HRESULT put_FilterMethod(eSearchMethod newVal) override;
    HRESULT AddRelate(BSTR fromField, VARIANT dataSource, BSTR toField, VARIANT_BOOL* result) override;
    HRESULT AddRelateDT(BSTR fromField, intptr_t dataTable, BSTR toField, VARIANT_BOOL* result) override;
    HRESULT RemoveRelates() override;

private:
    // The Layer's IRenderer; its IUnknown is the Layer's.
    class Renderer final : public IRenderer {
    public:
        explicit Renderer(CGeoLayer* owner) : m_owner(owner) {}
        HRESULT QueryInterface(REFIID riid, void** object) override { return m_owner->QueryInterface(riid, object); }
        ULONG AddRef() override { return m_owner->AddRef(); }
        ULONG Release() override { return m_owner->Release(); }
        HRESULT GetFeatureStyle(IShapeAttr* attributes, int shapeType, double scale, SFeatureStyle* style) override {
            return m_owner->GetFeatureStyle(attributes, shapeType, scale, style);
        }
        void ClearStyleCache() override { m_owner->ClearStyleCache(); }
        int HasStyleRules() override { return m_owner->HasStyleRules(); }

    private:
        CGeoLayer* m_owner;
    };

    HRESULT GetFeatureStyle(IShapeAttr* attributes, int shapeType, double scale, SFeatureStyle* style);
    void ClearStyleCache();
    int HasStyleRules();
    // Binds the renderer's field to the source's fields and rebuilds its
    // value index: once per render, when the Map asks for the IRenderer.
    void BindRendererField();
    CFeatureRenderer* FeatureRenderer() const;

    ComPtr<ILayer> m_layer;
    std::u16string m_name;
    std::optional<std::u16string> m_description;
    int16_t m_drawLabelsImmediately = 0;
    ComPtr<IRenderer> m_sourceRenderer;
    ComPtr<IUnknown> m_layerSource;
    ComPtr<ISymbol> m_symbol;
    ComPtr<ICFont> m_labelFont;
    ComPtr<ISymbol> m_shieldSymbol;
    Variant m_tag;
    ComPtr<IFeatureRenderer> m_renderer;
    int m_rendererFieldIndex = -1;
    int m_useDefaultSymbol = 1;
    ComPtr<CCChartRenderer> m_chartRenderer;
    double m_opacity = 1.0;
    ComPtr<ICoordSystem> m_coordSystem;
    // The filter shape, method and expression the host set.
    CLayerFilterState m_filters;
    double m_maxScale = -1;
    double m_minScale = -1;
    double m_labelMaxScale = -1;
    double m_labelMinScale = -1;
    ComPtr<ICMapProxy> m_map;
    int m_passthrough = 0;

    Renderer m_rendererInterface{this};
};

IDispatch* CreateLayerObject();

}  // namespace korvel

#endif
