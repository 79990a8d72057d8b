// Callouts through the factory, the interface and by name: the objects'
// values and errors, then balloons on rendered Maps (both surfaces): the
// text inside its box, the wedge at the anchor, the corners a second
// callout takes, Coords and GetCalloutAt, callouts outside the view and
// between the two passes of queued items.
#include "OverlayTestSupport.h"

#include "platform/comrt/WideString.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace korvel::test {
namespace {


// The returned pointer holds its own reference. A failed getter is recorded as a test failure but
// does not stop the test, so the caller would then get an empty pointer.
ComPtr<ICallouts> CalloutsOf(ICMap* map) {
    ComPtr<ICallouts> callouts;
    EXPECT_EQ(map->get_Callouts(callouts.put()), S_OK);
    return callouts;
}

// The collection makes the Callout itself; the pointer returned here shares it, so a value changed
// later shows at the next render. The yellow fill and red lines are what the pixel checks look for
// against the white map.
ComPtr<ICallout> AddCallout(ICallouts* callouts, double x, double y, const char16_t* text) {
    ComPtr<ICallout> callout;
    EXPECT_EQ(callouts->Add(callout.put()), S_OK);
    callout->put_X(x);
    callout->put_Y(y);
    callout->put_Text(BStr(text).get());
    callout->put_BackColor(kYellow);
    callout->put_LineColor(kRed);
    return callout;
}

// Attach takes over the BSTR that the getter handed out, so it is released at the end of the
// statement, once ToString has copied it. A Callout that was not drawn gives an empty string.
std::u16string Coords(ICallout* callout) {
    BSTR text = nullptr;
    EXPECT_EQ(callout->get_Coords(&text), S_OK);
    return BStr::Attach(text).ToString();
}

// The rectangle Coords reports; empty when it reports nothing.
RECT DrawnRect(ICallout* callout) {
    RECT r{0, 0, 0, 0};
    const std::string text = ToUtf8(Coords(callout));
    int l, t, rt, b;
    // All four numbers must convert before any is used. An empty string converts none, so the
    // rectangle keeps its zeros and l, t, rt and b, which have no starting values, are not read.
    if (std::sscanf(text.c_str(), "%d,%d,%d,%d", &l, &t, &rt, &b) == 4) r = RECT{l, t, rt, b};
    return r;
}

// The text's size as the callout's font measures it.
SIZE TextSize(ICallout* callout) {
    ComPtr<ICFont> font;
    EXPECT_EQ(callout->get_Font(font.put()), S_OK);
    BSTR text = nullptr;
    callout->get_Text(&text);
    // Taken over before measuring, so the text lives through both font calls and is released on
    // return.
    BStr held = BStr::Attach(text);
    int32_t w = 0, h = 0;
    font->GetStringWidth(held.get(), &w);
    font->GetStringHeight(held.get(), &h);
    return SIZE{w, h};
}

// The balloon's box around a drawn text rectangle.
RECT BoxOf(const RECT& text) { return RECT{text.left - 2, text.top - 1, text.right + 1, text.bottom + 1}; }

// Right and bottom count as outside, so boxes that only share an edge do not intersect: 0 to 10
// and 10 to 20 fail at 10 < 10.
bool Intersect(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The Callout is made alone, with no Map or collection behind it, so this covers only what the
// object itself stores. Coords is empty because nothing has drawn it.
TEST(CalloutObject, ValuesAsStored) {
    ComPtr<ICallout> callout = Create<ICallout>(CLSID_Callout, IID_ICallout);
    ASSERT_TRUE(callout);
    int32_t x = 0, y = 0;
    callout->get_XIndent(&x);
    callout->get_YIndent(&y);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 12);
    // Both start at values other than the expected ones, so a getter that writes nothing is
    // noticed.
    OLE_COLOR back = 0, line = 1;
    callout->get_BackColor(&back);
    callout->get_LineColor(&line);
    EXPECT_EQ(back, 0xFFFFFFu);
    EXPECT_EQ(line, 0u);
    EXPECT_EQ(Coords(callout.get()), u"");

    // Out-of-range values are stored as given.
    ASSERT_EQ(callout->put_TextAlignment(static_cast<eTextAlign>(7)), S_OK);
    eTextAlign alignment = mcLeft;
    callout->get_TextAlignment(&alignment);
    EXPECT_EQ(alignment, 7);
    callout->put_XIndent(-5);
    callout->get_XIndent(&x);
    EXPECT_EQ(x, -5);

    // A null text is an empty text; a null tag clears the tag.
    callout->put_Text(BStr(u"abc").get());
    callout->put_Text(nullptr);
    BSTR text = nullptr;
    callout->get_Text(&text);
    // An empty text still comes back as an allocated BSTR of length zero, unlike a cleared tag,
    // which comes back as null.
    EXPECT_NE(text, nullptr);
    EXPECT_EQ(BStr::Attach(text).ToString(), u"");
    callout->put_Tag(BStr(u"kept").get());
    callout->get_Tag(&text);
    EXPECT_EQ(BStr::Attach(text).ToString(), u"kept");
    callout->put_Tag(nullptr);
    // A made-up pointer shows that the getter really writes null. It is only compared, never
    // attached, since releasing it would be invalid.
    text = reinterpret_cast<BSTR>(1);
    callout->get_Tag(&text);
    EXPECT_EQ(text, nullptr);

    // Wrapping the calls as functions lets getters with different parameter types share one loop.
    for (auto call : std::initializer_list<std::function<HRESULT()>>{
             [&] { return callout->get_X(nullptr); }, [&] { return callout->get_Text(nullptr); },
             [&] { return callout->get_Font(nullptr); }, [&] { return callout->get_Coords(nullptr); }})
        EXPECT_EQ(call(), E_POINTER);
}

TEST(CalloutObject, FontIsMadeOnFirstReadAndAgainAfterNothing) {
    ComPtr<ICallout> callout = Create<ICallout>(CLSID_Callout, IID_ICallout);
    ComPtr<ICFont> first, again;
    ASSERT_EQ(callout->get_Font(first.put()), S_OK);
    ASSERT_TRUE(first);
    callout->get_Font(again.put());
    EXPECT_EQ(first.get(), again.get());  // the live object
    ASSERT_EQ(callout->put_Font(nullptr), S_OK);
    ComPtr<ICFont> fresh;
    ASSERT_EQ(callout->get_Font(fresh.put()), S_OK);
    ASSERT_TRUE(fresh);
    // The pointer in first still holds the old font, so its address cannot be reused and a
    // different address proves a new object.
    EXPECT_NE(fresh.get(), first.get());
    int32_t size = 0;
    fresh->get_Size(&size);
    int32_t defaultSize = 0;
    // The default size is read from a newly made Font, so this test need not change if that
    // default does.
    Create<ICFont>(CLSID_Font, IID_ICFont)->get_Size(&defaultSize);
    EXPECT_EQ(size, defaultSize);
}

TEST(CalloutsObject, AddRemoveClearAndIndexErrors) {
    ComPtr<ICallouts> callouts = Create<ICallouts>(CLSID_Callouts, IID_ICallouts);
    ASSERT_TRUE(callouts);
    // These references outlive the collection's own, which is what lets b be read after its
    // removal.
    ComPtr<ICallout> a, b, c;
    callouts->Add(a.put());
    callouts->Add(b.put());
    callouts->Add(c.put());
    int32_t count = 0;
    callouts->get_Count(&count);
    EXPECT_EQ(count, 3);
    ComPtr<ICallout> second;
    ASSERT_EQ(callouts->get_Callout(1, second.put()), S_OK);
    EXPECT_EQ(second.get(), b.get());

    // Each call is stored and runs only in the loop below. The lambdas capture callouts and out by
    // reference, so both must outlive the table.
    struct IndexCase {
        const char* what;
        std::function<HRESULT()> call;
        HRESULT expected;
    };
    ComPtr<ICallout> out;
    // With three Callouts the valid indexes are 0 to 2, so -1 and 3 are the nearest invalid ones
    // on either side.
    const IndexCase cases[] = {
        {"Callout(-1)", [&] { return callouts->get_Callout(-1, out.put()); }, E_INVALIDARG},
        {"Callout(Count)", [&] { return callouts->get_Callout(3, out.put()); }, E_INVALIDARG},
        {"Callout without out", [&] { return callouts->get_Callout(0, nullptr); }, E_POINTER},
        {"Remove(-1)", [&] { return callouts->Remove(-1); }, E_INVALIDARG},
        {"Remove(Count)", [&] { return callouts->Remove(3); }, E_INVALIDARG},
        {"Add without out", [&] { return callouts->Add(nullptr); }, E_POINTER},
        {"Count without out", [&] { return callouts->get_Count(nullptr); }, E_POINTER},
        {"GetCalloutAt without out", [&] { return callouts->GetCalloutAt(0, 0, nullptr); }, E_POINTER},
    };
    for (const IndexCase& ic : cases) EXPECT_EQ(ic.call(), ic.expected) << ic.what;
    // Counted again to show that the refused Add and Remove calls changed nothing.
    callouts->get_Count(&count);
    EXPECT_EQ(count, 3);

    // A removed Callout keeps its data for whoever holds it.
    b->put_Text(BStr(u"still here").get());
    ASSERT_EQ(callouts->Remove(1), S_OK);
    // Removing index 1 moves the later entries down, so c goes from index 2 to index 1.
    callouts->get_Callout(1, out.put());
    EXPECT_EQ(out.get(), c.get());
    BSTR text = nullptr;
    b->get_Text(&text);
    EXPECT_EQ(BStr::Attach(text).ToString(), u"still here");
    ASSERT_EQ(callouts->Clear(), S_OK);
    callouts->get_Count(&count);
    EXPECT_EQ(count, 0);
    // It still holds c from the lookup above. Emptying it first means the final check can only
    // pass on what GetCalloutAt gives, and a miss is S_OK with no object.
    out = nullptr;
    EXPECT_EQ(callouts->GetCalloutAt(0, 0, out.put()), S_OK);
    EXPECT_FALSE(out);
}

TEST(CalloutsObject, ByName) {
    ComPtr<ICMap> map = NewOverlayMap(0);
    ComPtr<ICallouts> callouts = CalloutsOf(map.get());
    ByName list(callouts.get());
    VARIANT added;
    ASSERT_EQ(list.Call(u"Add", DISPATCH_METHOD, {}, &added), S_OK);
    ASSERT_EQ(added.vt, VT_DISPATCH);
    // ByName takes no reference; the VARIANT added keeps the Callout for this test, so it is
    // cleared only after the last use of callout.
    ByName callout(added.pdispVal);
    ASSERT_EQ(callout.Put(u"X", R8(100)), S_OK);
    ASSERT_EQ(callout.Put(u"Y", R8(80)), S_OK);
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"Hi");
    ASSERT_EQ(callout.Put(u"Text", text), S_OK);
    // Put passes the VARIANT by value and does not release it, so the string allocated here is
    // still the test's to free.
    VariantClear(&text);
    EXPECT_EQ(list.GetNumber(u"Count"), 1);
    // Coords is filled in by drawing, so the Map must be rendered before it is read.
    RenderToHost(map.get());
    VARIANT coords;
    ASSERT_EQ(callout.Call(u"Coords", DISPATCH_PROPERTYGET, {}, &coords), S_OK);
    ASSERT_EQ(coords.vt, VT_BSTR);
    // Four numbers and three commas take at least seven characters, as in 0,0,0,0.
    EXPECT_GT(SysStringLen(coords.bstrVal), 6u);
    VariantClear(&coords);
    VARIANT missing;
    // The list holds one Callout, so index 5 is refused, and the call by name gives the same error
    // code as the interface.
    EXPECT_EQ(list.Call(u"Remove", DISPATCH_METHOD, {I4(5)}, &missing), E_INVALIDARG);
    VariantClear(&added);
}

TEST(CalloutsOnTheMap, TheBalloonHoldsItsTextAndPointsAtTheAnchor) {
    for (int32_t smoothing : kSmoothingModes) {
        ComPtr<ICMap> map = NewOverlayMap(smoothing);
        ComPtr<ICallout> callout = AddCallout(CalloutsOf(map.get()).get(), 100, 80, u"Hi there");
        ComPtr<ICFont> font;
        callout->get_Font(font.put());
        font->put_Size(16);
        font->put_Color(kBlue);
        // Measured after the size is set. The font read above is the Callout's live object, so the
        // change reaches both this measurement and the drawing without put_Font.
        const SIZE text = TextSize(callout.get());
        const auto host = RenderToHost(map.get());

        // First choice: above and to the right of the anchor, pixel (100, 80).
        const RECT drawn = DrawnRect(callout.get());
        // The default indents of 4 and 12 put the lower left corner at (104, 68). A text of 50 x
        // 16 gives the box 104, 50, 157, 68 and the text rectangle 106, 51, 156, 67.
        const RECT box{104, 80 - 12 - (text.cy + 2), 104 + text.cx + 3, 80 - 12};
        EXPECT_EQ(drawn.left, box.left + 2) << smoothing;
        EXPECT_EQ(drawn.top, box.top + 1) << smoothing;
        EXPECT_EQ(drawn.right - drawn.left, text.cx) << smoothing;
        EXPECT_EQ(drawn.bottom - drawn.top, text.cy) << smoothing;

        // The box is filled with the back colour, outlined in the line colour,
        // and holds the text.
        EXPECT_TRUE(IsColour(*host, box.left + 1, box.top + 1, kYellow)) << smoothing;
        EXPECT_TRUE(IsColour(*host, box.right - 1, box.bottom - 1, kYellow)) << smoothing;
        EXPECT_TRUE(IsColour(*host, box.left, (box.top + box.bottom) / 2, kRed)) << smoothing;
        EXPECT_TRUE(IsColour(*host, (box.left + box.right) / 2, box.top, kRed)) << smoothing;
        // A count with a wide tolerance, because the exact glyph pixels depend on the font and on
        // smoothing.
        EXPECT_GT(CountNear(*host, drawn, kBlue, 60), 20) << smoothing;
        EXPECT_EQ(CountNear(*host, RECT{box.left - 6, box.top - 6, box.right + 6, box.top - 1}, kBlue, 60), 0);
        // The wedge leaves the bottom edge near the left corner and ends at
        // the anchor.
        // (The antialiased surface spreads the thin tip over its neighbours.)
        EXPECT_GE(CountNear(*host, RECT{99, 79, 102, 82}, kRed, 40), 1) << smoothing;
        const int bw = text.cx + 3, bh = text.cy + 2;
        // This repeats the wedge's geometry to find a point inside it. For a 53 x 18 box the
        // offset is min(6, 4) = 4 and the width min(13, 16) = 13, so the base is centred on (114,
        // 68). Halfway to the anchor is (107, 74).
        const int offset = std::min(bw / 8, 4), width = std::min<int>(bw / 4, static_cast<int>(0.9 * bh));
        const POINT baseMiddle{box.left + offset + width / 2, box.bottom};
        const POINT inWedge{(baseMiddle.x + 100) / 2, (baseMiddle.y + 80) / 2};
        EXPECT_TRUE(IsColour(*host, inWedge.x, inWedge.y, kYellow, 60)) << smoothing;
        // Beside the wedge, below the box: the map.
        EXPECT_TRUE(IsColour(*host, box.right - 2, inWedge.y, 0xFFFFFF, 0)) << smoothing;
        // Left of the anchor at the same height: the wedge leans right towards the box, so nothing
        // is drawn here.
        EXPECT_TRUE(IsColour(*host, 100 - 4, inWedge.y, 0xFFFFFF, 0)) << smoothing;
    }
}

TEST(CalloutsOnTheMap, ASecondCalloutAtTheSameAnchorTakesAnotherCorner) {
    for (int32_t smoothing : kSmoothingModes) {
        ComPtr<ICMap> map = NewOverlayMap(smoothing);
        ComPtr<ICallouts> callouts = CalloutsOf(map.get());
        std::vector<ComPtr<ICallout>> at;
        for (int i = 0; i < 5; ++i) at.push_back(AddCallout(callouts.get(), 100, 80, u"Corner"));
        RenderToHost(map.get());
        const SIZE text = TextSize(at[0].get());
        const int bw = text.cx + 3, bh = text.cy + 2;
        // Upper right, lower right, upper left, lower left; the fifth finds
        // no corner free and is drawn where the first is.
        const POINT corners[5] = {{104, 80 - 12 - bh}, {104, 92}, {100 - 4 - bw, 80 - 12 - bh}, {100 - 4 - bw, 92},
                                  {104, 80 - 12 - bh}};
        for (int i = 0; i < 5; ++i) {
            const RECT drawn = DrawnRect(at[i].get());
            EXPECT_EQ(drawn.left, corners[i].x + 2) << i << " smoothing " << smoothing;
            EXPECT_EQ(drawn.top, corners[i].y + 1) << i << " smoothing " << smoothing;
        }

        // Where two drawn texts overlap the later one answers, and the
        // earlier gains no reference.
        const RECT first = DrawnRect(at[0].get());
        // AddRef returns the count including the new reference, so one less is the count before
        // the call. The Release that follows restores it.
        const ULONG before = at[0]->AddRef() - 1;
        at[0]->Release();
        ComPtr<ICallout> hit;
        // The first and fifth texts have the same rectangle, so this point lies in both.
        ASSERT_EQ(callouts->GetCalloutAt(first.left, first.top, hit.put()), S_OK);
        EXPECT_EQ(hit.get(), at[4].get());
        // Read while hit is still alive, so a reference wrongly kept on the first Callout would
        // show up in the count.
        const ULONG after = at[0]->AddRef() - 1;
        at[0]->Release();
        EXPECT_EQ(after, before);
    }
}

TEST(CalloutsOnTheMap, GetCalloutAtCountsTheLeftAndTopEdgesOnly) {
    ComPtr<ICMap> map = NewOverlayMap(0);
    ComPtr<ICallouts> callouts = CalloutsOf(map.get());
    ComPtr<ICallout> callout = AddCallout(callouts.get(), 100, 80, u"Edge");
    RenderToHost(map.get());
    const RECT r = DrawnRect(callout.get());
    // In an empty rectangle the probes would contradict each other, so the test stops here if
    // nothing was drawn.
    ASSERT_GT(r.right, r.left);
    struct Probe {
        LONG x, y;
        bool found;
    };
    // For a text rectangle 106, 51, 156, 67, the point (155, 66) hits while (156, 51) and (106,
    // 67) miss. The probe at left - 1 is still inside the balloon's box, so only the text area
    // counts.
    const Probe probes[] = {
        {r.left, r.top, true},           {r.right - 1, r.bottom - 1, true}, {r.right, r.top, false},
        {r.left, r.bottom, false},       {r.left - 1, r.top, false},        {r.left, r.top - 1, false},
        {r.right - 1, r.top, true},      {r.left, r.bottom - 1, true},
    };
    for (const Probe& p : probes) {
        ComPtr<ICallout> hit;
        ASSERT_EQ(callouts->GetCalloutAt(p.x, p.y, hit.put()), S_OK);
        EXPECT_EQ(hit.get() == callout.get(), p.found) << p.x << "," << p.y;
    }
}

TEST(CalloutsOnTheMap, CalloutsOutsideTheViewOrWithoutTextAreNotDrawn) {
    ComPtr<ICMap> map = NewOverlayMap(0);
    ComPtr<ICallouts> callouts = CalloutsOf(map.get());
    ComPtr<ICallout> inside = AddCallout(callouts.get(), 100, 80, u"In");
    ComPtr<ICallout> outside = AddCallout(callouts.get(), 500, 80, u"Out");
    ComPtr<ICallout> empty = AddCallout(callouts.get(), 50, 50, u"");
    RenderToHost(map.get());
    EXPECT_NE(Coords(inside.get()), u"");
    EXPECT_EQ(Coords(outside.get()), u"");
    EXPECT_EQ(Coords(empty.get()), u"");

    // Moved out of the view, the callout loses its rectangle at the next
    // render.
    inside->put_X(-300);
    const auto host = RenderToHost(map.get());
    EXPECT_EQ(Coords(inside.get()), u"");
    // Only the Callouts use yellow here, so none in the whole picture means that no balloon was
    // left behind.
    EXPECT_EQ(CountNear(*host, RECT{0, 0, kMapWidth, kMapHeight}, kYellow), 0);
}

// Balloons near each other: each is placed with its whole drawn box, so
// two anchors one text width apart do not get overlapping balloons. The
// left one is so near the edge that only its right-hand corners fit.
TEST(CalloutsOnTheMap, PlacedBalloonsDoNotOverlap) {
    ComPtr<ICMap> map = NewOverlayMap(0);
    ComPtr<ICallouts> callouts = CalloutsOf(map.get());
    ComPtr<ICallout> left = AddCallout(callouts.get(), 5, 80, u"Neighbour");
    const SIZE text = TextSize(left.get());
    // For a text 50 wide the anchors are at 5 and 56. The left box spans 9 to 62 and an upper
    // right box for the second would start at 60, so the second has to take another corner.
    ComPtr<ICallout> right = AddCallout(callouts.get(), 5 + text.cx + 1, 80, u"Neighbour");
    RenderToHost(map.get());
    // Coords gives only the text, so the boxes are rebuilt first. In the case above the texts
    // would end at 61 and start at 62, and comparing them alone would miss the overlap.
    const RECT a = BoxOf(DrawnRect(left.get())), b = BoxOf(DrawnRect(right.get()));
    EXPECT_FALSE(Intersect(a, b)) << a.left << "," << a.top << "," << a.right << "," << a.bottom << " / " << b.left
                                  << "," << b.top << "," << b.right << "," << b.bottom;
}

TEST(CalloutsOnTheMap, CalloutsLieOverMapUnitItemsAndUnderPixelItems) {
    for (int32_t smoothing : kSmoothingModes) {
        ComPtr<ICMap> map = NewOverlayMap(smoothing);
        ComPtr<ICallout> callout = AddCallout(CalloutsOf(map.get()).get(), 100, 80, u"Between");
        ComPtr<ISymbol> blue = Create<ISymbol>(CLSID_Symbol, IID_ISymbol);
        blue->put_FillStyle(mcSolidFill);
        blue->put_FillColor(kBlue);
        blue->put_LineColor(kBlue);
        ComPtr<ISymbol> green = Create<ISymbol>(CLSID_Symbol, IID_ISymbol);
        green->put_FillStyle(mcSolidFill);
        green->put_FillColor(kGreen);
        green->put_LineColor(kGreen);
        // Pixel items queued first still come after the callouts.
        map->put_DrawingUnits(mcPixels);
        // This covers only the columns up to 110, so it crosses the left end of the balloon, which
        // starts at 104, and leaves the right end free.
        map->DrawRectangle(0, 0, 110, 160, green.get());
        map->put_DrawingUnits(mcMapUnits);
        map->DrawRectangle(0, 160, 200, 0, blue.get());
        const auto host = RenderToHost(map.get());
        const RECT box = BoxOf(DrawnRect(callout.get()));
        EXPECT_TRUE(IsColour(*host, box.right - 2, box.bottom - 2, kYellow)) << smoothing;
        EXPECT_TRUE(IsColour(*host, box.left + 1, box.bottom - 2, kGreen)) << smoothing;
        // Right of the green rectangle and below the balloon, so the blue map-unit item shows
        // here. It proves that item was drawn and that the balloon lies over it.
        EXPECT_TRUE(IsColour(*host, 150, 150, kBlue)) << smoothing;
    }
}

TEST(CalloutsOnTheMap, AFontOfNothingDrawsWithTheDefaultFont) {
    ComPtr<ICMap> map = NewOverlayMap(0);
    ComPtr<ICallout> callout = AddCallout(CalloutsOf(map.get()).get(), 100, 80, u"Default");
    ASSERT_EQ(callout->put_Font(nullptr), S_OK);
    RenderToHost(map.get());
    const RECT drawn = DrawnRect(callout.get());
    // A newly made Font stands for the default. It is measured apart from the Callout, because
    // reading the Callout's own font would make one and hide the case of having none.
    ComPtr<ICFont> font = Create<ICFont>(CLSID_Font, IID_ICFont);
    int32_t w = 0, h = 0;
    font->GetStringWidth(BStr(u"Default").get(), &w);
    font->GetStringHeight(BStr(u"Default").get(), &h);
    EXPECT_EQ(drawn.right - drawn.left, w);
    EXPECT_EQ(drawn.bottom - drawn.top, h);
}

}  // namespace
}  // namespace korvel::test
