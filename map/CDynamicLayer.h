// The DynamicLayer automation object: shapes a host makes at run time, each
// with its own label, tag, symbol and font, kept in an in-memory item store
// that a Map draws as a layer.
//
// Items are addressed by index (their position, 0 to Count - 1) or by ID
// (given out by AddShape, 0, 1, 2, ... from the last Clear). The store is
// shared with every layer made from the object, and so is the object's
// IRenderer, through which each item's symbol and font override the
// layer's.
#ifndef KORVEL_MAP_CDYNAMICLAYER_H
#define KORVEL_MAP_CDYNAMICLAYER_H

#include <korvel/korvel.h>

#include "KorvelDispatch.h"
#include "datasources/memory/CGraphDS.h"
#include "map/IRenderer.h"
#include "platform/comrt/ComObject.h"
#include "platform/comrt/ComPtr.h"

#include <cstdint>

namespace korvel {

class CDynamicLayer final : public CDispatchObject<CDynamicLayer, IDynamicLayer> {
public:
    static constexpr const CLSID& kClassId = CLSID_DynamicLayer;

    CDynamicLayer();

    // Shape: a Shape object (kept by reference), or a Point, MyRectangle or
    // points object (kept by reference through a Shape made around it);
    // anything else is E_INVALIDARG. A missing Tag is the empty tag.
    HRESULT AddShape(IDispatch* Shape, BSTR Label, VARIANT Tag, int32_t* ID) override;
    HRESULT get_Count(int32_t* pVal) override;
    // Empties the store; IDs start at 0 again.
    HRESULT Clear() override;
    HRESULT get_LayerType(eLayerType* pVal) override;
    // 0 to 3; anything else is ignored.
    HRESULT put_LayerType(eLayerType newVal) override;
    // Writes every item with LABEL and TAG of width 254; false, with no
    // files left behind, when there is no item or the writing fails.
    HRESULT Export(BSTR Filename, VARIANT_BOOL* Result) override;
    // The index members answer E_INVALIDARG for an index outside the items.
    HRESULT get_Shape(int32_t Index, ICShape** pVal) override;
    // Nothing is E_INVALIDARG.
    HRESULT putref_Shape(int32_t Index, ICShape* newVal) override;
    HRESULT get_Label(int32_t Index, BSTR* pVal) override;
    // A null text is E_INVALIDARG.
    HRESULT put_Label(int32_t Index, BSTR newVal) override;
    HRESULT get_Tag(int32_t Index, VARIANT* pVal) override;
    // References are followed: the item keeps a value of its own.
    HRESULT put_Tag(int32_t Index, VARIANT newVal) override;
    // Nothing when the item has none.
    HRESULT get_Symbol(int32_t Index, ISymbol** pVal) override;
    // Nothing removes the item's symbol.
    HRESULT putref_Symbol(int32_t Index, ISymbol* newVal) override;
    HRESULT get_Font(int32_t Index, ICFont** pVal) override;
    HRESULT putref_Font(int32_t Index, ICFont* newVal) override;
    // An index outside the items is ignored.
    HRESULT Remove(int32_t Index) override;
    // Kept for the host; the layers made from the object have their own.
    HRESULT get_Opacity(double* pVal) override;
    HRESULT put_Opacity(double newVal) override;
    HRESULT get_Visible(VARIANT_BOOL* pVal) override;
    HRESULT put_Visible(VARIANT_BOOL newVal) override;
    // Removes the first item with the ID; none is ignored.
    HRESULT RemoveByID(int32_t ID) override;
    // The ID members act on the first item with the ID; E_INVALIDARG when
    // none has it.
    HRESULT get_ShapeID(int32_t ID, ICShape** pVal) override;
    HRESULT putref_ShapeID(int32_t ID, ICShape* newVal) override;
    HRESULT get_LabelID(int32_t ID, BSTR* pVal) override;
    HRESULT put_LabelID(int32_t ID, BSTR newVal) override;
    HRESULT get_TagID(int32_t ID, VARIANT* pVal) override;
    HRESULT put_TagID(int32_t ID, VARIANT newVal) override;
    HRESULT get_SymbolID(int32_t ID, ISymbol** pVal) override;
    HRESULT putref_SymbolID(int32_t ID, ISymbol* newVal) override;
    HRESULT get_FontID(int32_t ID, ICFont** pVal) override;
    HRESULT putref_FontID(int32_t ID, ICFont* newVal) override;
    HRESULT GetID(int32_t Index, int32_t* ID) override;
    // As Export with the widths of LABEL and TAG; a width outside 0 to 254
    // keeps the width the store had (0 means 254).
    HRESULT ExportEx(BSTR Filename, int32_t labelFieldWidth, int32_t tagFieldWidth, VARIANT_BOOL* Result) override;
    HRESULT get_Extent(IRectangle** pVal) override;

    // IID_LayerDataSource: the item store with one reference; IID_IRenderer:
    // the per-item styles.
    bool QueryPrivateInterface(REFIID riid, void** object);

    [[nodiscard]] CGraphDS* Store() { return store_.get(); }

private:
    class Renderer final : public IRenderer {
    public:
        explicit Renderer(CDynamicLayer* owner) : owner_(owner) {}
        HRESULT QueryInterface(REFIID riid, void** object) override { return owner_->QueryInterface(riid, object); }
        ULONG AddRef() override { return owner_->AddRef(); }
        ULONG Release() override { return owner_->Release(); }
        HRESULT GetFeatureStyle(IShapeAttr* attributes, int shapeType, double scale, SFeatureStyle* style) override;
        void ClearStyleCache() override {}
        int HasStyleRules() override { return owner_->store_->GetItemCount() > 0 ? 1 : 0; }

    private:
        CDynamicLayer* owner_;
    };

    // The position of the first item with the ID; -1 when none.
    [[nodiscard]] int IndexOfId(int32_t id) const { return store_->FindItem(id); }
    // Reads item `index`, lets `change` edit it and writes it back.
    template <class Change>
    HRESULT EditItem(int index, Change&& change);
    HRESULT WriteShapefile(BSTR Filename, VARIANT_BOOL* Result);

    HRESULT ShapeAt(int index, ICShape** pVal);
    HRESULT SetShapeAt(int index, ICShape* newVal);
    HRESULT LabelAt(int index, BSTR* pVal);
    HRESULT SetLabelAt(int index, BSTR newVal);
    HRESULT TagAt(int index, VARIANT* pVal);
    HRESULT SetTagAt(int index, const VARIANT& newVal);
    HRESULT SymbolAt(int index, ISymbol** pVal);
    HRESULT SetSymbolAt(int index, ISymbol* newVal);
    HRESULT FontAt(int index, ICFont** pVal);
    HRESULT SetFontAt(int index, ICFont* newVal);

    ComPtr<CGraphDS> store_;
    int16_t visible_ = VARIANT_TRUE;
    double opacity_ = 1.0;
    int32_t nextId_ = 0;
    Renderer renderer_{this};
};

// For the class table: a new empty DynamicLayer with one reference, or null.
IDispatch* CreateDynamicLayerObject();

}  // namespace korvel

#endif
