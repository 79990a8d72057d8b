// The Point and MyRectangle objects, made by the library's factory and used
// through the vtable, by name through IDispatch, and as shapes.
#include <korvel/korvel.h>

#include "geometry/IShape.h"
#include "geometry/objects/CMyRectangleObj.h"
#include "geometry/objects/CPointObj.h"
#include "geometry/objects/ObjectConversions.h"
#include "platform/comrt/ComPtr.h"

#include "geometry/support/ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace korvel;
using namespace korvel::testsupport;

namespace {

// Makes an object by class id and returns the requested interface. The checks are EXPECT because
// ASSERT can't be used in a function that returns a value, so a failure is recorded and the
// function goes on; some tests therefore assert the returned pointer themselves.
template <class T>
ComPtr<T> Create(const CLSID& clsid, const IID& iid) {
    IUnknown* object = nullptr;
    EXPECT_EQ(CreateUtil(&clsid, &object), 1);
    ComPtr<IUnknown> held = ComPtr<IUnknown>::Adopt(object);
    return held.query<T>(iid);
}

ComPtr<IPoint> NewPoint(double x, double y) {
    auto point = Create<IPoint>(CLSID_Point, IID_IPoint);
    point->put_X(x);
    point->put_Y(y);
    return point;
}

// DRect takes left, top, right, bottom, with y growing upwards: DRect(0, 10, 10, 0) is a 10 by 10
// square, and a top below the bottom is inside out.
ComPtr<IRectangle> NewRect(const DRect& r) {
    auto rect = Create<IRectangle>(CLSID_MyRectangle, IID_IRectangle);
    EXPECT_EQ(SetIRectangleFromRect(rect.get(), r), S_OK);
    return rect;
}

// Reads the edges back through the interface, so a test can compare the whole rectangle at once.
DRect RectOf(IRectangle* rect) {
    DRect r;
    EXPECT_EQ(GetRectFromIRectangle(rect, &r), S_OK);
    return r;
}

TEST(PointObject, StartsAtTheOriginAndStoresAnything) {
    auto point = Create<IPoint>(CLSID_Point, IID_IPoint);
    ASSERT_TRUE(point);
    // Starts away from the origin, so a getter that wrote nothing would be noticed.
    CPointFloat64 p{9, 9};
    EXPECT_EQ(GetPointFromIPoint(point.get(), &p), S_OK);
    EXPECT_EQ(p, (CPointFloat64{0, 0}));
    EXPECT_EQ(SetIPointFromPoint(point.get(), {-1e300, NAN}), S_OK);
    GetPointFromIPoint(point.get(), &p);
    EXPECT_EQ(p.x, -1e300);
    // NaN is unequal to itself, so a plain comparison could not show that it was stored.
    EXPECT_TRUE(std::isnan(p.y));
    EXPECT_EQ(point->get_X(nullptr), E_POINTER);
    EXPECT_EQ(point->get_Y(nullptr), E_POINTER);
}

// DistanceTo takes any dispatch object. A missing object, or one that is no shape, is not an
// error: the call returns S_OK with a distance of -1. Only a missing result pointer fails.
TEST(PointObject, DistanceToAnyShapeObject) {
    auto origin = NewPoint(0, 0);
    auto other = NewPoint(3, 4);
    auto square = NewRect(DRect(-1, 1, 1, -1));
    auto farSquare = NewRect(DRect(3, 8, 6, 4));  // nearest corner (3, 4)
    struct Case {
        const char* why;
        IDispatch* shape;
        double distance;
    } cases[] = {
        {"a point", other.get(), 5},
        {"inside a rectangle", square.get(), 0},
        {"outside a rectangle", farSquare.get(), 5},
        {"nothing", nullptr, -1},
    };
    for (const Case& c : cases) {
        // Differs from every expected distance, -1 included, so an unwritten result can't pass.
        double d = -99;
        EXPECT_EQ(origin->DistanceTo(c.shape, &d), S_OK) << c.why;
        EXPECT_DOUBLE_EQ(d, c.distance) << c.why;
    }
    // An object that is no shape: a dispatch interface without IShape.
    struct NotAShape final : IDispatch {
        // Refuses every interface, IShape included, and clears the out pointer as COM requires.
        HRESULT QueryInterface(REFIID, void** o) override {
            *o = nullptr;
            return E_NOINTERFACE;
        }
        // The object lives on the stack, so the counts are constants and nothing ever deletes it.
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
        HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
        HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
        HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
        HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
            return E_NOTIMPL;
        }
    } stranger;
    double d = 0;
    EXPECT_EQ(origin->DistanceTo(&stranger, &d), S_OK);
    EXPECT_EQ(d, -1);
    EXPECT_EQ(origin->DistanceTo(other.get(), nullptr), E_POINTER);
}

// Empty means inside out: left 1 and right 0 give a width of 0 - 1 = -1, and top 0 and bottom 1
// give the same height.
TEST(RectangleObject, StartsEmpty) {
    auto rect = Create<IRectangle>(CLSID_MyRectangle, IID_IRectangle);
    ASSERT_TRUE(rect);
    EXPECT_EQ(RectOf(rect.get()), DRect(1, 0, 0, 1));
    double w = 0;
    double h = 0;
    rect->get_Width(&w);
    rect->get_Height(&h);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    // Starts true so that the false below must come from the call. The point (0.5, 0.5) lies
    // between the swapped edges, so code that sorted them first would wrongly accept it.
    VARIANT_BOOL in = VARIANT_TRUE;
    EXPECT_EQ(rect->IsPointIn(NewPoint(0.5, 0.5).get(), &in), S_OK);
    EXPECT_EQ(in, VARIANT_FALSE);

    // An empty rectangle takes the point as its whole extent. Stretching the starting edges
    // instead would give DRect(1, 4, 3, 1).
    EXPECT_EQ(rect->Union(NewPoint(3, 4).get()), S_OK);
    EXPECT_EQ(RectOf(rect.get()), DRect(3, 4, 3, 4));
    rect->get_Width(&w);
    EXPECT_EQ(w, 0);
}

// Scale is not a plain multiplication of the size. In these rows a factor below 1 moves each edge
// inwards by factor times size, and 2 moves it outwards by that much: 10 * 2 = 20 on each side, so
// the width goes from 10 to 50. At 0.5 opposite edges meet, and at 0.75 they pass each other. A
// factor of 1 changes nothing.
TEST(RectangleObject, ScaleInflateDeflateOffset) {
    struct Case {
        const char* why;
        // Lambdas without captures convert to this plain function pointer.
        void (*apply)(IRectangle*);
        DRect expected;
    } cases[] = {
        {"Scale(2)", [](IRectangle* r) { r->Scale(2); }, DRect(-20, 30, 30, -20)},
        {"Scale(0.25)", [](IRectangle* r) { r->Scale(0.25); }, DRect(2.5, 7.5, 7.5, 2.5)},
        {"Scale(0.5) collapses to the centre", [](IRectangle* r) { r->Scale(0.5); }, DRect(5, 5, 5, 5)},
        {"Scale(1)", [](IRectangle* r) { r->Scale(1); }, DRect(0, 10, 10, 0)},
        {"Scale(0.75) turns it inside out", [](IRectangle* r) { r->Scale(0.75); }, DRect(7.5, 2.5, 2.5, 7.5)},
        {"Inflate(1, 2)", [](IRectangle* r) { r->Inflate(1, 2); }, DRect(-1, 12, 11, -2)},
        {"Deflate(1, 2)", [](IRectangle* r) { r->Deflate(1, 2); }, DRect(1, 8, 9, 2)},
        {"Offset(-3, 4)", [](IRectangle* r) { r->Offset(-3, 4); }, DRect(-3, 14, 7, 4)},
    };
    for (const Case& c : cases) {
        // A new rectangle for each row, so that one operation doesn't feed the next.
        auto rect = NewRect(DRect(0, 10, 10, 0));
        c.apply(rect.get());
        EXPECT_EQ(RectOf(rect.get()), c.expected) << c.why;
    }
}

TEST(RectangleObject, UnionAndIntersectsWithOtherRectangles) {
    auto a = NewRect(DRect(0, 10, 10, 0));
    VARIANT_BOOL meets = VARIANT_FALSE;
    // The temporary rectangle lives until the end of the full expression, so its raw pointer is
    // valid during the call.
    EXPECT_EQ(a->Intersects(NewRect(DRect(10, 20, 20, 10)).get(), &meets), S_OK);  // a shared corner
    EXPECT_EQ(meets, VARIANT_TRUE);
    EXPECT_EQ(a->Intersects(NewRect(DRect(10.5, 20, 20, 10.5)).get(), &meets), S_OK);
    EXPECT_EQ(meets, VARIANT_FALSE);

    a->UnionRectangle(NewRect(DRect()).get());  // an empty argument changes nothing
    EXPECT_EQ(RectOf(a.get()), DRect(0, 10, 10, 0));
    // Each edge moves only outwards: left goes to -5 and bottom to -1, while top and right stay at
    // 10.
    a->UnionRectangle(NewRect(DRect(-5, 2, 1, -1)).get());
    EXPECT_EQ(RectOf(a.get()), DRect(-5, 10, 10, -1));
    auto empty = NewRect(DRect());
    empty->UnionRectangle(a.get());  // an empty rectangle takes the argument
    EXPECT_EQ(RectOf(empty.get()), DRect(-5, 10, 10, -1));

    VARIANT_BOOL in = VARIANT_FALSE;
    EXPECT_EQ(a->IsPointIn(NewPoint(10, -1).get(), &in), S_OK);  // a corner is in
    EXPECT_EQ(in, VARIANT_TRUE);
}

// Null arguments and null result pointers give E_POINTER, and the rectangle must come through all
// these calls unchanged, which the last line checks.
TEST(RectangleObject, MissingArgumentsAndResults) {
    auto a = NewRect(DRect(0, 10, 10, 0));
    auto p = NewPoint(1, 1);
    VARIANT_BOOL b;
    EXPECT_EQ(a->IsPointIn(nullptr, &b), E_POINTER);
    EXPECT_EQ(a->IsPointIn(p.get(), nullptr), E_POINTER);
    EXPECT_EQ(a->Union(nullptr), E_POINTER);
    EXPECT_EQ(a->UnionRectangle(nullptr), E_POINTER);
    EXPECT_EQ(a->Intersects(nullptr, &b), E_POINTER);
    EXPECT_EQ(a->Intersects(a.get(), nullptr), E_POINTER);
    EXPECT_EQ(a->get_Center(nullptr), E_POINTER);
    // The six getters share one signature, so a list of member pointers covers them all.
    for (auto get : {&IRectangle::get_Top, &IRectangle::get_Left, &IRectangle::get_Bottom, &IRectangle::get_Right,
                     &IRectangle::get_Width, &IRectangle::get_Height})
        EXPECT_EQ((a.get()->*get)(nullptr), E_POINTER);
    EXPECT_EQ(RectOf(a.get()), DRect(0, 10, 10, 0));
}

// The centre is the mean of opposite edges: (-2 + 4) / 2 = 1 and (10 + 0) / 2 = 5.
TEST(RectangleObject, CenterIsANewPoint) {
    auto a = NewRect(DRect(-2, 10, 4, 0));
    ComPtr<IPoint> centre;
    ASSERT_EQ(a->get_Center(centre.put()), S_OK);
    CPointFloat64 c;
    GetPointFromIPoint(centre.get(), &c);
    EXPECT_EQ(c, (CPointFloat64{1, 5}));
    centre->put_X(100);  // a copy, not a view
    EXPECT_EQ(RectOf(a.get()), DRect(-2, 10, 4, 0));
}

// A shape view holds the geometry as it was when IShape was queried. Changing the object leaves
// the view's parts as they were until the next query, whereas setting the extent on a rectangle's
// view does write through to the rectangle.
TEST(ShapeView, ReflectsTheObjectAtQueryTime) {
    auto point = NewPoint(3, 4);
    ComPtr<IShape> shape = point.query<IShape>(IID_IShape);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->GetShapeType(), ShapeKind::Point);
    EXPECT_EQ(PartsOf(shape.get()), (Parts{{{3, 4}}}));
    point->put_X(30);  // the view keeps its point and extent together
    EXPECT_EQ(PartsOf(shape.get()), (Parts{{{3, 4}}}));
    DRect pointExtent;
    shape->GetExtent(&pointExtent);
    EXPECT_EQ(pointExtent, DRect(3, 4, 3, 4));
    shape = point.query<IShape>(IID_IShape);
    EXPECT_EQ(PartsOf(shape.get()), (Parts{{{30, 4}}}));

    auto rect = NewRect(DRect(0, 2, 3, -1));
    ComPtr<IShape> ring = rect.query<IShape>(IID_IShape);
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->GetShapeType(), ShapeKind::Polygon);
    // One closed ring: it starts at the top left, runs clockwise and repeats its first point at
    // the end.
    EXPECT_EQ(PartsOf(ring.get()), (Parts{{{0, 2}, {3, 2}, {3, -1}, {0, -1}, {0, 2}}}));
    DRect extent;
    ring->GetExtent(&extent);
    EXPECT_EQ(extent, DRect(0, 2, 3, -1));

    rect->put_Left(-10);  // later changes show at the next query
    EXPECT_EQ(PartsOf(ring.get())[0][0], (CPointFloat64{0, 2}));
    ring = rect.query<IShape>(IID_IShape);
    EXPECT_EQ(PartsOf(ring.get())[0][0], (CPointFloat64{-10, 2}));

    // Setting the view's extent moves the rectangle.
    ring->SetExtent(DRect(100, 200, 300, 50));
    EXPECT_EQ(RectOf(rect.get()), DRect(100, 200, 300, 50));
}

// The view has no separate lifetime: a reference to it counts on the object that gave it out, so
// holding the view keeps that object alive.
TEST(ShapeView, CountsOnTheObject) {
    // The concrete class is used here because the test needs RefCount.
    ComPtr<CPointObj> point(new CPointObj);
    // Later counts are compared with this one, so the test doesn't depend on the count a new
    // object starts with.
    const ULONG before = point->RefCount();
    IShape* shape = nullptr;
    ASSERT_EQ(point->QueryInterface(IID_IShape, reinterpret_cast<void**>(&shape)), S_OK);
    EXPECT_EQ(point->RefCount(), before + 1);
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(shape->QueryInterface(IID_IPoint, &none), E_ABORT);  // internal: no interfaces
    // The view is held by a raw pointer, so its reference has to be given back by hand.
    shape->Release();
    EXPECT_EQ(point->RefCount(), before);

    // A non-null start shows that a failed query really clears the pointer.
    void* noInterface = reinterpret_cast<void*>(1);
    EXPECT_EQ(point->QueryInterface(IID_ISupportErrorInfo, &noInterface), E_NOINTERFACE);
    EXPECT_EQ(noInterface, nullptr);
}

// Calls by name, as a script host does.
class ByName {
public:
    // Keeps the bare pointer without adding a reference, so the caller must hold the object for as
    // long as this helper is used.
    explicit ByName(IDispatch* object) : object_(object) {}

    DISPID Id(const char16_t* name) {
        // GetIDsOfNames takes writable strings, hence the local copy of the name.
        std::u16string text(name);
        LPOLESTR names[] = {text.data()};
        DISPID id = DISPID_UNKNOWN;
        EXPECT_EQ(object_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK) << ToAscii(name);
        return id;
    }
    // Arguments in their natural order.
    HRESULT Call(const char16_t* name, WORD flags, std::vector<VARIANT> args, VARIANT* result) {
        // DISPPARAMS lists arguments last to first.
        std::reverse(args.begin(), args.end());
        // A property put must pass its new value as a named argument with this id; gets and method
        // calls pass no named arguments.
        DISPID put = DISPID_PROPERTYPUT;
        DISPPARAMS params{args.data(), flags == DISPATCH_PROPERTYPUT ? &put : nullptr, UINT(args.size()),
                          flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
        // Prepares the result here, so callers can pass an uninitialised VARIANT. The caller owns
        // what comes back and must clear it if it holds an object.
        if (result) VariantInit(result);
        return object_->Invoke(Id(name), IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, nullptr, nullptr);
    }
    double GetDouble(const char16_t* name) {
        VARIANT v;
        EXPECT_EQ(Call(name, DISPATCH_PROPERTYGET, {}, &v), S_OK) << ToAscii(name);
        // The type is checked first because dblVal means something only for VT_R8.
        EXPECT_EQ(v.vt, VT_R8);
        return v.dblVal;
    }

private:
    // Narrows unit by unit, which is enough for the ASCII member names in failure messages.
    static std::string ToAscii(const char16_t* s) { return std::string(s, s + std::char_traits<char16_t>::length(s)); }
    IDispatch* object_;
};

VARIANT Double(double d) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = d;
    return v;
}

// Lends the pointer without AddRef. Such a VARIANT must not be passed to VariantClear, which would
// release a reference it never took; Call leaves its arguments uncleared.
VARIANT Object(IDispatch* d) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = d;
    return v;
}

// Repeats the vtable behaviour through names alone. The 10 by 10 square scaled by 2 runs from -20
// to 30 on both axes, so its width is 50 and its centre is (5, 5).
TEST(LateBinding, PointAndRectangleByName) {
    auto rect = Create<IDispatch>(CLSID_MyRectangle, IID_IDispatch);
    ByName r(rect.get());
    EXPECT_EQ(r.Call(u"Left", DISPATCH_PROPERTYPUT, {Double(0)}, nullptr), S_OK);
    EXPECT_EQ(r.Call(u"top", DISPATCH_PROPERTYPUT, {Double(10)}, nullptr), S_OK);  // names ignore case
    EXPECT_EQ(r.Call(u"Right", DISPATCH_PROPERTYPUT, {Double(10)}, nullptr), S_OK);
    EXPECT_EQ(r.Call(u"BOTTOM", DISPATCH_PROPERTYPUT, {Double(0)}, nullptr), S_OK);
    EXPECT_EQ(r.Call(u"Scale", DISPATCH_METHOD, {Double(2)}, nullptr), S_OK);
    EXPECT_EQ(r.GetDouble(u"Left"), -20);
    EXPECT_EQ(r.GetDouble(u"Width"), 50);

    VARIANT centre;
    // Asserted, because the lines below use the returned pointer.
    ASSERT_EQ(r.Call(u"Center", DISPATCH_PROPERTYGET, {}, &centre), S_OK);
    ASSERT_EQ(centre.vt, VT_DISPATCH);
    ByName p(centre.pdispVal);
    EXPECT_EQ(p.GetDouble(u"X"), 5);
    // Moves the returned point below the bottom edge at -20, so IsPointIn has to answer false.
    EXPECT_EQ(p.Call(u"Y", DISPATCH_PROPERTYPUT, {Double(-100)}, nullptr), S_OK);

    VARIANT inside;
    ASSERT_EQ(r.Call(u"IsPointIn", DISPATCH_METHOD, {Object(centre.pdispVal)}, &inside), S_OK);
    EXPECT_EQ(inside.vt, VT_BOOL);
    EXPECT_EQ(inside.boolVal, VARIANT_FALSE);

    auto origin = Create<IDispatch>(CLSID_Point, IID_IDispatch);
    VARIANT distance;
    ASSERT_EQ(ByName(origin.get()).Call(u"DistanceTo", DISPATCH_METHOD, {Object(rect.get())}, &distance), S_OK);
    EXPECT_EQ(distance.vt, VT_R8);
    EXPECT_EQ(distance.dblVal, 0);  // the origin lies inside the scaled rectangle
    // Releases the centre point, and comes last because both p and the IsPointIn argument borrow
    // its pointer.
    VariantClear(&centre);
}

}  // namespace
