// Device context state: objects, SaveDC/RestoreDC, coordinate spaces, clip.
#include "Canvas.h"

#include "platform/gdil/DrawState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using korvel::test::Canvas;
using korvel::test::Selected;

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kRed = 0x0000FF;

// Changes objects, modes, colours, origin, clip, transform and position on top of one saved level,
// then expects a single RestoreDC to bring back the defaults. The pen and brush are deleted only
// after that restore has taken them out of the context.
TEST(DcState, RestoreBringsBackEveryAttributeAndObject) {
    Canvas canvas(20, 20);
    HDC dc = canvas.Dc();
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HBRUSH brush = CreateSolidBrush(kRed);
    HGDIOBJ defaultPen = GetCurrentObject(dc, OBJ_PEN);
    HGDIOBJ defaultBrush = GetCurrentObject(dc, OBJ_BRUSH);
    EXPECT_EQ(defaultPen, GetStockObject(BLACK_PEN));
    EXPECT_EQ(defaultBrush, GetStockObject(WHITE_BRUSH));

    int saved = SaveDC(dc);
    EXPECT_EQ(saved, 1);
    SelectObject(dc, pen);
    SelectObject(dc, brush);
    SetBkMode(dc, TRANSPARENT);
    SetBkColor(dc, 0x123456);
    SetTextColor(dc, 0x654321);
    SetTextAlign(dc, TA_CENTER | TA_BASELINE);
    SetROP2(dc, R2_MASKPEN);
    SetViewportOrgEx(dc, 5, 6, nullptr);
    IntersectClipRect(dc, 0, 0, 3, 3);
    SetGraphicsMode(dc, GM_ADVANCED);
    XFORM shift{1, 0, 0, 1, 2, 2};
    SetWorldTransform(dc, &shift);
    MoveToEx(dc, 7, 8, nullptr);
    EXPECT_EQ(SaveDC(dc), 2);

    ASSERT_TRUE(RestoreDC(dc, saved));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), defaultPen);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), defaultBrush);
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetBkColor(dc), kWhite);
    EXPECT_EQ(GetTextColor(dc), kBlack);
    EXPECT_EQ(GetTextAlign(dc), TA_LEFT | TA_TOP);
    EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
    EXPECT_EQ(GetGraphicsMode(dc), GM_COMPATIBLE);
    POINT origin{}, position{};
    GetViewportOrgEx(dc, &origin);
    GetCurrentPositionEx(dc, &position);
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(position.x, 0);
    // GetClipRgn fills an existing region, so an empty one is made first. It answers 1 when the
    // context has a clip and 0 when it has none, which is not the same as an empty clip.
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(dc, clip), 0) << "no clip before the save";
    XFORM xf{};
    GetWorldTransform(dc, &xf);
    EXPECT_EQ(xf.eDx, 0);
    EXPECT_FALSE(RestoreDC(dc, 1)) << "level 2 went with level 1";
    DeleteObject(clip);
    DeleteObject(pen);
    DeleteObject(brush);
}

// The one look-up gives what the separate calls give, after selections,
// an origin and a clip, and again after RestoreDC.
TEST(DcState, DrawStateAnswersAsTheSeparateCalls) {
    Canvas canvas(20, 20);
    HDC dc = canvas.Dc();
    HPEN pen = CreatePen(PS_DASH, 1, kRed);
    HBRUSH brush = CreateSolidBrush(kRed);
    // ASSERT_TRUE returns from the lambda alone, so after a failed look-up the comparisons of that
    // call are skipped and the test goes on with the next state. The expected values are read
    // afresh at each call, and `when` tells which state failed.
    auto expectSame = [&](const char* when) {
        korvel::gdil::DrawState state;
        ASSERT_TRUE(korvel::gdil::GetDrawState(dc, &state)) << when;
        EXPECT_EQ(state.pen, GetCurrentObject(dc, OBJ_PEN)) << when;
        EXPECT_EQ(state.brush, GetCurrentObject(dc, OBJ_BRUSH)) << when;
        POINT origin{};
        GetViewportOrgEx(dc, &origin);
        EXPECT_EQ(state.viewportOrigin.x, origin.x) << when;
        EXPECT_EQ(state.viewportOrigin.y, origin.y) << when;
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        const bool clipped = GetClipRgn(dc, region) == 1;
        EXPECT_EQ(state.hasClip, clipped) << when;
        RECT box{};
        if (clipped && GetRgnBox(region, &box) != ERROR) {
            EXPECT_EQ(state.clip.left, box.left) << when;
            EXPECT_EQ(state.clip.top, box.top) << when;
            EXPECT_EQ(state.clip.right, box.right) << when;
            EXPECT_EQ(state.clip.bottom, box.bottom) << when;
        }
        DeleteObject(region);
    };
    expectSame("new");
    const int saved = SaveDC(dc);
    SelectObject(dc, pen);
    SelectObject(dc, brush);
    SetViewportOrgEx(dc, 5, 6, nullptr);
    // The rectangle is logical and the origin is already (5, 6), so in device coordinates the clip
    // is (6, 8) to (13, 15). GetRgnBox reports those numbers, and DrawState has to give the same.
    IntersectClipRect(dc, 1, 2, 8, 9);
    expectSame("selected, moved and clipped");
    RestoreDC(dc, saved);
    expectSame("restored");

    korvel::gdil::DrawState state;
    EXPECT_FALSE(korvel::gdil::GetDrawState(reinterpret_cast<HDC>(pen), &state)) << "a pen is no device context";
    EXPECT_FALSE(korvel::gdil::GetDrawState(nullptr, &state));
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST(DcState, RestoreLevels) {
    Canvas canvas(4, 4);
    HDC dc = canvas.Dc();
    struct Step {
        int restore;
        bool ok;
        int bkColourAfter;
    };
    // Save three states holding colours 1, 2, 3, then set 4.
    for (int i = 1; i <= 3; ++i) {
        SetBkColor(dc, i);
        SaveDC(dc);
    }
    SetBkColor(dc, 4);
    // A positive level is counted from the bottom of the stack, a negative one back from the top.
    // The steps share one context, so their order matters: -1 pops the third save and leaves two,
    // which is why -3 then fails. A refused step must leave the colour of the step before it.
    Step steps[] = {
        {0, false, 4},   // zero is no level
        {4, false, 4},   // beyond the stack
        {-1, true, 3},   // the latest
        {-3, false, 3},  // only two left now
        {1, true, 1},    // the first, dropping the second
        {-1, false, 1},  // nothing left
    };
    for (const Step& s : steps) {
        EXPECT_EQ(RestoreDC(dc, s.restore) != 0, s.ok) << s.restore;
        EXPECT_EQ(GetBkColor(dc), static_cast<COLORREF>(s.bkColourAfter)) << s.restore;
    }
}

TEST(DcState, DeletedSelectedObjectsKeepDrawingAndStaleHandlesFail) {
    Canvas canvas(10, 10);
    HDC dc = canvas.Dc();
    HBRUSH brush = CreateSolidBrush(kRed);
    HGDIOBJ old = SelectObject(dc, brush);
    // Deleting a selected brush succeeds and makes the handle invalid at once, yet the context
    // goes on filling with it until another brush is selected. The checks after the rectangle show
    // that the handle can no longer be selected, deleted or queried.
    EXPECT_TRUE(DeleteObject(brush));
    Rectangle(dc, 0, 0, 10, 10);
    EXPECT_EQ(canvas.At(5, 5), kRed) << "the context still holds the brush";
    EXPECT_EQ(SelectObject(dc, brush), nullptr) << "its handle is gone";
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_EQ(GetObjectType(brush), 0u);
    SelectObject(dc, old);
    EXPECT_FALSE(DeleteObject(dc)) << "contexts go through DeleteDC";
    EXPECT_EQ(SelectObject(dc, reinterpret_cast<HGDIOBJ>(0x1234)), nullptr);
    EXPECT_EQ(SelectObject(dc, GetStockObject(DEFAULT_PALETTE)), nullptr) << "palettes use SelectPalette";
}

TEST(DcState, ObjectsDescribeThemselves) {
    HPEN cosmetic = CreatePen(PS_DOT, 0, 0x010203);
    LOGBRUSH solid{BS_SOLID, 0x0A0B0C, 0};
    HPEN geometric = ExtCreatePen(PS_GEOMETRIC | PS_DASHDOT | PS_ENDCAP_FLAT | PS_JOIN_MITER, 4, &solid, 0, nullptr);
    LOGPEN pen{};
    EXPECT_EQ(GetObjectW(cosmetic, 0, nullptr), static_cast<int>(sizeof(LOGPEN)));
    GetObjectW(cosmetic, sizeof pen, &pen);
    EXPECT_EQ(pen.lopnStyle, static_cast<UINT>(PS_DOT));
    EXPECT_EQ(pen.lopnColor, 0x010203u);
    EXPECT_EQ(GetObjectType(geometric), OBJ_EXTPEN);
    EXPECT_EQ(GetObjectW(geometric, sizeof pen, &pen), 0) << "an extended pen needs room for EXTLOGPEN";
    EXTLOGPEN ext{};
    ASSERT_EQ(GetObjectW(geometric, sizeof ext, &ext), static_cast<int>(sizeof ext));
    EXPECT_EQ(ext.elpPenStyle & PS_STYLE_MASK, static_cast<DWORD>(PS_DASHDOT));
    EXPECT_EQ(ext.elpPenStyle & PS_ENDCAP_MASK, PS_ENDCAP_FLAT);
    EXPECT_EQ(ext.elpWidth, 4u);
    EXPECT_EQ(ext.elpColor, 0x0A0B0Cu);
    HBRUSH hatch = CreateHatchBrush(HS_BDIAGONAL, 0x112233);
    LOGBRUSH brush{};
    GetObjectW(hatch, sizeof brush, &brush);
    EXPECT_EQ(brush.lbStyle, BS_HATCHED);
    EXPECT_EQ(brush.lbHatch, static_cast<ULONG_PTR>(HS_BDIAGONAL));
    // Hatch styles run from 0 (HS_HORIZONTAL) to 5 (HS_DIAGCROSS), so 6 is the first value out of
    // range.
    EXPECT_EQ(CreateHatchBrush(6, 0), nullptr);

    Canvas canvas(33, 7, 32);
    BITMAP bm{};
    ASSERT_EQ(GetObjectW(canvas.Bitmap(), sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 33);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_NE(bm.bmBits, nullptr);
    DIBSECTION section{};
    // The buffer size picks the answer: the same bitmap handle fills a BITMAP above and a full
    // DIBSECTION here. At 32 bits a row is already a multiple of four bytes, so 33 pixels take 132
    // bytes and seven rows 924, without padding.
    ASSERT_EQ(GetObjectW(canvas.Bitmap(), sizeof section, &section), static_cast<int>(sizeof section));
    EXPECT_EQ(section.dsBmih.biHeight, 7);
    EXPECT_EQ(section.dsBmih.biSizeImage, 33u * 4 * 7);
    for (HGDIOBJ o : {static_cast<HGDIOBJ>(cosmetic), static_cast<HGDIOBJ>(geometric), static_cast<HGDIOBJ>(hatch)})
        DeleteObject(o);
}

TEST(DcState, DibSectionsArePaddedBottomUpRows) {
    struct Case {
        int width;
        int bits;
        int rowBytes;
    } cases[] = {{1, 24, 4}, {3, 24, 12}, {5, 24, 16}, {47, 24, 144}, {3, 32, 12}};
    for (const Case& c : cases) {
        Canvas canvas(c.width, 3, c.bits);
        SetPixel(canvas.Dc(), 0, 0, kRed);  // top-left: last stored row
        BITMAP bm{};
        GetObjectW(canvas.Bitmap(), sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidthBytes, c.rowBytes) << c.width << "x" << c.bits;
        const uint8_t* bits = static_cast<const uint8_t*>(bm.bmBits);
        // Three rows are stored from the bottom up, so the top one starts after two full rows.
        // Bytes within a pixel run blue, green, red, hence the offset of 2; for width 5 that is
        // byte 2 * 16 + 2 = 34.
        EXPECT_EQ(bits[2 * c.rowBytes + 2], 255) << "red of the top row, stored last";
    }
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, 4, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr) << "24 and 32 bits only";
    info.bmiHeader.biBitCount = 24;
    // A row takes 210,000 bytes, so the whole section would need 14,700,000,000. Cut to 32 bits
    // that product is 1,815,098,112, which is below 2 GiB, so a size check made in 32-bit
    // arithmetic would let it through.
    info.bmiHeader.biWidth = 70000;
    info.bmiHeader.biHeight = 70000;
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr) << "beyond 2 GiB";
    EXPECT_EQ(bits, nullptr);
}

TEST(DcState, ViewportOriginMovesDrawingAndLogicalClip) {
    Canvas canvas(30, 30);
    HDC dc = canvas.Dc();
    SetViewportOrgEx(dc, 10, 5, nullptr);
    Selected brush(dc, CreateSolidBrush(kRed));
    Rectangle(dc, 0, 0, 4, 4);
    EXPECT_EQ(canvas.At(10, 5), kBlack);
    EXPECT_EQ(canvas.At(11, 6), kRed);
    EXPECT_EQ(canvas.At(9, 5), kWhite);
    POINT p{1, 1};
    LPtoDP(dc, &p, 1);
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, 6);
    // IntersectClipRect takes logical coordinates; regions are device ones.
    IntersectClipRect(dc, 0, 0, 2, 2);
    RECT box{};
    // GetClipBox answers in logical coordinates and so gives back 0 and 2, while the region from
    // GetClipRgn holds device ones: left 0 + 10 = 10, bottom 2 + 5 = 7.
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 2);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_EQ(GetClipRgn(dc, region), 1);
    RECT device{};
    GetRgnBox(region, &device);
    EXPECT_EQ(device.left, 10);
    EXPECT_EQ(device.bottom, 7);
    DeleteObject(region);
}

TEST(DcState, ClipSaveIntersectRestore) {
    // How a picture is drawn inside another: save the clip, narrow it,
    // draw, put the old clip back.
    Canvas canvas(20, 20);
    HDC dc = canvas.Dc();
    IntersectClipRect(dc, 2, 2, 18, 18);
    HRGN saved = CreateRectRgn(0, 0, 0, 0);
    int had = GetClipRgn(dc, saved);
    ASSERT_EQ(had, 1);
    // The new clip is the overlap of both rectangles, (10, 2) to (18, 18): 8 columns by 16 rows.
    EXPECT_EQ(IntersectClipRect(dc, 10, 0, 30, 30), SIMPLEREGION);
    RECT all{0, 0, 20, 20};
    FillSolidRect(dc, &all, kRed);
    EXPECT_EQ(canvas.Count(kRed), 8 * 16);
    EXPECT_EQ(canvas.At(17, 17), kRed);
    EXPECT_EQ(canvas.At(18, 17), kWhite);
    // IntersectClipRect can only narrow a clip, so widening it again takes SelectClipRgn, which
    // replaces it. A context that had no clip must get null here and not the empty region, which
    // would shut out all drawing.
    SelectClipRgn(dc, had == 1 ? saved : nullptr);
    FillSolidRect(dc, &all, kBlack);
    EXPECT_EQ(canvas.Count(kBlack), 16 * 16);
    EXPECT_EQ(IntersectClipRect(dc, 30, 30, 40, 40), NULLREGION);
    EXPECT_EQ(SelectClipRgn(dc, nullptr), SIMPLEREGION);
    FillSolidRect(dc, &all, kWhite);
    EXPECT_EQ(canvas.Count(kWhite), 400);
    DeleteObject(saved);
}

TEST(DcState, WorldTransformRotatesFigures) {
    Canvas canvas(41, 41);
    HDC dc = canvas.Dc();
    XFORM quarter{0, 1, -1, 0, 0, 0};  // 90 degrees, clockwise on screen
    EXPECT_FALSE(SetWorldTransform(dc, &quarter)) << "only in advanced mode";
    ASSERT_EQ(SetGraphicsMode(dc, GM_ADVANCED), GM_COMPATIBLE);
    // About (20, 20): translate so the centre stays.
    quarter.eDx = 20 - 20 * 0 + 20 * 1;
    quarter.eDy = 20 - 20 * 0 - 20 * 1;
    // A point goes to (-y + eDx, x + eDy). With eDx = 40 and eDy = 0 the centre (20, 20) maps to
    // itself, and the rectangle below, x 25 to 35 and y 18 to 23, lands on x 17 to 22 and y 25 to
    // 35. That covers (20, 30) and leaves (30, 20) white.
    ASSERT_TRUE(SetWorldTransform(dc, &quarter));
    Selected brush(dc, CreateSolidBrush(kRed));
    Selected pen(dc, CreatePen(PS_NULL, 0, 0));
    Rectangle(dc, 25, 18, 35, 23);  // right of the centre
    EXPECT_EQ(canvas.At(20, 30), kRed) << "now below the centre" << canvas.Picture(kRed, kWhite);
    EXPECT_EQ(canvas.At(30, 20), kWhite);
    EXPECT_EQ(SetGraphicsMode(dc, GM_COMPATIBLE), 0) << "not while a transform is set";
    // The context leaves advanced mode only once the transform is the identity; SetGraphicsMode
    // returns the former mode on success and 0 on failure.
    EXPECT_TRUE(ModifyWorldTransform(dc, nullptr, MWT_IDENTITY));
    EXPECT_EQ(SetGraphicsMode(dc, GM_COMPATIBLE), GM_ADVANCED);
    // Its determinant is 1 * 1 - 1 * 1 = 0, so it folds the plane onto a line and has no inverse.
    XFORM singular{1, 1, 1, 1, 0, 0};
    SetGraphicsMode(dc, GM_ADVANCED);
    EXPECT_FALSE(SetWorldTransform(dc, &singular));
    XFORM scale{2, 0, 0, 2, 0, 0}, shift{1, 0, 0, 1, 3, 0};
    SetWorldTransform(dc, &scale);
    ModifyWorldTransform(dc, &shift, MWT_LEFTMULTIPLY);  // shift first, then scale
    // With the shift before the scale, x becomes (1 + 3) * 2 = 8; scaling first would give 1 * 2 +
    // 3 = 5. The second shift comes after both, so the same point moves on to 8 + 3 = 11.
    POINT p{1, 0};
    LPtoDP(dc, &p, 1);
    EXPECT_EQ(p.x, 8);
    ModifyWorldTransform(dc, &shift, MWT_RIGHTMULTIPLY);  // then shift again
    p = POINT{1, 0};
    LPtoDP(dc, &p, 1);
    EXPECT_EQ(p.x, 11);
}

}  // namespace
