/*
 * Keeps shapes a host adds at run time in an item store and hands them to a map as a layer, with
 * per-item styles. AddShape builds an item, numbers it from nextId_ and puts it in store_. The
 * index and ID members then share one set of ...At helpers: readers look at the stored item
 * directly, while setters pass through EditItem, which writes a changed copy back. A map reaches
 * the same store and the renderer through QueryPrivateInterface. While drawing, the renderer looks
 * up the item at the record's position and replaces the layer's font and drawer where the item has
 * its own.
 */
#include "map/CDynamicLayer.h"

#include "datasources/IRecset.h"
#include "datasources/export/ExportShapefile.h"
#include "datasources/memory/LayerDataSource.h"
#include "drawing/IDrawer.h"
#include "drawing/text/ITrueFontOut.h"
#include "geometry/objects/CCShape.h"
#include "geometry/objects/CMyRectangleObj.h"
#include "geometry/objects/ShapeEditWatch.h"
#include "map/CHostShapeView.h"
#include "map/SelfReference.h"
#include "resources/StringTable.h"
#include "typelib/ErrorReport.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace korvel {

namespace {

// Layer types the store takes: point, line, polygon and 3 as given.
constexpr int kHighestLayerType = 3;

// COM passes an omitted optional argument as a VT_ERROR variant holding DISP_E_PARAMNOTFOUND,
// which is different from an empty value.
bool IsMissing(const VARIANT& value) { return value.vt == VT_ERROR && value.scode == DISP_E_PARAMNOTFOUND; }

// The temporary ComPtr takes a reference of its own and detach passes it to the caller, so the
// item keeps its reference. An item without the object gives null and still S_OK.
template <class T>
HRESULT HandOut(const ComPtr<T>& object, T** out) {
    if (!out) return E_POINTER;
    *out = ComPtr<T>(object).detach();
    return S_OK;
}

}  // namespace

CDynamicLayer::CDynamicLayer() : store_(new CGraphDS()) {}

// The change is made on a local copy, and only SetItem puts it in the store, so the store learns
// of each edit. An ID that was not found arrives here as index -1 and ends as E_INVALIDARG.
template <class Change>
HRESULT CDynamicLayer::EditItem(int index, Change&& change) {
    return Guarded([&]() -> HRESULT {
        SGraphItem item;
        if (!store_->GetItem(index, &item)) return E_INVALIDARG;
        change(item);
        return store_->SetItem(index, item) ? S_OK : E_OUTOFMEMORY;
    });
}

namespace {

// An item tagged with its own layer would keep the layer alive for ever.
bool RefusedSelfTag(const VARIANT& tag, IDynamicLayer* self) {
    // The item holds its tag, the store holds the item and this object holds the store, so a tag
    // referring back here would close a ring of references that no Release could break. When this
    // returns true the error text has already been reported, and the caller only has to return its
    // failure code.
    if (!VariantRefersTo(tag, self)) return false;
    ReportError(CLSID_DynamicLayer, kTextSelfReference);
    return true;
}

// An item with a NaN or infinite coordinate has no place on the map: its
// bounds would make the layer's extent, and the Map's full extent with it,
// unusable. An object that is no shape passes (it is refused elsewhere).
bool HasOnlyFiniteCoordinates(IUnknown* object) {
    ComPtr<IShape> shape;
    if (FAILED(object->QueryInterface(IID_IShape, reinterpret_cast<void**>(shape.put()))) || !shape) return true;
    int count = 0;
    if (!shape->GetPointCount(&count)) return true;
    CPointFloat64 buffer[256];
    for (int first = 0; first < count;) {
        int copied = 0;
        // Points are read in blocks of at most 256, so the buffer stays on the stack whatever the
        // size of the shape: 600 points take reads of 256, 256 and 88.
        const int wanted = std::min(count - first, static_cast<int>(std::size(buffer)));
        // A read that yields nothing must end the loop, since `first` would otherwise stop moving.
        if (!shape->GetPoints(first, buffer, wanted, &copied) || copied <= 0) break;
        for (int i = 0; i < copied; ++i)
            if (!std::isfinite(buffer[i].x) || !std::isfinite(buffer[i].y)) return false;
        // Advances by what was delivered, not by what was asked for, so a short read skips no
        // points.
        first += copied;
    }
    return true;
}

}  // namespace

HRESULT CDynamicLayer::AddShape(IDispatch* Shape, BSTR Label, VARIANT Tag, int32_t* ID) {
    // Set before the checks, so a refused shape leaves -1 in the caller's variable. IDs given out
    // are never negative, so -1 cannot be mistaken for one.
    if (ID) *ID = -1;
    if (!Shape) return E_INVALIDARG;
    if (!ID) return E_POINTER;
    if (RefusedSelfTag(Tag, this)) return E_INVALIDARG;
    return Guarded([&]() -> HRESULT {
        SGraphItem item;
        // An object that already is an ICShape is stored itself. Another one must at least answer
        // IShape; the probe only tests that, and the item gets a Shape wrapped around a live view
        // of the object.
        if (FAILED(Shape->QueryInterface(IID_ICShape, reinterpret_cast<void**>(item.shape.put()))) || !item.shape) {
            item.shape = nullptr;
            ComPtr<IShape> probe;
            if (FAILED(Shape->QueryInterface(IID_IShape, reinterpret_cast<void**>(probe.put()))) || !probe)
                return E_INVALIDARG;
            // The object is asked for its geometry at every read, so the
            // item follows it when the host moves it.
            ComPtr<IShape> live(new CHostShapeView(Shape));
            // Adopt takes over the reference WrapShapeObject returns; a plain ComPtr construction
            // would add a second one and leak the wrapper.
            item.shape = ComPtr<ICShape>::Adopt(WrapShapeObject(live.get()));
            if (!item.shape) return E_OUTOFMEMORY;
        }
        // Comes before the watches, so a shape refused for its coordinates is not left watched.
        if (!HasOnlyFiniteCoordinates(Shape)) return E_INVALIDARG;
        // The store indexes the item's bounds: edits the host makes to the
        // object from now on must reach it.
        WatchShapeObject(Shape);
        // For a wrapped object item.shape is a different object from the host's, and edits can be
        // made through either, so both are watched.
        WatchShapeObject(item.shape.get());
        item.id = nextId_;
        // SysStringLen gives 0 for a null BSTR, so a null label becomes empty text. Passing the
        // length also keeps characters after an embedded null.
        item.label.assign(Label ? Label : u"", SysStringLen(Label));
        if (!IsMissing(Tag)) item.tag = Variant::CopyIndirect(Tag);
        // The ID is handed out and nextId_ moved only after the store has taken the item, so a
        // failed add uses up no number.
        if (!store_->AddItem(item)) return E_OUTOFMEMORY;
        *ID = nextId_;
        // After 2147483647 numbering goes on at 0, because adding 1 would overflow a signed
        // integer. From then on an ID may occur twice, and the ID members act on the first match.
        nextId_ = nextId_ == std::numeric_limits<int32_t>::max() ? 0 : nextId_ + 1;
        return S_OK;
    });
}

HRESULT CDynamicLayer::get_Count(int32_t* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = store_->GetItemCount();
    return S_OK;
}

HRESULT CDynamicLayer::Clear() {
    store_->Clear();
    // An ID the host kept from before Clear can now name a new item. Remove and RemoveByID leave
    // the counter alone: after adding IDs 0, 1 and 2 and removing 2, the next shape gets 3.
    nextId_ = 0;
    return S_OK;
}

HRESULT CDynamicLayer::get_LayerType(eLayerType* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = static_cast<eLayerType>(store_->GetShapeKind());
    return S_OK;
}

HRESULT CDynamicLayer::put_LayerType(eLayerType newVal) {
    const int type = static_cast<int>(newVal);
    if (type >= 0 && type <= kHighestLayerType) store_->SetShapeKind(type);
    return S_OK;
}

// Shared end of Export and ExportEx, which have already checked Result and set the field widths in
// the store. An empty store or a failed export still returns S_OK; only Result tells the caller
// that nothing was written.
HRESULT CDynamicLayer::WriteShapefile(BSTR Filename, VARIANT_BOOL* Result) {
    *Result = VARIANT_FALSE;
    return Guarded([&] {
        ComPtr<IRecset> records;
        if (store_->GetItemCount() > 0 && store_->GetAllRecords(records.put()) && records) {
            const std::u16string path(Filename ? Filename : u"", SysStringLen(Filename));
            // The writer builds the set under temporary names and moves it
            // into place only when every record was written.
            // Text the ANSI page cannot hold is written in UTF-8.
            const int codePage = CodePageHoldingText(records.get(), 0);
            if (ExportShapefile(records.get(), path, codePage)) *Result = VARIANT_TRUE;
        }
        return S_OK;
    });
}

HRESULT CDynamicLayer::Export(BSTR Filename, VARIANT_BOOL* Result) {
    if (!Result) return E_POINTER;
    // The widths stay in the store between calls, so this also undoes those of an earlier
    // ExportEx.
    store_->SetFieldWidths(0, 0);
    return WriteShapefile(Filename, Result);
}

HRESULT CDynamicLayer::ExportEx(BSTR Filename, int32_t labelFieldWidth, int32_t tagFieldWidth, VARIANT_BOOL* Result) {
    if (!Result) return E_POINTER;
    // Each width is judged by itself: 50 and 300 after a plain Export give a LABEL of 50 and leave
    // TAG at 254.
    store_->SetFieldWidths(labelFieldWidth, tagFieldWidth);
    return WriteShapefile(Filename, Result);
}

HRESULT CDynamicLayer::ShapeAt(int index, ICShape** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    // ItemAt lends a pointer to the stored item and gives null for a position outside the store,
    // including the -1 of an unknown ID.
    const SGraphItem* item = store_->ItemAt(index);
    if (!item) return E_INVALIDARG;
    return HandOut(item->shape, pVal);
}

HRESULT CDynamicLayer::SetShapeAt(int index, ICShape* newVal) {
    if (!newVal) return E_INVALIDARG;
    // EditItem checks the index too, but only after WatchShapeObject has run; testing here keeps a
    // shape that will not be stored from being watched.
    if (!store_->ItemAt(index)) return E_INVALIDARG;
    if (!HasOnlyFiniteCoordinates(newVal)) return E_INVALIDARG;
    WatchShapeObject(newVal);
    return EditItem(index, [&](SGraphItem& item) { item.shape = ComPtr<ICShape>(newVal); });
}

HRESULT CDynamicLayer::LabelAt(int index, BSTR* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    const SGraphItem* item = store_->ItemAt(index);
    if (!item) return E_INVALIDARG;
    *pVal = SysAllocStringLen(item->label.data(), static_cast<UINT>(item->label.size()));
    return *pVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT CDynamicLayer::SetLabelAt(int index, BSTR newVal) {
    // Stricter than AddShape, which takes a null label as empty text.
    if (!newVal) return E_INVALIDARG;
    return EditItem(index, [&](SGraphItem& item) { item.label.assign(newVal, SysStringLen(newVal)); });
}

HRESULT CDynamicLayer::TagAt(int index, VARIANT* pVal) {
    if (!pVal) return E_POINTER;
    const SGraphItem* item = store_->ItemAt(index);
    if (!item) return E_INVALIDARG;
    // The caller's variant counts as uninitialised output, so it is initialised and not cleared; a
    // value it held would not be freed. With a bad index it is left untouched.
    VariantInit(pVal);
    return SUCCEEDED(item->tag.CopyTo(pVal)) ? S_OK : E_OUTOFMEMORY;
}

HRESULT CDynamicLayer::SetTagAt(int index, const VARIANT& newVal) {
    if (RefusedSelfTag(newVal, this)) return E_INVALIDARG;
    return EditItem(index, [&](SGraphItem& item) { item.tag = Variant::CopyIndirect(newVal); });
}

HRESULT CDynamicLayer::SymbolAt(int index, ISymbol** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    const SGraphItem* item = store_->ItemAt(index);
    if (!item) return E_INVALIDARG;
    return HandOut(item->symbol, pVal);
}

HRESULT CDynamicLayer::SetSymbolAt(int index, ISymbol* newVal) {
    return EditItem(index, [&](SGraphItem& item) { item.symbol = ComPtr<ISymbol>(newVal); });
}

HRESULT CDynamicLayer::FontAt(int index, ICFont** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    const SGraphItem* item = store_->ItemAt(index);
    if (!item) return E_INVALIDARG;
    return HandOut(item->font, pVal);
}

HRESULT CDynamicLayer::SetFontAt(int index, ICFont* newVal) {
    return EditItem(index, [&](SGraphItem& item) { item.font = ComPtr<ICFont>(newVal); });
}

HRESULT CDynamicLayer::get_Shape(int32_t Index, ICShape** pVal) { return ShapeAt(Index, pVal); }
HRESULT CDynamicLayer::putref_Shape(int32_t Index, ICShape* newVal) { return SetShapeAt(Index, newVal); }
HRESULT CDynamicLayer::get_Label(int32_t Index, BSTR* pVal) { return LabelAt(Index, pVal); }
HRESULT CDynamicLayer::put_Label(int32_t Index, BSTR newVal) { return SetLabelAt(Index, newVal); }
HRESULT CDynamicLayer::get_Tag(int32_t Index, VARIANT* pVal) { return TagAt(Index, pVal); }
HRESULT CDynamicLayer::put_Tag(int32_t Index, VARIANT newVal) { return SetTagAt(Index, newVal); }
HRESULT CDynamicLayer::get_Symbol(int32_t Index, ISymbol** pVal) { return SymbolAt(Index, pVal); }
HRESULT CDynamicLayer::putref_Symbol(int32_t Index, ISymbol* newVal) { return SetSymbolAt(Index, newVal); }
HRESULT CDynamicLayer::get_Font(int32_t Index, ICFont** pVal) { return FontAt(Index, pVal); }
HRESULT CDynamicLayer::putref_Font(int32_t Index, ICFont* newVal) { return SetFontAt(Index, newVal); }

// The ID is turned into a position at each call because removals shift positions: with IDs 0, 1
// and 2, Remove(0) moves ID 2 from index 2 to index 1.
HRESULT CDynamicLayer::get_ShapeID(int32_t ID, ICShape** pVal) { return ShapeAt(IndexOfId(ID), pVal); }
HRESULT CDynamicLayer::putref_ShapeID(int32_t ID, ICShape* newVal) { return SetShapeAt(IndexOfId(ID), newVal); }
HRESULT CDynamicLayer::get_LabelID(int32_t ID, BSTR* pVal) { return LabelAt(IndexOfId(ID), pVal); }
HRESULT CDynamicLayer::put_LabelID(int32_t ID, BSTR newVal) { return SetLabelAt(IndexOfId(ID), newVal); }
HRESULT CDynamicLayer::get_TagID(int32_t ID, VARIANT* pVal) { return TagAt(IndexOfId(ID), pVal); }
HRESULT CDynamicLayer::put_TagID(int32_t ID, VARIANT newVal) { return SetTagAt(IndexOfId(ID), newVal); }
HRESULT CDynamicLayer::get_SymbolID(int32_t ID, ISymbol** pVal) { return SymbolAt(IndexOfId(ID), pVal); }
HRESULT CDynamicLayer::putref_SymbolID(int32_t ID, ISymbol* newVal) { return SetSymbolAt(IndexOfId(ID), newVal); }
HRESULT CDynamicLayer::get_FontID(int32_t ID, ICFont** pVal) { return FontAt(IndexOfId(ID), pVal); }
HRESULT CDynamicLayer::putref_FontID(int32_t ID, ICFont* newVal) { return SetFontAt(IndexOfId(ID), newVal); }

HRESULT CDynamicLayer::Remove(int32_t Index) {
    store_->RemoveItem(Index);
    return S_OK;
}

HRESULT CDynamicLayer::RemoveByID(int32_t ID) {
    store_->RemoveItemByKey(ID);
    return S_OK;
}

HRESULT CDynamicLayer::GetID(int32_t Index, int32_t* ID) {
    if (!ID) return E_POINTER;
    const SGraphItem* item = store_->ItemAt(Index);
    if (!item) return E_INVALIDARG;
    *ID = item->id;
    return S_OK;
}

HRESULT CDynamicLayer::get_Opacity(double* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = opacity_;
    return S_OK;
}

HRESULT CDynamicLayer::put_Opacity(double newVal) {
    opacity_ = newVal;
    return S_OK;
}

HRESULT CDynamicLayer::get_Visible(VARIANT_BOOL* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = visible_;
    return S_OK;
}

HRESULT CDynamicLayer::put_Visible(VARIANT_BOOL newVal) {
    visible_ = newVal;
    return S_OK;
}

HRESULT CDynamicLayer::get_Extent(IRectangle** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    return Guarded([&]() -> HRESULT {
        DRect extent;
        store_->GetExtent(&extent);
        *pVal = NewRectangleObject(extent);
        return *pVal ? S_OK : E_OUTOFMEMORY;
    });
}

// Each pointer is cast to its exact interface before it goes into the void pointer, and carries a
// reference for the caller. The store is counted by itself, so a layer may outlive this object
// with it; the renderer forwards its count here, so holding it keeps the whole DynamicLayer alive.
bool CDynamicLayer::QueryPrivateInterface(REFIID riid, void** object) {
    if (riid == IID_LayerDataSource) {
        store_->AddRef();
        *object = static_cast<IGeoDS*>(store_.get());
        return true;
    }
    if (riid == IID_IRenderer) {
        renderer_.AddRef();
        *object = static_cast<IRenderer*>(&renderer_);
        return true;
    }
    return false;
}

// The style arrives with the layer's own font and drawer. Where no item can be found, or the item
// has no font or symbol, those stay in place and the answer is still S_OK.
HRESULT CDynamicLayer::Renderer::GetFeatureStyle(IShapeAttr* attributes, int shapeType, double, SFeatureStyle* style) {
    if (!style) return E_POINTER;
    if (!attributes) return S_OK;
    return Guarded([&] {
        // The store's records are its positions.
        VARIANT id;
        VariantInit(&id);
        if (!attributes->GetFeatureID(&id) || id.vt != VT_I4) {
            // An id of another type may own memory, such as a string; the VT_I4 used below owns
            // none and needs no clearing.
            VariantClear(&id);
            return S_OK;
        }
        // The value is a position, not the ID AddShape gave out; the two differ once an earlier
        // item has been removed.
        const SGraphItem* item = owner_->store_->ItemAt(id.lVal);
        if (!item) return S_OK;
        if (item->font) {
            IUnknown* trueFont = nullptr;
            if (SUCCEEDED(item->font->GetTrueFont(&trueFont)) && trueFont) {
                // The style owns one reference to its font. The old one is released only once the
                // replacement is in hand, and the reference from GetTrueFont passes to the style
                // without another AddRef.
                if (style->labelFont) style->labelFont->Release();
                style->labelFont = static_cast<ITrueFontOut*>(trueFont);
            }
        }
        if (item->symbol) {
            IUnknown* drawer = nullptr;
            // The symbol is asked for a drawer that fits the shape type being drawn; ownership
            // then moves to the style as for the font.
            if (SUCCEEDED(item->symbol->GetDrawer(&drawer, shapeType)) && drawer) {
                if (style->drawer) style->drawer->Release();
                style->drawer = static_cast<IDrawer*>(drawer);
            }
        }
        return S_OK;
    });
}

IDispatch* CreateDynamicLayerObject() { return NewObject<CDynamicLayer>(); }

}  // namespace korvel
