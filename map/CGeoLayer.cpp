/*
 * Presents an internal ILayer to the host as a Layer object: symbols, font, renderer and scale
 * limits are kept here, while visibility, label settings and data go through to the internal
 * layer. Attach has to run first; before it, many members answer E_FAIL. A query for IRenderer
 * binds the renderer's field and builds its index, after which GetFeatureStyle combines the
 * matching Feature, the layer's defaults and the source renderer into one style per record.
 * ClearStyleCache drops the index again. Searches, filters and relates are handed to helper
 * objects that live for one call.
 */
#include "map/CGeoLayer.h"

#include "datasources/IGeoDS.h"
#include "datasources/IRecset.h"
#include "datasources/expression/TranslateExpression.h"
#include "drawing/IDrawer.h"
#include "drawing/symbols/CCSymbol.h"
#include "drawing/text/CCFont.h"
#include "drawing/text/ITrueFontOut.h"
#include "geometry/objects/CCoordSystem.h"
#include "geometry/objects/CMyRectangleObj.h"
#include "map/CFeature.h"
#include "map/CFeatureRenderer.h"
#include "map/CLayerSearch.h"
#include "map/LayerExtent.h"
#include "map/ICMapProxy.h"
#include "map/ObjectFactory.h"
#include "map/SelfReference.h"
#include "resources/StringTable.h"
#include "typelib/ErrorReport.h"

namespace korvel {

namespace {

// Compared with the two low bits of a label style, so a style of 7 counts as a shield style (7 & 3
// is 3) while 8 does not (8 & 3 is 0).
constexpr int kShieldStyle = 3;
// Label styles a new layer gets by its kind.
constexpr int kLabelShortLines = 8;
constexpr int kPolygonCenter = 2;

template <class T>
HRESULT Read(T* out, T value) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}

VARIANT_BOOL ToVariantBool(int value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

BSTR CopyText(const std::u16string& text) { return SysAllocStringLen(text.data(), static_cast<UINT>(text.size())); }

// Replaces a counted interface held in a style field.
template <class T>
void Replace(T*& field, T* value) {
    // The field takes over the reference in `value` without adding one, so the caller must own it.
    // The field has to be null or hold a counted pointer on entry. A null value releases the old
    // object and leaves the field empty.
    if (field) field->Release();
    field = value;
}

// Null when the symbol gives no drawer for the shape type. The cast is right as long as GetDrawer
// hands out an IDrawer as its IUnknown. The reference received goes on to Replace, which stores it
// in the style.
IDrawer* DrawerOf(ISymbol* symbol, int32_t shapeType) {
    IUnknown* drawer = nullptr;
    if (FAILED(symbol->GetDrawer(&drawer, shapeType))) return nullptr;
    return static_cast<IDrawer*>(drawer);
}

}  // namespace

IDispatch* CreateLayerObject() { return NewObject<CGeoLayer>(); }

CGeoLayer* CGeoLayer::FromInterface(ICLayer* layer) { return dynamic_cast<CGeoLayer*>(layer); }

CGeoLayer::~CGeoLayer() {
    // The renderer may outlive the layer in the host's hands.
    if (m_chartRenderer) m_chartRenderer->SetLayer(nullptr);
}

// True means that the pointer was handed out; false means that the interface is not available,
// which can change later for ILayer and IChartRenderer.
bool CGeoLayer::QueryPrivateInterface(REFIID riid, void** object) {
    if (riid == IID_ILayer) {
        if (!m_layer) return false;
        *object = ComPtr<ILayer>(m_layer).detach();
        return true;
    }
    // Asking for this interface has a side effect: the field is looked up and the value index
    // rebuilt. Ask once per render, not once per record.
    if (riid == IID_IRenderer) {
        try {
            // A failure here does not refuse the interface. If the field lookup throws, the column
            // index is already -1, so value Features match nothing while expression and scale
            // Features still work.
            BindRendererField();
        } catch (...) {
        }
        m_rendererInterface.AddRef();
        *object = static_cast<IRenderer*>(&m_rendererInterface);
        return true;
    }
    if (riid == IID_IChartRenderer) {
        // The chart renderer is not created here; it exists once get_ChartRenderer has been
        // called.
        if (!m_chartRenderer) return false;
        return SUCCEEDED(m_chartRenderer->QueryInterface(IID_IChartRenderer, object)) && *object;
    }
    return false;
}

// Ties the object to its layer and creates the default symbols, renderer and font. `layer` must
// not be null, since its shape kind is read. The ComPtr constructor adds a reference to the
// caller's objects, while Adopt takes over the one that NewObject returns. Throws std::bad_alloc
// when a default object cannot be created.
void CGeoLayer::Attach(ICMapProxy* map, ILayer* layer, const std::u16string& name, IRenderer* sourceRenderer,
                       IUnknown* layerSource) {
    m_layer = ComPtr<ILayer>(layer);
    m_name = name;
    m_sourceRenderer = ComPtr<IRenderer>(sourceRenderer);
    m_map = ComPtr<ICMapProxy>(map);
    m_layerSource = ComPtr<IUnknown>(layerSource);

    m_symbol = ComPtr<ISymbol>::Adopt(NewObject<CCSymbol>());
    m_shieldSymbol = ComPtr<ISymbol>::Adopt(NewObject<CCSymbol>());
    if (!m_symbol || !m_shieldSymbol) throw std::bad_alloc();
    const int kind = layer->GetShapeKind();
    switch (kind) {
        // Kinds 0 and 3 share their defaults and are also reported to the host as one layer type.
        case 0:
        case 3:
            m_symbol->put_Size(10);
            m_symbol->put_FillColor(255);
            break;
        case 1:
            m_symbol->put_Size(1);
            layer->SetLabelStyle(kLabelShortLines);
            break;
        case 2:
            m_symbol->put_Size(1);
            layer->SetLabelStyle(kPolygonCenter);
            break;
        default: break;
    }
    m_renderer = ComPtr<IFeatureRenderer>::Adopt(NewObject<CFeatureRenderer>());
    if (!m_renderer) throw std::bad_alloc();
    m_rendererFieldIndex = -1;
    // Tells the renderer the layer's kind, from which it takes the default symbol size for the
    // Features added to it.
    m_renderer->SetProp(0, kind);
    m_labelFont = ComPtr<ICFont>::Adopt(NewObject<CCFont>());
    if (!m_labelFont) throw std::bad_alloc();
    // Both settings are written here, so a filter method or passthrough flag put before Attach
    // would be lost.
    m_filters.method = 1;
    m_passthrough = 0;
}

CFeatureRenderer* CGeoLayer::FeatureRenderer() const {
    return m_renderer ? CFeatureRenderer::FromInterface(m_renderer.get()) : nullptr;
}

// Prepares the renderer for a render: finds the column its field name stands for in the data
// source, then builds the value index. Run it again after the field name, the Features or the
// renderer change.
void CGeoLayer::BindRendererField() {
    // Reset first, so that a missing data source or a failed lookup leaves the field unknown
    // instead of keeping the column of an earlier bind.
    m_rendererFieldIndex = -1;
    CFeatureRenderer* renderer = FeatureRenderer();
    if (!renderer) return;
    ComPtr<IGeoDS> source;
    if (m_layer && m_layer->GetDataSource(source.put()) && source)
        m_rendererFieldIndex = LookUpField(source->GetFieldDesc(), renderer->FieldName());
    // Built even without a data source: the index depends on the Features' values alone.
    renderer->BuildIndex();
}

void CGeoLayer::ClearStyleCache() {
    if (CFeatureRenderer* renderer = FeatureRenderer()) renderer->ClearIndex();
}

// The source renderer is asked when the layer's own renderer has no Features.
int CGeoLayer::HasStyleRules() {
    if (CFeatureRenderer* renderer = FeatureRenderer(); renderer && renderer->FeatureCount() > 0) return 1;
    if (m_sourceRenderer) return m_sourceRenderer->HasStyleRules();
    return 0;
}

// Fills the style in stages: what the matching Feature gives, then the layer's defaults for what
// it left open, then the source renderer, which receives the filled style and so has the last
// word. The pointers in the style are counted and the old ones are released on replacement, so one
// style can serve many records, provided its fields start out null or counted.
HRESULT CGeoLayer::GetFeatureStyle(IShapeAttr* attributes, int shapeType, double scale, SFeatureStyle* style) {
    if (!style) return E_POINTER;
    if (!m_layer) return E_FAIL;
    return Guarded([&] {
        // These three are borrowed from the Feature or the layer and are not released here; what
        // goes into the style carries its own reference.
        ISymbol* symbol = nullptr;
        ICFont* font = nullptr;
        ISymbol* shield = nullptr;
        int labelStyle = 0;
        int showLabels = 1;
        CFeatureRenderer* renderer = FeatureRenderer();
        // Without attributes there is nothing to match, so the record gets the layer's defaults.
        if (renderer && renderer->FeatureCount() > 0 && attributes) {
            if (CFeature* feature = renderer->Match(attributes, m_rendererFieldIndex, scale)) {
                symbol = feature->SymbolObject();
                font = feature->LabelFontObject();
                shield = feature->ShieldObject();
                labelStyle = feature->LabelStyleValue();
                showLabels = feature->ShowLabelsValue();
            }
        }
        // Also applies to a matching Feature whose symbol was never read and so does not exist.
        // With the default symbol switched off, `symbol` stays null and the style's drawer is left
        // as it came in.
        if (!symbol && m_useDefaultSymbol) symbol = m_symbol.get();
        if (!font) font = m_labelFont.get();
        // A Feature's label style of 0 means that it sets none.
        if (labelStyle == 0) labelStyle = m_layer->GetLabelStyle();
        style->labelStyle = labelStyle;
        style->showLabels = showLabels;
        const bool shieldStyle = (labelStyle & 3) == kShieldStyle;
        // The layer's shield is used when the style calls for one and the Feature has none of its
        // own.
        if (shieldStyle && !shield) shield = m_shieldSymbol.get();
        if (symbol) Replace(style->drawer, DrawerOf(symbol, shapeType));
        // The shield's drawer is requested for shape type 0, whatever the shape type of the
        // record.
        if (shieldStyle && shield) Replace(style->shieldDrawer, DrawerOf(shield, 0));
        if (font) {
            // When no font object can be had, the style keeps the label font it came in with.
            IUnknown* trueFont = nullptr;
            if (SUCCEEDED(font->GetTrueFont(&trueFont)) && trueFont)
                Replace(style->labelFont, static_cast<ITrueFontOut*>(trueFont));
        }
        if (m_sourceRenderer) m_sourceRenderer->GetFeatureStyle(attributes, shapeType, scale, style);
        return S_OK;
    });
}

HRESULT CGeoLayer::get_LayerType(eLayerType* pVal) {
    if (!pVal) return E_POINTER;
    if (!m_layer) return E_FAIL;
    int kind = m_layer->GetShapeKind();
    // The order of these two steps matters: kind 3 becomes 0 before the image kind becomes 3.
    // Swapped, an image layer would turn into 3 and then into 0, and be reported as the wrong
    // type.
    if (kind == 3) kind = 0;
    if (kind == kImageLayerShapeKind) kind = 3;
    *pVal = static_cast<eLayerType>(kind);
    return S_OK;
}

HRESULT CGeoLayer::get_Name(BSTR* pVal) {
    if (!pVal) return E_POINTER;
    if (!m_layer) return E_FAIL;
    *pVal = CopyText(m_name);
    return *pVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT CGeoLayer::put_Name(BSTR newVal) {
    if (!m_layer) return E_FAIL;
    return Guarded([&] {
        // The name is kept in this object alone; the internal layer is not told.
        m_name.assign(newVal ? newVal : u"", SysStringLen(newVal));
        return S_OK;
    });
}

HRESULT CGeoLayer::get_Extent(IRectangle** pVal) {
    if (!pVal) return E_POINTER;
    if (!m_layer) return E_FAIL;
    return Guarded([&] {
        // A new Rectangle is made on each call from the extent at that moment, so one obtained
        // earlier does not follow later changes of the layer.
        IRectangle* rectangle = NewRectangleObject(LayerExtent(m_layer.get()));
        if (!rectangle) return E_OUTOFMEMORY;
        *pVal = rectangle;
        return S_OK;
    });
}

HRESULT CGeoLayer::get_Visible(VARIANT_BOOL* pVal) {
    if (!pVal) return E_POINTER;
    if (!m_layer) return E_FAIL;
    *pVal = ToVariantBool(m_layer->GetVisible());
    return S_OK;
}

HRESULT CGeoLayer::put_Visible(VARIANT_BOOL newVal) {
    if (!m_layer) return E_FAIL;
    m_layer->SetVisible(newVal ? 1 : 0);
    return S_OK;
}

// Hands out the layer's own default symbol, so changes made to it take effect without putting it
// back.
HRESULT CGeoLayer::get_Symbol(ISymbol** pVal) {
    if (!pVal) return E_POINTER;
    if (!m_layer) return E_FAIL;
    *pVal = ComPtr<ISymbol>(m_symbol).detach();
    return S_OK;
}

HRESULT CGeoLayer::putref_Symbol(ISymbol* newVal) {
    if (!newVal) return E_POINTER;
    if (!m_layer) return E_FAIL;
    // The caller's object is shared, not cloned: a symbol given to two Layers changes in both.
    m_symbol = ComPtr<ISymbol>(newVal);
    return S_OK;
}

HRESULT CGeoLayer::get_ShowLabels(VARIANT_BOOL* pVal) {
    if (!pVal) return E_POINTER;
    if (!m_layer) return E_FAIL;
    *pVal = ToVariantBool(m_layer->GetShowLabels());
    return S_OK;
}

HRESULT CGeoLayer::put_ShowLabels(VARIANT_BOOL newVal) {
    if (!m_layer) return E_FAIL;
    m_layer->SetShowLabels(newVal ? 1 : 0);
    return S_OK;
}

HRESULT CGeoLayer::get_LabelField(BSTR* pVal) {
    if (!pVal) return E_POINTER;
    if (!m_layer) return E_FAIL;
    *pVal = nullptr;
    // Failure is not reported: the host gets a null text and S_OK, the same as when no copy could
    // be allocated.
    try {
        CIStr text;
        m_layer->GetLabelField(&text);
        *pVal = CopyText(text.Text());
    } catch (...) {
        *pVal = nullptr;
    }
    return S_OK;
}

HRESULT CGeoLayer::put_LabelField(BSTR newVal) {
    if (!m_layer) return E_FAIL;
    // Null leaves the label field alone and succeeds, whereas an empty BSTR is passed on as an
    // empty name.
    if (!newVal) return S_OK;
    return Guarded([&] {
        m_layer->SetLabelField(std::u16string(newVal, SysStringLen(newVal)).c_str());
        return S_OK;
    });
}

HRESULT CGeoLayer::get_LabelFont(ICFont** pVal) {
    if (!pVal) return E_POINTER;
    if (!m_layer) return E_FAIL;
    *pVal = ComPtr<ICFont>(m_labelFont).detach();
    return S_OK;
}

HRESULT CGeoLayer::putref_LabelFont(ICFont* newVal) {
    if (!newVal) return E_POINTER;
    if (!m_layer) return E_FAIL;
    m_labelFont = ComPtr<ICFont>(newVal);
    return S_OK;
}

HRESULT CGeoLayer::get_Renderer(IFeatureRenderer** pVal) {
    if (!pVal) return E_POINTER;
    if (!m_layer) return E_FAIL;
    *pVal = ComPtr<IFeatureRenderer>(m_renderer).detach();
    return S_OK;
}

HRESULT CGeoLayer::putref_Renderer(IFeatureRenderer* newVal) {
    if (!newVal) return E_POINTER;
    if (!m_layer) return E_FAIL;
    // Only the library's own renderers can style records.
    if (!CFeatureRenderer::FromInterface(newVal)) return E_INVALIDARG;
    m_renderer = ComPtr<IFeatureRenderer>(newVal);
    // The column index belonged to the old renderer's field. It stays unknown until the next bind,
    // and until then value Features of the new renderer match nothing.
    m_rendererFieldIndex = -1;
    return S_OK;
}

HRESULT CGeoLayer::get_LabelStyle(eLabelStyle* pVal) {
    if (!pVal) return E_POINTER;
    if (!m_layer) return E_FAIL;
    *pVal = static_cast<eLabelStyle>(m_layer->GetLabelStyle());
    return S_OK;
}

HRESULT CGeoLayer::put_LabelStyle(eLabelStyle newVal) {
    if (!m_layer) return E_FAIL;
    m_layer->SetLabelStyle(newVal);
    return S_OK;
}

HRESULT CGeoLayer::get_UseDefaultSymbol(VARIANT_BOOL* pVal) {
    if (!pVal) return E_POINTER;
    if (!m_layer) return E_FAIL;
    *pVal = ToVariantBool(m_useDefaultSymbol);
    return S_OK;
}

HRESULT CGeoLayer::put_UseDefaultSymbol(VARIANT_BOOL newVal) {
    // Needs no attached layer, since the flag lives here. It takes effect in GetFeatureStyle for
    // records whose match gives no symbol.
    m_useDefaultSymbol = newVal ? 1 : 0;
    return S_OK;
}

HRESULT CGeoLayer::get_DrawLabelsImmediately(VARIANT_BOOL* pVal) { return Read(pVal, m_drawLabelsImmediately); }

HRESULT CGeoLayer::put_DrawLabelsImmediately(VARIANT_BOOL newVal) {
    // Stored as passed in, so the getter returns the same number and not a normalised
    // VARIANT_TRUE.
    m_drawLabelsImmediately = newVal;
    return S_OK;
}

HRESULT CGeoLayer::get_GetPixelValue(double X, double Y, int32_t* pVal) {
    if (!pVal) return E_POINTER;
    if (!m_layer) return E_FAIL;
    return Guarded([&] {
        *pVal = m_layer->GetPixelValue(X, Y);
        return S_OK;
    });
}

HRESULT CGeoLayer::get_DuplicateLabels(VARIANT_BOOL* pVal) {
    if (!pVal) return E_POINTER;
    if (!m_layer) return E_FAIL;
    *pVal = ToVariantBool(m_layer->GetDuplicateLabels());
    return S_OK;
}

HRESULT CGeoLayer::put_DuplicateLabels(VARIANT_BOOL newVal) {
    if (!m_layer) return E_FAIL;
    m_layer->SetDuplicateLabels(newVal ? 1 : 0);
    return S_OK;
}

HRESULT CGeoLayer::get_ShieldSymbol(ISymbol** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = ComPtr<ISymbol>(m_shieldSymbol).detach();
    return S_OK;
}

HRESULT CGeoLayer::putref_ShieldSymbol(ISymbol* newVal) {
    // Null is accepted, unlike for the default symbol: the layer then has no shield to fall back
    // on, and a Feature has to bring its own.
    m_shieldSymbol = ComPtr<ISymbol>(newVal);
    return S_OK;
}

HRESULT CGeoLayer::get_Opacity(double* pVal) { return Read(pVal, m_opacity); }

HRESULT CGeoLayer::put_Opacity(double newVal) {
    // A value outside 0 to 1, or one that is not a number, is ignored without an error: putting
    // 1.5 keeps the old opacity and still answers S_OK.
    if (newVal >= 0.0 && newVal <= 1.0) m_opacity = newVal;
    return S_OK;
}

HRESULT CGeoLayer::get_Tag(VARIANT* pVal) {
    if (!pVal) return E_POINTER;
    VariantInit(pVal);
    return m_tag.CopyTo(pVal);
}

HRESULT CGeoLayer::put_Tag(VARIANT newVal) {
    // A Layer tagged with itself would hold itself and never be freed.
    if (VariantRefersTo(newVal, static_cast<ICLayer*>(this))) {
        ReportError(kClassId, kTextSelfReference);
        return E_INVALIDARG;
    }
    return Guarded([&] {
        // A reference VARIANT points into the caller's storage, which is
        // gone when the call returns: keep the value it refers to.
        m_tag = Variant::CopyIndirect(newVal);
        return S_OK;
    });
}

HRESULT CGeoLayer::get_LabelExpression(BSTR* pVal) {
    if (!pVal) return E_POINTER;
    if (!m_layer) return E_FAIL;
    *pVal = nullptr;
    // As with the label field, a failure gives a null text and S_OK.
    try {
        CIStr text;
        m_layer->GetLabelExpression(&text);
        *pVal = CopyText(text.Text());
    } catch (...) {
        *pVal = nullptr;
    }
    return S_OK;
}

HRESULT CGeoLayer::put_LabelExpression(BSTR newVal) {
    if (!m_layer) return E_FAIL;
    // Null keeps the present expression and succeeds.
    if (!newVal) return S_OK;
    return Guarded([&] {
        m_layer->SetLabelExpression(std::u16string(newVal, SysStringLen(newVal)).c_str());
        return S_OK;
    });
}

// This class stores the layer and label scale limits without checking them against each other, and
// GetFeatureStyle does not test them; the limits that Match applies are those of the Features.
HRESULT CGeoLayer::get_MaxScale(double* pVal) { return Read(pVal, m_maxScale); }

HRESULT CGeoLayer::put_MaxScale(double newVal) {
    m_maxScale = newVal;
    return S_OK;
}

HRESULT CGeoLayer::get_MinScale(double* pVal) { return Read(pVal, m_minScale); }

HRESULT CGeoLayer::put_MinScale(double newVal) {
    m_minScale = newVal;
    return S_OK;
}

HRESULT CGeoLayer::get_CoordinateSystem(ICoordSystem** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    if (!m_layer) return E_FAIL;
    try {
        // The wrapper is created on first read and kept, so later reads return the same object. A
        // layer without a coordinate system gives null with S_OK and is asked again at the next
        // read.
        if (!m_coordSystem) {
            if (ICoordSys* system = m_layer->GetCoordSys())
                m_coordSystem = ComPtr<ICoordSystem>::Adopt(NewCoordSystemObject(system));
        }
        *pVal = ComPtr<ICoordSystem>(m_coordSystem).detach();
    } catch (...) {
        *pVal = nullptr;
    }
    return S_OK;
}

HRESULT CGeoLayer::putref_CoordinateSystem(ICoordSystem* newVal) {
    // Null is ignored with S_OK, so a coordinate system cannot be removed this way.
    if (!newVal) return S_OK;
    if (!m_layer) return E_FAIL;
    return Guarded([&] {
        ICoordSys* system = GetCoordSysImpl(newVal);
        // An object with no internal coordinate system behind it is ignored, and the old system
        // stays in place.
        if (!system) return S_OK;
        m_coordSystem = ComPtr<ICoordSystem>(newVal);
        m_layer->SetCoordSys(system);
        // The map is told last, when both the wrapper and the layer already have the new system.
        if (m_map) m_map->LayerCoordSysChanged();
        return S_OK;
    });
}

HRESULT CGeoLayer::get_Description(BSTR* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = m_description ? CopyText(*m_description) : nullptr;
    // A null text is an error when there was a description to copy; without one it is the normal
    // answer.
    return m_description && !*pVal ? E_OUTOFMEMORY : S_OK;
}

HRESULT CGeoLayer::put_Description(BSTR newVal) {
    return Guarded([&] {
        m_description = std::u16string(newVal ? newVal : u"", SysStringLen(newVal));
        return S_OK;
    });
}

// Closes the layer and empties the renderer. m_layer itself is kept, so a second call gets past
// the test and calls Close again. A renderer shared with another Layer loses its Features there
// too.
HRESULT CGeoLayer::Dispose() {
    if (!m_layer) return E_FAIL;
    return Guarded([&] {
        m_layer->Close();
        if (m_renderer) m_renderer->Clear();
        return S_OK;
    });
}

HRESULT CGeoLayer::get_LabelMinScale(double* pVal) { return Read(pVal, m_labelMinScale); }

HRESULT CGeoLayer::put_LabelMinScale(double newVal) {
    m_labelMinScale = newVal;
    return S_OK;
}

HRESULT CGeoLayer::get_LabelMaxScale(double* pVal) { return Read(pVal, m_labelMaxScale); }

HRESULT CGeoLayer::put_LabelMaxScale(double newVal) {
    m_labelMaxScale = newVal;
    return S_OK;
}

HRESULT CGeoLayer::get_ChartRenderer(ICChartRenderer** pVal) {
    // A null pointer gives E_INVALIDARG here, not E_POINTER as in get_LayerSource.
    if (!pVal) return E_INVALIDARG;
    return Guarded([&] {
        // Created on first request and then kept. It is given the internal layer as a plain
        // pointer, which is why the destructor sets that pointer back to null.
        if (!m_chartRenderer) {
            m_chartRenderer = ComPtr<CCChartRenderer>::Adopt(NewObject<CCChartRenderer>());
            m_chartRenderer->SetLayer(m_layer.get());
        }
        *pVal = ComPtr<ICChartRenderer>(m_chartRenderer.get()).detach();
        return S_OK;
    });
}

HRESULT CGeoLayer::get_LayerSource(IUnknown** pVal) {
    // Returns the object that was passed to Attach with a new reference, or null if there was
    // none; no attached layer is needed.
    if (!pVal) return E_POINTER;
    *pVal = ComPtr<IUnknown>(m_layerSource).detach();
    return S_OK;
}

HRESULT CGeoLayer::get_DataSourceType(int32_t* pVal) {
    if (!pVal) return E_POINTER;
    if (!m_layer) return E_FAIL;
    *pVal = m_layer->GetDataSourceType();
    return S_OK;
}

HRESULT CGeoLayer::get_Codepage(int32_t* pVal) {
    if (!pVal) return E_POINTER;
    if (!m_layer) return E_FAIL;
    ComPtr<IGeoDS> source;
    *pVal = m_layer->GetDataSource(source.put()) && source ? source->GetCodePage() : -1;
    return S_OK;
}

HRESULT CGeoLayer::put_Codepage(int32_t newVal) {
    if (!m_layer) return E_FAIL;
    ComPtr<IGeoDS> source;
    // Without a data source the code page is dropped silently and the call still succeeds.
    if (m_layer->GetDataSource(source.put()) && source) source->SetCodePage(newVal);
    return S_OK;
}

HRESULT CGeoLayer::get_EnablePassthroughQuery(VARIANT_BOOL* pVal) { return Read(pVal, ToVariantBool(m_passthrough)); }

HRESULT CGeoLayer::put_EnablePassthroughQuery(VARIANT_BOOL newVal) {
    // Handed to the search helper at each call, so a change applies from the next search on.
    m_passthrough = newVal ? 1 : 0;
    return S_OK;
}

// Searches and the record members run through CLayerSearch, filters and
// relates through CLayerFilters.

HRESULT CGeoLayer::SearchShape(IDispatch* Shape, eSearchMethod method, BSTR Expr, IRecordset** result) {
    // The helper is built anew for each call and gets the layer as it is at that moment, null
    // before Attach; this object makes no check of its own.
    return CLayerSearch(this, m_layer.get(), m_passthrough).SearchShape(Shape, method, Expr, result);
}

HRESULT CGeoLayer::SearchByDistance(IPoint* Center, double radius, BSTR Expr, IRecordset** result) {
    return CLayerSearch(this, m_layer.get(), m_passthrough).SearchByDistance(Center, radius, Expr, result);
}

HRESULT CGeoLayer::SearchByDistanceEx(IPoint* Center, double radius, eSearchMethod method, BSTR Expr,
                                      VARIANT_BOOL Sort, IRecordset** result) {
    return CLayerSearch(this, m_layer.get(), m_passthrough)
        .SearchByDistanceEx(Center, radius, method, Expr, Sort, result);
}

HRESULT CGeoLayer::SearchBuffer(IDispatch* Shape, double distance, eSearchMethod method, BSTR Expr,
                                IRecordset** result) {
    return CLayerSearch(this, m_layer.get(), m_passthrough).SearchBuffer(Shape, distance, method, Expr, result);
}

HRESULT CGeoLayer::SearchExpression(BSTR Expr, IRecordset** result) {
    return CLayerSearch(this, m_layer.get(), m_passthrough).SearchExpression(Expr, result);
}

HRESULT CGeoLayer::get_Recordset(IRecordset** pVal) {
    return CLayerSearch(this, m_layer.get(), m_passthrough).AllRecords(pVal);
}

HRESULT CGeoLayer::NewRecord(IRecordset** result) {
    return CLayerSearch(this, m_layer.get(), m_passthrough).NewRecord(result);
}

HRESULT CGeoLayer::get_FilterShape(ICShape** pVal) {
    // The helper is gone after the call, so filter state that has to last is kept in m_filters or
    // in the layer.
    return CLayerFilters(m_layer.get(), m_filters).GetFilterShape(pVal);
}

HRESULT CGeoLayer::putref_FilterShape(ICShape* newVal) {
    return CLayerFilters(m_layer.get(), m_filters).PutFilterShape(newVal);
}

HRESULT CGeoLayer::get_FilterExpression(BSTR* pVal) {
    return CLayerFilters(m_layer.get(), m_filters).GetFilterExpression(pVal);
}

HRESULT CGeoLayer::put_FilterExpression(BSTR newVal) {
    return CLayerFilters(m_layer.get(), m_filters).PutFilterExpression(newVal);
}

HRESULT CGeoLayer::get_FilterMethod(eSearchMethod* pVal) {
    return CLayerFilters(m_layer.get(), m_filters).GetFilterMethod(pVal);
}

HRESULT CGeoLayer::put_FilterMethod(eSearchMethod newVal) {
    return CLayerFilters(m_layer.get(), m_filters).PutFilterMethod(newVal);
}

HRESULT CGeoLayer::AddRelate(BSTR fromField, VARIANT dataSource, BSTR toField, VARIANT_BOOL* result) {
    // Arguments, success flag and error code pass straight through; nothing is tested or recorded
    // here.
    return CLayerFilters(m_layer.get(), m_filters).AddRelate(fromField, dataSource, toField, result);
}

HRESULT CGeoLayer::AddRelateDT(BSTR fromField, intptr_t dataTable, BSTR toField, VARIANT_BOOL* result) {
    return CLayerFilters(m_layer.get(), m_filters).AddRelateDT(fromField, dataTable, toField, result);
}

HRESULT CGeoLayer::RemoveRelates() { return CLayerFilters(m_layer.get(), m_filters).RemoveRelates(); }

}  // namespace korvel
