// Items a host queues on a Map with the Draw* members: each member in map
// units and in pixels, on both surfaces, found at its pixels in the
// picture; items after a change of view, the queue emptied by a render and
// by Dispose, the full extent, Maps and legends drawn at their pixels, Maps
// drawn into each other, roads that cross, labels and their markers, and
// the refusals.
#include "OverlayTestSupport.h"

#include "drawing/CDrawDC.h"
#include "map/IGeometryObject.h"
#include "platform/comrt/ComObject.h"

#include <cmath>
#include <functional>
#include <limits>

namespace korvel::test {
namespace {

// One colour goes to both fill and outline, so a probe meets the same colour at an item's edge as
// in its middle. The size serves as the marker's side for points, and the line cases pass it as
// their thickness.
ComPtr<ISymbol> NewSymbol(int32_t colorref, int32_t size) {
    ComPtr<ISymbol> symbol = Create<ISymbol>(CLSID_Symbol, IID_ISymbol);
    symbol->put_PointStyle(mcSquarePoint);
    symbol->put_FillStyle(mcSolidFill);
    symbol->put_FillColor(static_cast<OLE_COLOR>(colorref));
    symbol->put_LineColor(static_cast<OLE_COLOR>(colorref));
    symbol->put_Size(size);
    return symbol;
}

// A pixel position written in the item's units: pixels as they are, map
// units through the view.
struct Units {
    // Borrowed, not counted: the test that builds a Units must keep its Map alive while the Units
    // is in use.
    ICMap* map;
    int32_t units;
    // With the view of NewOverlayMap, pixel (40, 40) comes back as (40, 120) in map units and as
    // (40, 40) in pixels. ToMapPoint takes whole pixels, so the casts drop any fraction in that
    // branch.
    CPointFloat64 At(double px, double py) const {
        if (units == mcPixels) return {px, py};
        ComPtr<IPoint> p;
        EXPECT_EQ(map->ToMapPoint(static_cast<int32_t>(px), static_cast<int32_t>(py), p.put()), S_OK);
        CPointFloat64 out{0, 0};
        p->get_X(&out.x);
        p->get_Y(&out.y);
        return out;
    }
};

// Takes two opposite corners in any order. The larger y becomes the top, as in map units, whatever
// the units of the corners: pixels (60, 60) and (90, 100) give left 60, top 100, right 90, bottom
// 60.
ComPtr<IDispatch> PolygonShape(CPointFloat64 a, CPointFloat64 b) {
    ComPtr<ICShape> shape = Create<ICShape>(CLSID_Shape, IID_ICShape);
    EXPECT_EQ(shape->MakeRectangle(std::min(a.x, b.x), std::max(a.y, b.y), std::max(a.x, b.x), std::min(a.y, b.y)),
              S_OK);
    return ComPtr<IDispatch>(shape.get());
}

struct MemberCase {
    // Goes into failure messages, so two rows for the same member need different texts.
    const char* member;
    // Queues the item; positions are given in pixels.
    std::function<HRESULT(ICMap*, const Units&)> queue;
    // A box of the picture that must hold the item's colour.
    RECT inside;
    // A COLORREF, which CountNear converts before comparing. The same colour must also be absent
    // from the top-right corner, so no item may reach there.
    int32_t colour;
    // How many pixels of it at least.
    int minimum;
};

// Boxes for solid items lie a few pixels inside the item, clear of edges that antialiasing may
// blend, so the minimum is the box's full area. Text covers just part of its box, so those rows
// ask for 60 pixels.
std::vector<MemberCase> MemberCases() {
    return {
        {"DrawPoint",
         [](ICMap* map, const Units& u) {
             // A 10-pixel square around (40, 40) reaches about 5 pixels each way. The box from 37
             // to 43 is 6 x 6, so all of its 36 pixels must be red.
             const CPointFloat64 p = u.At(40, 40);
             return map->DrawPoint(p.x, p.y, NewSymbol(kRed, 10).get());
         },
         RECT{37, 37, 43, 43}, kRed, 36},
        {"DrawLine",
         [](ICMap* map, const Units& u) {
             // The box is the single row 120 and stops 10 pixels short of both ends: 170 - 30 =
             // 140 pixels, without a gap.
             const CPointFloat64 a = u.At(20, 120), b = u.At(180, 120);
             return map->DrawLine(a.x, a.y, b.x, b.y, NewSymbol(kRed, 3).get());
         },
         RECT{30, 120, 170, 121}, kRed, 140},
        {"DrawRectangle",
         [](ICMap* map, const Units& u) {
             // In map units the corners become (10, 150) and (50, 130), so y falls from the first
             // to the second, while in pixels it rises. Both must fill the same box of 36 x 16
             // pixels.
             const CPointFloat64 a = u.At(10, 10), b = u.At(50, 30);
             return map->DrawRectangle(a.x, a.y, b.x, b.y, NewSymbol(kRed, 1).get());
         },
         RECT{12, 12, 48, 28}, kRed, 36 * 16},
        {"DrawRectangle with left and right swapped",
         [](ICMap* map, const Units& u) {
             // The same rectangle as in the row before, with x running from 50 down to 10. The
             // expected box is unchanged, so the order of the corners must not matter.
             const CPointFloat64 a = u.At(50, 10), b = u.At(10, 30);
             return map->DrawRectangle(a.x, a.y, b.x, b.y, NewSymbol(kRed, 1).get());
         },
         RECT{12, 12, 48, 28}, kRed, 36 * 16},
        {"DrawEllipse",
         [](ICMap* map, const Units& u) {
             // The ellipse has its centre at (130, 80) and radii of 30 and 20. The box's corners
             // are 10 across and 8 down from the centre: 1/9 + 4/25 is about 0.27, well below 1,
             // so the whole box lies inside the curve.
             const CPointFloat64 a = u.At(100, 60), b = u.At(160, 100);
             return map->DrawEllipse(a.x, a.y, b.x, b.y, NewSymbol(kRed, 1).get());
         },
         RECT{120, 72, 140, 88}, kRed, 20 * 16},
        {"DrawShape with a polygon",
         [](ICMap* map, const Units& u) {
             return map->DrawShape(PolygonShape(u.At(60, 60), u.At(90, 100)).get(), NewSymbol(kRed, 1).get());
         },
         RECT{62, 62, 88, 98}, kRed, 26 * 36},
        {"DrawShape with a Point",
         [](ICMap* map, const Units& u) {
             // A Point passed as a shape must come out as a marker of the symbol's size, just as
             // DrawPoint draws it, hence the same 6 x 6 box.
             const CPointFloat64 p = u.At(150, 30);
             return map->DrawShape(NewPoint(p.x, p.y).get(), NewSymbol(kRed, 10).get());
         },
         RECT{147, 27, 153, 33}, kRed, 36},
        {"DrawString",
         [](ICMap* map, const Units& u) {
             const CPointFloat64 p = u.At(60, 100);
             return map->DrawString(p.x, p.y, BStr(u"WWW").get(), NewFont(20, kBlue).get());
         },
         // The text's top-left is the point.
         RECT{60, 100, 110, 124}, kBlue, 60},
        {"DrawLabel",
         [](ICMap* map, const Units& u) {
             const CPointFloat64 p = u.At(100, 80);
             return map->DrawLabel(BStr(u"WWW").get(), NewPoint(p.x, p.y).get(), NewFont(20, kBlue).get());
         },
         // Above and to the right of the point, which has no marker room.
         RECT{100, 54, 150, 80}, kBlue, 60},
    };
}

// Each combination gets a Map of its own, so neither a queue nor a view carries over from one case
// to the next.
TEST(QueuedItems, EveryMemberDrawsAtItsPixelsInBothUnitsOnBothSurfaces) {
    for (const MemberCase& c : MemberCases()) {
        for (int32_t units : {mcMapUnits, mcPixels}) {
            for (int32_t smoothing : kSmoothingModes) {
                const std::string what = std::string(c.member) + " units " + std::to_string(units) + " smoothing " +
                                         std::to_string(smoothing);
                ComPtr<ICMap> map = NewOverlayMap(smoothing);
                // Must come before the item is queued, because an item keeps the units in force at
                // that moment.
                ASSERT_EQ(map->put_DrawingUnits(static_cast<eDrawingUnits>(units)), S_OK);
                ASSERT_EQ(c.queue(map.get(), Units{map.get(), units}), S_OK) << what;
                const auto host = RenderToHost(map.get());
                EXPECT_GE(CountNear(*host, c.inside, c.colour), c.minimum) << what;
                // Nothing of it in the top-right corner, away from every item.
                EXPECT_EQ(CountNear(*host, RECT{170, 0, 200, 20}, c.colour), 0) << what;
            }
        }
    }
}

TEST(QueuedItems, AMemberCalledByNameQueuesAsThroughTheInterface) {
    ComPtr<ICMap> map = NewOverlayMap(1);
    ByName call(map.get());
    ASSERT_EQ(call.Put(u"DrawingUnits", I4(mcPixels)), S_OK);
    ComPtr<ISymbol> symbol = NewSymbol(kRed, 1);
    // The variant borrows the symbol: no AddRef is made here and no VariantClear follows, which
    // would release a reference this function never took. The ComPtr above keeps the symbol alive
    // through the call.
    VARIANT symbolArg;
    VariantInit(&symbolArg);
    symbolArg.vt = VT_DISPATCH;
    symbolArg.pdispVal = symbol.get();
    ASSERT_EQ(call.Call(u"DrawRectangle", DISPATCH_METHOD, {R8(10), R8(10), R8(50), R8(30), symbolArg}, nullptr), S_OK);
    const auto host = RenderToHost(map.get());
    EXPECT_GE(CountNear(*host, RECT{12, 12, 48, 28}, kRed), 36 * 16);
}

TEST(QueuedItems, MapUnitItemsFollowTheViewAndPixelItemsStay) {
    for (int32_t smoothing : kSmoothingModes) {
        ComPtr<ICMap> map = NewOverlayMap(smoothing);
        map->DrawPoint(40, 120, NewSymbol(kRed, 10).get());  // pixel (40, 40) in the first view
        // Affects items queued from here on. The red point above stays a map-unit item, though the
        // render happens with pixels selected.
        map->put_DrawingUnits(mcPixels);
        map->DrawPoint(160, 40, NewSymbol(kBlue, 10).get());
        // The view moves 30 map units to the right: map items move left.
        map->putref_Extent(NewRectangle(30, kMapHeight, kMapWidth + 30, 0).get());
        const auto host = RenderToHost(map.get());
        // Map x 40 in a view that starts at 30 lands at pixel 10; y is unchanged. The 10-pixel
        // marker now ends near 15, which leaves its old place at 40 bare.
        EXPECT_TRUE(IsColour(*host, 10, 40, kRed)) << smoothing;
        EXPECT_FALSE(IsColour(*host, 40, 40, kRed)) << smoothing;
        EXPECT_TRUE(IsColour(*host, 160, 40, kBlue)) << smoothing;
    }
}

TEST(QueuedItems, ARenderEmptiesTheQueueButTheFullExtentKeepsItsItems) {
    // Not NewOverlayMap, which sets a full extent of its own: here the full extent has to come
    // from the queued points alone.
    ComPtr<ICMap> map = NewMap();
    map->put_Width(kMapWidth);
    map->put_Height(kMapHeight);
    map->DrawPoint(40, 120, NewSymbol(kRed, 10).get());
    map->DrawPoint(1000, -500, NewSymbol(kRed, 10).get());
    auto full = [&] {
        ComPtr<IRectangle> r;
        EXPECT_EQ(map->get_FullExtent(r.put()), S_OK);
        return ReadRect(r.get());
    };
    // The union of the points (40, 120) and (1000, -500), as left, top, right, bottom. The
    // markers' sizes add nothing to it.
    EXPECT_EQ(full(), DRect(40, 120, 1000, -500));
    map->ZoomFull();
    // Brings back the view in which map (40, 120) is pixel (40, 40), after ZoomFull has changed
    // it.
    map->putref_Extent(NewRectangle(0, kMapHeight, kMapWidth, 0).get());
    // Two renders of one Map: the first draws the point and empties the queue, the second finds
    // nothing to draw. The order of these two lines is the test.
    EXPECT_TRUE(IsColour(*RenderToHost(map.get()), 40, 40, kRed));
    EXPECT_FALSE(IsColour(*RenderToHost(map.get()), 40, 40, kRed));
    EXPECT_EQ(full(), DRect(40, 120, 1000, -500));

    // Dispose drops queued items and their share of the full extent.
    map->DrawPoint(40, 120, NewSymbol(kRed, 10).get());
    map->DrawPoint(-3000, 120, NewSymbol(kRed, 10).get());
    // Only the left side moves. The right and bottom still come from the point at (1000, -500),
    // which was drawn and dropped from the queue earlier.
    EXPECT_EQ(full(), DRect(-3000, 120, 1000, -500));
    ASSERT_EQ(map->Dispose(), S_OK);
    EXPECT_TRUE(full().IsEmpty());
    // A disposed Map can still be rendered, as RenderToHost expects S_OK; the point queued just
    // before Dispose must not show.
    EXPECT_FALSE(IsColour(*RenderToHost(map.get()), 40, 40, kRed));
}

TEST(QueuedItems, PixelItemsOnTheEdgesOfThePictureAreDrawn) {
    // The item's position decides whether it is drawn, not the reach of its marker. A marker at
    // (-3, -3) would cover about -8 to 2 and so the probe at (1, 1), yet it is skipped. One at
    // (200, 160), a step past the last pixel, counts as on the edge and shows at (198, 158).
    struct EdgeCase {
        double x, y;  // the item's pixel
        int probeX, probeY;
        bool drawn;
    };
    const EdgeCase cases[] = {
        {0, 0, 2, 2, true},
        {kMapWidth, kMapHeight, kMapWidth - 2, kMapHeight - 2, true},  // on the far edges: its marker reaches in
        {kMapWidth - 1, 0, kMapWidth - 3, 2, true},
        {-3, -3, 1, 1, false},  // outside: skipped though its marker would reach in
    };
    for (int32_t smoothing : kSmoothingModes) {
        for (const EdgeCase& c : cases) {
            ComPtr<ICMap> map = NewOverlayMap(smoothing);
            map->put_DrawingUnits(mcPixels);
            map->DrawPoint(c.x, c.y, NewSymbol(kRed, 10).get());
            EXPECT_EQ(IsColour(*RenderToHost(map.get()), c.probeX, c.probeY, kRed), c.drawn)
                << c.x << "," << c.y << " smoothing " << smoothing;
        }
        // A text at the top-left pixel, the zero-size item a legend lays out.
        ComPtr<ICMap> map = NewOverlayMap(smoothing);
        map->put_DrawingUnits(mcPixels);
        map->DrawString(0, 0, BStr(u"WWW").get(), NewFont(20, kBlue).get());
        EXPECT_GT(CountNear(*RenderToHost(map.get()), RECT{0, 0, 50, 24}, kBlue), 30) << smoothing;
    }
}

TEST(QueuedItems, MapUnitItemsOutsideTheViewAreSkipped) {
    ComPtr<ICMap> map = NewOverlayMap(0);
    // Beside the view; a 40-pixel marker would reach in, but the item is
    // not drawn at all.
    map->DrawPoint(-5, 80, NewSymbol(kRed, 40).get());
    map->DrawEllipse(300, 100, 400, 0, NewSymbol(kRed, 1).get());
    // Counting over the whole picture catches even a sliver of either item, wherever it might
    // land.
    EXPECT_EQ(CountNear(*RenderToHost(map.get()), RECT{0, 0, kMapWidth, kMapHeight}, kRed), 0);
}

TEST(QueuedItems, TheHostsShapeIsDrawnAsItIsAtTheRender) {
    ComPtr<ICMap> map = NewOverlayMap(0);
    ComPtr<ICShape> shape = Create<ICShape>(CLSID_Shape, IID_ICShape);
    // Pixels (10, 10) to (30, 30) if it were drawn now; (20, 20) below is its middle.
    shape->MakeRectangle(10, 150, 30, 130);
    map->DrawShape(shape.get(), NewSymbol(kRed, 1).get());
    // Changes the shape after it was queued. The queue refers to the host's object and reads its
    // geometry at the render, so the first rectangle never appears.
    shape->MakeRectangle(110, 50, 130, 30);  // pixels (110, 110) to (130, 130)
    const auto host = RenderToHost(map.get());
    EXPECT_FALSE(IsColour(*host, 20, 20, kRed));
    EXPECT_TRUE(IsColour(*host, 120, 120, kRed));
}

// DrawMap takes pixels whatever DrawingUnits says: read as map units, (100, 50) would put the
// inner Map's corner at pixel (100, 110).
TEST(QueuedItems, AnotherMapIsDrawnAtItsPixelInEitherUnits) {
    for (int32_t units : {mcMapUnits, mcPixels}) {
        ComPtr<ICMap> map = NewOverlayMap(0);
        map->put_DrawingUnits(static_cast<eDrawingUnits>(units));
        ComPtr<ICMap> inner = NewMap();
        inner->put_Width(30);
        inner->put_Height(20);
        inner->put_BackColor(kGreen);
        ASSERT_EQ(map->DrawMap(inner.get(), 100, 50), S_OK);
        // Itself: nothing queued.
        ASSERT_EQ(map->DrawMap(map.get(), 0, 0), S_OK);
        const auto host = RenderToHost(map.get());
        // The inner Map of 30 x 20 covers columns 100 to 129 and rows 50 to 69. The probes sit on
        // its first and last pixel and one step outside. Tolerance 0 asks for its background
        // colour exactly, unblended.
        EXPECT_TRUE(IsColour(*host, 100, 50, kGreen, 0));
        EXPECT_TRUE(IsColour(*host, 129, 69, kGreen, 0));
        EXPECT_FALSE(IsColour(*host, 99, 50, kGreen));
        EXPECT_FALSE(IsColour(*host, 130, 69, kGreen));
        EXPECT_FALSE(IsColour(*host, 129, 70, kGreen));
        EXPECT_FALSE(IsColour(*host, 0, 0, kGreen));
    }
}

// Two Maps queued into each other: the render ends, each Map appears
// once, and after Dispose neither queue keeps the other Map alive.
TEST(QueuedItems, MapsDrawnIntoEachOtherNeitherRecurseNorKeepEachOtherAlive) {
    // Detached to raw pointers so that the test owns one plain reference to each Map and can read
    // the count that Release returns. From here it must release both by hand.
    ICMap* a = NewOverlayMap(0).detach();
    ICMap* b = NewMap().detach();
    b->put_Width(40);
    b->put_Height(40);
    b->put_BackColor(kGreen);
    ASSERT_EQ(a->DrawMap(b, 100, 50), S_OK);
    // Closes a ring: each queue now holds a reference to the other Map, which lasts until a render
    // or Dispose empties a queue.
    ASSERT_EQ(b->DrawMap(a, 5, 5), S_OK);
    {
        const auto host = RenderToHost(a);
        EXPECT_TRUE(IsColour(*host, 100, 50, kGreen, 0));
        // Inside B, where A would have been drawn: B's own background.
        EXPECT_TRUE(IsColour(*host, 110, 60, kGreen, 0));
    }
    // The render emptied both queues: each Map is held by its host only.
    EXPECT_EQ(b->Release(), 0u);
    EXPECT_EQ(a->Release(), 0u);

    // The same ring again, this time never rendered, so Dispose has to break it. Disposing one
    // side is enough.
    a = NewMap().detach();
    b = NewMap().detach();
    a->DrawMap(b, 0, 0);
    b->DrawMap(a, 0, 0);
    ASSERT_EQ(a->Dispose(), S_OK);
    EXPECT_EQ(b->Release(), 0u);  // A's queue no longer holds B; B's reference to A goes with it
    EXPECT_EQ(a->Release(), 0u);
}

// GetErrorInfo hands over the thread's error object and clears it, so a second call returns an
// empty text until another error is set. Attach takes ownership of the BSTR, which is then freed
// with the temporary.
std::u16string ErrorText() {
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.put()) != S_OK || !info) return u"";
    BSTR text = nullptr;
    info->GetDescription(&text);
    return BStr::Attach(text).ToString();
}

TEST(QueuedItems, RefusalsQueueNothing) {
    ComPtr<ICMap> map = NewOverlayMap(0);
    ComPtr<ISymbol> symbol = NewSymbol(kRed, 10);
    ComPtr<ICFont> font = NewFont(20, kBlue);
    // A valid shape inside the view, so the cases that use it fail or stay silent because of their
    // other argument.
    ComPtr<IDispatch> point(NewPoint(40, 120).get());
    // An automation object that is neither a shape nor a Point.
    ComPtr<IDispatch> notAShape(font.get());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Refusal {
        const char* what;
        std::function<HRESULT()> call;
        HRESULT expected;
    };
    // Three outcomes: a null object gives E_POINTER, a coordinate that is not finite gives
    // E_INVALIDARG, and a label or text with nothing to draw succeeds silently.
    const Refusal cases[] = {
        {"DrawPoint without symbol", [&] { return map->DrawPoint(1, 1, nullptr); }, E_POINTER},
        {"DrawLine without symbol", [&] { return map->DrawLine(1, 1, 2, 2, nullptr); }, E_POINTER},
        {"DrawRectangle without symbol", [&] { return map->DrawRectangle(1, 1, 2, 2, nullptr); }, E_POINTER},
        {"DrawEllipse without symbol", [&] { return map->DrawEllipse(1, 1, 2, 2, nullptr); }, E_POINTER},
        {"DrawShape without shape", [&] { return map->DrawShape(nullptr, symbol.get()); }, E_POINTER},
        {"DrawShape without symbol", [&] { return map->DrawShape(point.get(), nullptr); }, E_POINTER},
        {"DrawString without font", [&] { return map->DrawString(1, 1, BStr(u"a").get(), nullptr); }, E_POINTER},
        {"DrawLabel without shape", [&] { return map->DrawLabel(BStr(u"a").get(), nullptr, font.get()); }, E_POINTER},
        {"DrawLabelEx without font",
         [&] { return map->DrawLabelEx(BStr(u"a").get(), point.get(), nullptr, 3); }, E_POINTER},
        {"DrawMap without map", [&] { return map->DrawMap(nullptr, 0, 0); }, E_POINTER},
        {"DrawLegend without legend", [&] { return map->DrawLegend(nullptr, 0, 0); }, E_POINTER},
        {"DrawPoint at NaN", [&] { return map->DrawPoint(nan, 1, symbol.get()); }, E_INVALIDARG},
        {"DrawRectangle to infinity", [&] { return map->DrawRectangle(0, 0, inf, 1, symbol.get()); }, E_INVALIDARG},
        {"DrawString at NaN", [&] { return map->DrawString(1, nan, BStr(u"a").get(), font.get()); }, E_INVALIDARG},
        {"DrawLabel of a font", [&] { return map->DrawLabel(BStr(u"WWW").get(), notAShape.get(), font.get()); }, S_OK},
        {"DrawLabel of an empty text", [&] { return map->DrawLabel(nullptr, point.get(), font.get()); }, S_OK},
        {"DrawString of an empty text", [&] { return map->DrawString(40, 120, BStr(u"").get(), font.get()); }, S_OK},
    };
    for (const Refusal& c : cases) EXPECT_EQ(c.call(), c.expected) << c.what;

    // Kept out of the table because the error text has to be read straight after the call that
    // sets it. DrawLabel accepts the same font object with S_OK, while DrawShape refuses it.
    EXPECT_EQ(map->DrawShape(notAShape.get(), symbol.get()), E_INVALIDARG);
    EXPECT_EQ(ErrorText(), u"Shape required.");

    ComPtr<IRectangle> full;
    map->get_FullExtent(full.put());
    // Still the extent set by NewOverlayMap: the infinite corner, above all, must not have widened
    // it.
    EXPECT_EQ(ReadRect(full.get()), DRect(-1000, 1000, 1000, -1000));
    const auto host = RenderToHost(map.get());
    // Red would come from the symbol and blue from the font, so the two counts cover shapes and
    // texts alike.
    EXPECT_EQ(CountNear(*host, RECT{0, 0, kMapWidth, kMapHeight}, kRed), 0);
    EXPECT_EQ(CountNear(*host, RECT{0, 0, kMapWidth, kMapHeight}, kBlue), 0);
}

TEST(QueuedItems, ALabelKeepsClearOfItsMarker) {
    // A 40-pixel marker pushes the first position 19 pixels right and up.
    ComPtr<ICMap> map = NewOverlayMap(0);
    map->put_DrawingUnits(mcPixels);
    ASSERT_EQ(map->DrawLabelEx(BStr(u"WWW").get(), NewPoint(100, 80).get(), NewFont(20, kBlue).get(), 40), S_OK);
    const auto host = RenderToHost(map.get());
    // The text starts at column 100 + 19 = 119 and ends near row 80 - 19 = 61. The next check
    // wants the area left of and below that corner, around the point itself, free of text.
    EXPECT_GT(CountNear(*host, RECT{119, 30, 200, 62}, kBlue), 30);
    EXPECT_EQ(CountNear(*host, RECT{90, 62, 119, 90}, kBlue), 0);
}

TEST(QueuedItems, TwoLabelsAtOnePlaceBothAppear) {
    // Each queued label is placed on its own, so the second does not give
    // way to the first.
    ComPtr<ICMap> map = NewOverlayMap(0);
    map->put_DrawingUnits(mcPixels);
    map->DrawLabel(BStr(u"WWW").get(), NewPoint(100, 80).get(), NewFont(20, kBlue).get());
    map->DrawLabel(BStr(u"WWW").get(), NewPoint(100, 80).get(), NewFont(20, kRed).get());
    const auto host = RenderToHost(map.get());
    // The box is the one a lone label at this point fills in MemberCases. Red is the later label,
    // so finding it here shows that it kept the first position.
    EXPECT_GT(CountNear(*host, RECT{100, 54, 150, 80}, kRed), 30);
    // A label that had given way upwards would leave red above row 50.
    EXPECT_EQ(CountNear(*host, RECT{0, 0, kMapWidth, 50}, kRed), 0);
}


// A host's legend: only its drawing is real. It fills its 20 x 10 pixels
// green wherever it is asked to draw itself.
class FakeLegend final : public CDispatchObject<FakeLegend, ILegend> {
public:
    static constexpr const CLSID& kClassId = CLSID_Legend;

    // Answers for the one interface that the legend's class does not implement itself. False
    // leaves the object pointer untouched.
    bool QueryPrivateInterface(REFIID riid, void** object) {
        if (riid != IID_IGeometryObject) return false;
        // The pointer handed out carries its own reference, as COM requires. Drawing forwards the
        // count to the legend, so the legend lives as long as anyone holds its drawing side.
        m_drawing.AddRef();
        *object = static_cast<IGeometryObject*>(&m_drawing);
        return true;
    }
    // One entry per Draw call, in the order of the calls, kept across renders so that a test can
    // tell whether a later render drew again.
    std::vector<POINT> drawnAt;

    // These stubs do not write their out parameters, so a caller has to go by the result.
    HRESULT get_Background(ISymbol**) override { return E_NOTIMPL; }
    HRESULT get_Font(ICFont**) override { return E_NOTIMPL; }
    HRESULT get_IconHeight(int32_t*) override { return E_NOTIMPL; }
    HRESULT put_IconHeight(int32_t) override { return E_NOTIMPL; }
    HRESULT get_IconWidth(int32_t*) override { return E_NOTIMPL; }
    HRESULT put_IconWidth(int32_t) override { return E_NOTIMPL; }
    HRESULT get_ItemCount(int32_t*) override { return E_NOTIMPL; }
    HRESULT get_ItemSymbol(int32_t, ISymbol**) override { return E_NOTIMPL; }
    HRESULT putref_ItemSymbol(int32_t, ISymbol*) override { return E_NOTIMPL; }
    HRESULT get_ItemText(int32_t, BSTR*) override { return E_NOTIMPL; }
    HRESULT put_ItemText(int32_t, BSTR) override { return E_NOTIMPL; }
    HRESULT get_Height(int32_t*) override { return E_NOTIMPL; }
    HRESULT put_Height(int32_t) override { return E_NOTIMPL; }
    HRESULT get_Width(int32_t*) override { return E_NOTIMPL; }
    HRESULT put_Width(int32_t) override { return E_NOTIMPL; }
    HRESULT get_Image(VARIANT*) override { return E_NOTIMPL; }
    HRESULT get_ImageFormat(eImageFormat*) override { return E_NOTIMPL; }
    HRESULT put_ImageFormat(eImageFormat) override { return E_NOTIMPL; }
    HRESULT get_JPEGCompression(int32_t*) override { return E_NOTIMPL; }
    HRESULT put_JPEGCompression(int32_t) override { return E_NOTIMPL; }
    HRESULT get_Interlaced(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT put_Interlaced(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT AddItem(int32_t*) override { return E_NOTIMPL; }
    HRESULT CalculateSize() override { return E_NOTIMPL; }
    HRESULT SaveImage(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_ItemType(int32_t, eLayerType*) override { return E_NOTIMPL; }
    HRESULT put_ItemType(int32_t, eLayerType) override { return E_NOTIMPL; }
    HRESULT InsertItem(int32_t) override { return E_NOTIMPL; }
    HRESULT SaveTempImage(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT Clear() override { return E_NOTIMPL; }
    HRESULT Remove(int32_t) override { return E_NOTIMPL; }
    HRESULT get_IsSymbolSet(int32_t, VARIANT_BOOL*) override { return E_NOTIMPL; }

private:
    // A part of the legend rather than an object with a life of its own: all three IUnknown
    // methods go to the owner, so both interfaces share one count and one identity.
    class Drawing final : public IGeometryObject {
    public:
        explicit Drawing(FakeLegend* owner) : m_owner(owner) {}
        HRESULT QueryInterface(REFIID riid, void** object) override { return m_owner->QueryInterface(riid, object); }
        ULONG AddRef() override { return m_owner->AddRef(); }
        ULONG Release() override { return m_owner->Release(); }
        void Draw(CDrawDC* surface, int x, int y) override {
            m_owner->drawnAt.push_back(POINT{x, y});
            // Right and bottom are exclusive: drawn at (30, 40), the box fills columns 30 to 49
            // and rows 40 to 49.
            const RECT box{x, y, x + 20, y + 10};
            FillSolidRect(surface->GetSafeHdc(), &box, static_cast<COLORREF>(kGreen));
        }

    private:
        // Not counted, as the owner contains this object; a counted reference would keep the
        // legend alive for ever.
        FakeLegend* m_owner;
    };
    // The legend is still under construction here, which is fine as long as Drawing's constructor
    // just stores the pointer.
    Drawing m_drawing{this};
};

TEST(QueuedItems, ALegendDrawsItselfAtItsPixel) {
    for (int32_t units : {mcMapUnits, mcPixels}) {
        ComPtr<ICMap> map = NewOverlayMap(0);
        map->put_DrawingUnits(static_cast<eDrawingUnits>(units));
        ComPtr<FakeLegend> legend(new FakeLegend);
        ASSERT_EQ(map->DrawLegend(legend.get(), 30, 40), S_OK);
        // The same legend queued twice makes two separate items, hence the two entries expected in
        // drawnAt.
        ASSERT_EQ(map->DrawLegend(legend.get(), 0, 0), S_OK);
        const auto host = RenderToHost(map.get());
        ASSERT_EQ(legend->drawnAt.size(), 2u);
        EXPECT_TRUE(IsColour(*host, 30, 40, kGreen, 0));
        EXPECT_TRUE(IsColour(*host, 49, 49, kGreen, 0));
        EXPECT_FALSE(IsColour(*host, 50, 40, kGreen));
        EXPECT_TRUE(IsColour(*host, 0, 0, kGreen, 0));
        // Drawn once: the queue is empty after the render.
        RenderToHost(map.get());
        // The list still holds the two entries of the first render; a leftover item would have
        // added a third.
        EXPECT_EQ(legend->drawnAt.size(), 2u);
    }
}


// Queued roads draw as the layers' do: every casing of the pass first, then
// every inner line, so crossing roads join.
TEST(QueuedItems, RoadsJoinWhereTheyCross) {
    for (int32_t smoothing : kSmoothingModes) {
        ComPtr<ICMap> map = NewOverlayMap(smoothing);
        map->put_DrawingUnits(mcPixels);
        // A road of 9 pixels: a black casing with a yellow line inside it. The one along row 80
        // covers rows 76 to 84, the one down column 100 covers columns 96 to 104.
        ComPtr<ISymbol> road = Create<ISymbol>(CLSID_Symbol, IID_ISymbol);
        road->put_LineStyle(mcRoadLine);
        road->put_LineColor(0);
        road->put_InnerColor(kYellow);
        road->put_Size(9);
        map->DrawLine(20, 80, 180, 80, road.get());
        // Queued second on purpose: drawn one whole road at a time, its black casing at column 96
        // would cut across the first road's yellow at (96, 80).
        map->DrawLine(100, 10, 100, 150, road.get());
        const auto host = RenderToHost(map.get());
        // On the first road's middle, inside the second road's casing.
        EXPECT_TRUE(IsColour(*host, 96, 80, kYellow)) << smoothing;
        EXPECT_TRUE(IsColour(*host, 60, 80, kYellow)) << smoothing;
        // The top row of the first road, away from the crossing. The wider tolerance of 60 leaves
        // room for blending at the edge on the antialiased surface.
        EXPECT_TRUE(IsColour(*host, 60, 76, 0, 60)) << smoothing;  // the casing
    }
}

}  // namespace
}  // namespace korvel::test
