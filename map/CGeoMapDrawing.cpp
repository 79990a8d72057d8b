// The Map's drawing members: items queued for the next render, in map units
// or pixels as DrawingUnits says when they are queued.
#include "map/CGeoMap.h"

#include "drawing/IDrawer.h"
#include "drawing/text/ITrueFontOut.h"
#include "geometry/IShape.h"
#include "geometry/shape/CGenericShape.h"
#include "resources/StringTable.h"
#include "typelib/ErrorReport.h"

#include <cmath>
#include <initializer_list>
#include <new>
#include <utility>

namespace korvel {

namespace {

// Shape kinds of the items the Map makes; ellipses and boxes draw as such
// (the vector layer's screen conversion knows them).
constexpr int kPointKind = 0;
constexpr int kLineKind = 1;
constexpr int kPolygonKind = 2;
constexpr int kMultipointKind = 3;
constexpr int kEllipseKind = 8;
constexpr int kBoxKind = 9;

// NaN and the infinities fail the test, and one such value fails the whole list. The Draw methods
// that take coordinates as doubles call this before they make a shape, so a bad coordinate gives
// E_INVALIDARG and nothing is queued.
bool AllFinite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// A one-part shape of the points given.
ComPtr<IShape> MakeShape(int kind, std::initializer_list<CPointFloat64> points) {
    ComPtr<CGenericShape> shape(new CGenericShape(kind));
    shape->Reserve(points.size(), 1);
    // AddPoint takes no part number, so the one part is opened before the points go in.
    shape->AddPart();
    for (const CPointFloat64& p : points) shape->AddPoint(p);
    return ComPtr<IShape>(shape.get());
}

// The symbol's drawer for a shape kind (one reference), or null.
ComPtr<IDrawer> DrawerOf(ISymbol* symbol, int kind) {
    IUnknown* drawer = nullptr;
    if (FAILED(symbol->GetDrawer(&drawer, kind)) || !drawer) return nullptr;
    // The cast checks nothing: it relies on GetDrawer handing the object out as its IDrawer. Adopt
    // takes over the reference received instead of adding another.
    return ComPtr<IDrawer>::Adopt(static_cast<IDrawer*>(drawer));
}

// The font's text object (one reference), or null.
ComPtr<ITrueFontOut> TrueFontOf(ICFont* font) {
    IUnknown* trueFont = nullptr;
    if (FAILED(font->GetTrueFont(&trueFont)) || !trueFont) return nullptr;
    return ComPtr<ITrueFontOut>::Adopt(static_cast<ITrueFontOut*>(trueFont));
}

// The host's shape object as a shape (one reference), or null.
ComPtr<IShape> ShapeOf(IDispatch* object) {
    IShape* shape = nullptr;
    if (FAILED(object->QueryInterface(IID_IShape, reinterpret_cast<void**>(&shape)))) return nullptr;
    return ComPtr<IShape>::Adopt(shape);
}

// A null BSTR has length 0 and gives an empty string. Taking the length from the BSTR keeps any
// null characters inside the text.
std::u16string TextOf(BSTR text) { return std::u16string(text ? text : u"", SysStringLen(text)); }

}  // namespace

// The drawer is chosen by drawerKind, which may differ from the shape's own kind: boxes and
// ellipses come here with the polygon kind. The item holds the drawer and not the symbol. A symbol
// without a drawer for that kind queues nothing and still gives S_OK.
HRESULT CGeoMap::QueueShape(int drawerKind, ComPtr<IShape> shape, ISymbol* symbol) {
    ComPtr<IDrawer> drawer = DrawerOf(symbol, drawerKind);
    if (!drawer) return S_OK;
    CGeomertyObject item;
    item.kind = kGeometryItemShape;
    item.units = m_drawingUnits;
    item.shape = std::move(shape);
    item.drawer = std::move(drawer);
    m_queue.Add(std::move(item));
    return S_OK;
}

HRESULT CGeoMap::DrawPoint(double X, double Y, ISymbol* symbol) {
    if (!symbol) return E_POINTER;
    if (!AllFinite({X, Y})) return E_INVALIDARG;
    return Guarded([&]() -> HRESULT {
        try {
            return QueueShape(kPointKind, MakeShape(kPointKind, {{X, Y}}), symbol);
        } catch (const std::bad_alloc&) {
            // Running out of memory drops this one item and the host still gets S_OK; any other
            // exception passes on to Guarded. The other Draw methods that make items do the same.
            return S_OK;
        }
    });
}

HRESULT CGeoMap::DrawLine(double x1, double y1, double x2, double y2, ISymbol* symbol) {
    if (!symbol) return E_POINTER;
    if (!AllFinite({x1, y1, x2, y2})) return E_INVALIDARG;
    return Guarded([&]() -> HRESULT {
        try {
            return QueueShape(kLineKind, MakeShape(kLineKind, {{x1, y1}, {x2, y2}}), symbol);
        } catch (const std::bad_alloc&) {
            return S_OK;
        }
    });
}

HRESULT CGeoMap::DrawRectangle(double Left, double Top, double Right, double Bottom, ISymbol* symbol) {
    if (!symbol) return E_POINTER;
    if (!AllFinite({Left, Top, Right, Bottom})) return E_INVALIDARG;
    return Guarded([&]() -> HRESULT {
        try {
            // The polygon drawer gets a shape of the box kind, whose ring is closed by repeating
            // the first corner. Left 0, Top 0, Right 10, Bottom 5 gives (0,0), (10,0), (10,5),
            // (0,5), (0,0).
            return QueueShape(kPolygonKind,
                              MakeShape(kBoxKind, {{Left, Top}, {Right, Top}, {Right, Bottom}, {Left, Bottom}, {Left, Top}}),
                              symbol);
        } catch (const std::bad_alloc&) {
            return S_OK;
        }
    });
}

HRESULT CGeoMap::DrawEllipse(double Left, double Top, double Right, double Bottom, ISymbol* symbol) {
    if (!symbol) return E_POINTER;
    if (!AllFinite({Left, Top, Right, Bottom})) return E_INVALIDARG;
    return Guarded([&]() -> HRESULT {
        try {
            // An ellipse is stored as just two opposite corners of its bounding box, in the order
            // given, and is paired with the polygon drawer.
            return QueueShape(kPolygonKind, MakeShape(kEllipseKind, {{Left, Top}, {Right, Bottom}}), symbol);
        } catch (const std::bad_alloc&) {
            return S_OK;
        }
    });
}

HRESULT CGeoMap::DrawShape(IDispatch* shape, ISymbol* symbol) {
    if (!shape || !symbol) return E_POINTER;
    return Guarded([&]() -> HRESULT {
        ComPtr<IShape> own = ShapeOf(shape);
        // An object that is no shape is an error here, while DrawLabelEx passes over it with S_OK.
        if (!own) {
            ReportError(CLSID_Map, kMsgShapeRequired);
            return E_INVALIDARG;
        }
        // The kind is read before own is moved into QueueShape, because own is empty afterwards.
        int kind = own->GetShapeType();
        // Multipoints use the point drawer; only the drawer's kind changes, and the shape keeps
        // its own.
        if (kind == kMultipointKind) kind = kPointKind;
        try {
            // The host's object itself: changes made before the render show.
            return QueueShape(kind, std::move(own), symbol);
        } catch (const std::bad_alloc&) {
            return S_OK;
        }
    });
}

HRESULT CGeoMap::DrawString(double X, double Y, BSTR strText, ICFont* font) {
    if (!font) return E_POINTER;
    if (!AllFinite({X, Y})) return E_INVALIDARG;
    return Guarded([&]() -> HRESULT {
        // Null and empty text both end here with S_OK, but a null font has already been refused
        // with E_POINTER.
        if (SysStringLen(strText) == 0) return S_OK;
        try {
            ComPtr<ITrueFontOut> trueFont = TrueFontOf(font);
            if (!trueFont) return S_OK;
            CGeomertyObject item;
            item.kind = kGeometryItemText;
            item.units = m_drawingUnits;
            // The text's position travels as a one-point shape, so text items carry their place in
            // the same field as shape items.
            item.shape = MakeShape(kPointKind, {{X, Y}});
            item.text = TextOf(strText);
            item.font = std::move(trueFont);
            m_queue.Add(std::move(item));
        } catch (const std::bad_alloc&) {
        }
        return S_OK;
    });
}

HRESULT CGeoMap::DrawLabel(BSTR Text, IDispatch* Shape, ICFont* font) { return DrawLabelEx(Text, Shape, font, 3); }

HRESULT CGeoMap::DrawLabelEx(BSTR Text, IDispatch* Shape, ICFont* font, int32_t symbolSize) {
    if (!Shape || !font) return E_POINTER;
    return Guarded([&]() -> HRESULT {
        ComPtr<IShape> shape = ShapeOf(Shape);
        if (!shape || SysStringLen(Text) == 0) return S_OK;
        try {
            ComPtr<ITrueFontOut> trueFont = TrueFontOf(font);
            if (!trueFont) return S_OK;
            CGeomertyObject item;
            item.kind = kGeometryItemLabel;
            item.units = m_drawingUnits;
            // As in DrawShape, this is the host's own object and not a copy, so it must stay fit
            // to draw until the render.
            item.shape = std::move(shape);
            item.text = TextOf(Text);
            item.font = std::move(trueFont);
            item.symbolSize = symbolSize;
            m_queue.Add(std::move(item));
        } catch (const std::bad_alloc&) {
        }
        return S_OK;
    });
}

// Expects a non-null object and a call from inside Guarded, as DrawLegend and DrawMap do. An
// object without IGeometryObject is passed over with S_OK.
HRESULT CGeoMap::QueueObject(IUnknown* object, int32_t X, int32_t Y) {
    IGeometryObject* drawing = nullptr;
    if (FAILED(object->QueryInterface(IID_IGeometryObject, reinterpret_cast<void**>(&drawing))) || !drawing)
        return S_OK;
    // Adopted before anything can throw, so the reference from QueryInterface is released on every
    // way out.
    ComPtr<IGeometryObject> held = ComPtr<IGeometryObject>::Adopt(drawing);
    try {
        CGeomertyObject item;
        item.kind = kGeometryItemObject;
        // A fixed value instead of m_drawingUnits, so the DrawingUnits setting has no effect on
        // where legends and maps are placed.
        item.units = 1;
        // The casts are needed because brace initialization does not allow an int32_t variable to
        // narrow to double.
        item.shape = MakeShape(kPointKind, {{static_cast<double>(X), static_cast<double>(Y)}});
        item.object = std::move(held);
        m_queue.Add(std::move(item));
    } catch (const std::bad_alloc&) {
    }
    return S_OK;
}

HRESULT CGeoMap::DrawLegend(ILegend* legend, int32_t X, int32_t Y) {
    if (!legend) return E_POINTER;
    return Guarded([&] { return QueueObject(legend, X, Y); });
}

HRESULT CGeoMap::DrawMap(ICMap* map, int32_t X, int32_t Y) {
    if (!map) return E_POINTER;
    return Guarded([&]() -> HRESULT {
        // The Map in its own picture would only draw itself again.
        IUnknown* identity = nullptr;
        // COM promises one stable pointer per object only for IID_IUnknown, so both sides are
        // compared through that interface and not as ICMap pointers.
        if (FAILED(map->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))) || !identity) return S_OK;
        const ComPtr<IUnknown> other = ComPtr<IUnknown>::Adopt(identity);
        // The cast goes through ICMap to pick one IUnknown base; it must be the one this class's
        // QueryInterface returns for IID_IUnknown, or the Map would not recognize itself.
        if (other.get() == static_cast<IUnknown*>(static_cast<ICMap*>(this))) return S_OK;
        return QueueObject(map, X, Y);
    });
}

}  // namespace korvel
