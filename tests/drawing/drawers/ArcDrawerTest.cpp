// Line styles: pens, passes, railroad ticks, casings and arrowheads.
#include "drawing/drawers/CArcDrawer.h"
#include "drawing/screen/CScreenShapes.h"
#include "drawing/screen/CShape32scr.h"
#include "drawing/drawers/DrawerSurface.h"

#include <gtest/gtest.h>

namespace {

using namespace korvel;
using namespace korvel::testing;

// COLORREF keeps red in the low byte, so this is red 0x10, green 0x20, blue 0x40. It differs from
// white and from kInner, so a pixel's colour tells which pen was the last to touch it.
constexpr COLORREF kLine = 0x402010;
constexpr COLORREF kInner = 0x20C0F0;

// Draws a horizontal line along y = 30 as a layer would: pass 1, then the
// deferred passes.
void DrawLayerLine(DrawerSurface& s, int style, int width) {
    Held<CArcDrawer> drawer(style);
    drawer->SetSize(width, width);
    drawer->SetLineColor(kLine);
    drawer->SetInnerColor(kInner);
    POINT line[3] = {{5, 30}, {50, 30}, {95, 30}};
    {
        // The scope ends the attachment before the deferred passes run. A failed ASSERT leaves
        // only this helper, not the test that called it, which goes on to its own checks.
        Attached attached(drawer.drawer, &s.dc);
        ASSERT_TRUE(attached.ok);
        EXPECT_TRUE(drawer->DrawPolyline(&s.dc, line, 3));
    }
    CShape32scr shape;
    // The shape lives on the stack. This reference is not given back here, so users that pair
    // their own AddRef and Release cannot bring the count down to zero.
    shape.AddRef();
    shape.SetKind(1);
    shape.SetPart(shape.BeginPart(), line, 3);
    CScreenShapes deferred;
    // A drawer with one pass has finished with DrawPolyline, so the deferred list stays empty for
    // it and the Draw below adds nothing.
    if (drawer->GetPassCount() > 1) { ASSERT_TRUE(deferred.Add(&shape, drawer.drawer)); }
    deferred.Draw(&s.dc);
    // The pass number must be back at 1, or the next thing drawn on this surface would start in a
    // later pass.
    EXPECT_EQ(s.dc.GetPassNumber(), 1);
}

TEST(CArcDrawer, EveryStyleAtWidthsZeroOneAndThree) {
    using Colours = std::set<COLORREF>;
    // The sets are compared whole: `line` fails on a single white pixel, while `dashed` needs at
    // least one pixel of the pen and one gap.
    const Colours none{kWhite}, line{kLine}, dashed{kLine, kWhite}, inner{kInner}, innerDashes{kInner, kWhite},
        innerOverCasing{kLine, kInner};
    struct Case {
        int style;
        // Style 8 shows how the columns differ: at width 0 the casing is a null pen and white
        // shows between the inner dashes, from width 1 on the casing's colour fills those gaps.
        Colours width0, width1, width3;  // along the middle of the line after all passes
        const char* why;
    } cases[] = {
        {0, none, none, none, "the null pen draws nothing"},
        {1, none, line, line, "width 0 always gives a null pen"},
        {2, none, dashed, dashed, "dashes keep their gaps, cosmetic and geometric"},
        {3, none, dashed, dashed, ""},
        {4, none, dashed, dashed, ""},
        {5, none, dashed, dashed, ""},
        {6, none, line, line, "the railroad's rail is solid"},
        {7, none, line, inner, "below width 3 the inner pen is null"},
        {8, innerDashes, innerOverCasing, innerOverCasing, "the inner dashes keep width 1 even at width 0"},
        {9, innerDashes, innerOverCasing, innerOverCasing, ""},
        {10, innerDashes, innerOverCasing, innerOverCasing, ""},
        {11, innerDashes, innerOverCasing, innerOverCasing, ""},
        {12, line, line, line, "the one-pixel centre line comes last"},
        {13, none, line, line, "arrows: the shaft away from the heads"},
        {14, none, line, line, ""},
        {15, none, line, line, ""},
    };
    for (const Case& c : cases) {
        const Colours* expected[3] = {&c.width0, &c.width1, &c.width3};
        const int widths[3] = {0, 1, 3};
        for (int i = 0; i < 3; ++i) {
            DrawerSurface s;
            DrawLayerLine(s, c.style, widths[i]);
            // Columns 30 to 70 keep clear of the arrowheads. At width 3 a head is 11 / tan(0.6) =
            // 16 pixels long, so the two reach from the ends at 5 and 95 only to about 21 and 79.
            EXPECT_EQ(s.RowColours(30, 30, 70), *expected[i])
                << "style " << c.style << " width " << widths[i] << ": " << c.why;
            // A three-pixel casing covers the rows beside the middle.
            bool thick = widths[i] == 3 && c.style != 0;
            if (c.style != mcRailRoad) {  // its ticks cross the rows beside it
                EXPECT_EQ(s.RowColours(31, 30, 70).count(kLine) == 1, thick) << "style " << c.style << " width " << widths[i];
            }
        }
    }
}

// CreatePen keeps dashes only up to width 1 and draws wider ones solid, so a broken line from
// width 2 on needs an extended geometric pen. Solid lines stay plain pens at any width, and width
// 0 gives the null pen whatever the style.
TEST(CArcDrawer, DashedPensAreCosmeticBelowWidthTwoAndGeometricAbove) {
    struct Case {
        int style, width;
        DWORD objectType;
        DWORD penStyle;
    } cases[] = {
        {PS_DASH, 1, OBJ_PEN, PS_DASH},
        {PS_DASH, 3, OBJ_EXTPEN, PS_GEOMETRIC | PS_DASH},
        {PS_DOT, 2, OBJ_EXTPEN, PS_GEOMETRIC | PS_DOT},
        {PS_SOLID, 5, OBJ_PEN, PS_SOLID},
        {PS_DASH, 0, OBJ_PEN, PS_NULL},
        {PS_SOLID, 0, OBJ_PEN, PS_NULL},
    };
    for (const Case& c : cases) {
        HPEN pen = MakeDrawerPen(c.style, c.width, kLine);
        ASSERT_NE(pen, nullptr);
        EXPECT_EQ(GetObjectType(pen), c.objectType) << c.style << " at " << c.width;
        // Plain and extended pens fill different structures in GetObject, so the object type
        // decides which one is read.
        if (c.objectType == OBJ_EXTPEN) {
            EXTLOGPEN ext{};
            GetObjectW(pen, sizeof ext, &ext);
            // The masks drop the bits for end caps and joins, which the table does not state.
            EXPECT_EQ(ext.elpPenStyle & (PS_TYPE_MASK | PS_STYLE_MASK), c.penStyle);
            EXPECT_EQ(ext.elpWidth, static_cast<DWORD>(c.width));
        } else {
            LOGPEN logPen{};
            GetObjectW(pen, sizeof logPen, &logPen);
            EXPECT_EQ(logPen.lopnStyle & PS_STYLE_MASK, c.penStyle) << c.style << " at " << c.width;
        }
        DeleteObject(pen);
    }
}

// At width 4 the margin equals the width, except for the railroad, whose ticks stand out beside
// the rail and need 8.
TEST(CArcDrawer, PassCountsAndMargins) {
    struct Case {
        int style, passes, marginAt4;
    } cases[] = {{0, 1, 4}, {1, 1, 4}, {5, 1, 4}, {6, 1, 8}, {7, 2, 4}, {11, 2, 4}, {12, 3, 4}, {13, 1, 4}, {15, 1, 4}};
    for (const Case& c : cases) {
        Held<CArcDrawer> drawer(c.style);
        drawer->SetSize(4, 4);
        EXPECT_EQ(drawer->GetPassCount(), c.passes) << c.style;
        EXPECT_EQ(drawer->GetMargin(), c.marginAt4) << c.style;
    }
    // Valid styles run from 0 to 15. The two values just outside that range must leave the style
    // at 3.
    Held<CArcDrawer> drawer(3);
    drawer->SetLineStyle(16);
    drawer->SetLineStyle(-1);
    EXPECT_EQ(drawer->GetLineStyle(), 3) << "out-of-range styles are ignored";
}

TEST(CArcDrawer, RailroadTicksAreSpacedByFiveWidths) {
    // Width 1: spacing 8, ticks 2 * 2 long, each centred 8 pixels further
    // along than its base point.
    struct Case {
        int length;
        bool tick;
    } cases[] = {{7, true}, {3, false}, {12, true}};
    // A tick does not need a whole spacing of line: with length 7 the segment ends at x = 17, yet
    // a tick stands at 10 + 8 = 18. Length 3 is too short for one.
    for (const Case& c : cases) {
        DrawerSurface s;
        Held<CArcDrawer> drawer(mcRailRoad);
        drawer->SetLineColor(kLine);
        Attached attached(drawer.drawer, &s.dc);
        ASSERT_TRUE(drawer->DrawSegment(&s.dc, 10, 30, 10 + c.length, 30));
        // A tick 4 long centred on y = 30 runs from 28 up to, but not including, 32, so rows 28
        // and 31 are its two ends.
        EXPECT_EQ(s.At(18, 28) == kLine, c.tick) << "length " << c.length;
        EXPECT_EQ(s.At(18, 31) == kLine, c.tick) << "length " << c.length;
        int onLine = 0;
        for (int x = 0; x < 100; ++x) onLine += s.At(x, 30) == kLine;
        // Whatever is not white and not in row 30 must belong to a tick, so the two counts are
        // equal exactly when there is none.
        EXPECT_EQ(s.CountNot(kWhite) > onLine, c.tick) << "length " << c.length << ": pixels off the rail";
    }
}

TEST(CArcDrawer, ArrowHeadsSitOnTheTipsInsideTheSurface) {
    // Width 1: head size 8, so a head 8 wide and 8 / tan(0.6) = 11.7 long.
    struct Case {
        int style;
        POINT first, last;
        bool headAtEnd, headAtStart;
        const char* why;
    } cases[] = {
        {mcArrowEnd, {10, 30}, {60, 30}, true, false, ""},
        {mcArrowStart, {10, 30}, {60, 30}, false, true, ""},
        {mcArrowBoth, {10, 30}, {60, 30}, true, true, "two points: one line joins the heads"},
        {mcArrowEnd, {10, 30}, {160, 30}, false, false, "the tip outside the surface: no head"},
    };
    for (const Case& c : cases) {
        DrawerSurface s;
        Held<CArcDrawer> drawer(c.style);
        drawer->SetLineColor(kLine);
        Attached attached(drawer.drawer, &s.dc);
        POINT line[2] = {c.first, c.last};
        EXPECT_TRUE(drawer->DrawPolyline(&s.dc, line, 2));
        // The wings of the end head lie 4 pixels beside the line, 12 before
        // the tip.
        EXPECT_EQ(s.At(52, 28) == kLine, c.headAtEnd) << c.style << " " << c.why;
        // Both probes lie 8 pixels behind their tip, 60 - 52 and 18 - 10. There the head reaches 8
        // * tan(0.6) / 2 = 2.7 pixels to each side, enough to cover row 28, two above the line.
        EXPECT_EQ(s.At(18, 28) == kLine, c.headAtStart) << c.style << " " << c.why;
        EXPECT_EQ(s.At(35, 30), kLine) << "the shaft is drawn";
        EXPECT_EQ(s.At(35, 27), kWhite) << "nothing beside the shaft";
    }
}

TEST(CArcDrawer, ArrowOnARepeatedPointFindsItsDirectionOrDrawsNoHead) {
    // The vector layer doubles a lone point; a part may also end on a
    // repeated point. The head takes its direction from the last point that
    // differs from the tip, and a part without one gets no head.
    for (int style : {mcArrowStart, mcArrowEnd, mcArrowBoth}) {
        DrawerSurface s;
        Held<CArcDrawer> drawer(style);
        drawer->SetLineColor(kLine);
        Attached attached(drawer.drawer, &s.dc);
        POINT lone[2] = {{50, 30}, {50, 30}};
        drawer->DrawPolyline(&s.dc, lone, 2);
        EXPECT_LE(s.CountNot(kWhite), 1) << "style " << style << ": no head and no stray line";
    }
    DrawerSurface s;
    Held<CArcDrawer> drawer(mcArrowEnd);
    drawer->SetLineColor(kLine);
    Attached attached(drawer.drawer, &s.dc);
    POINT repeated[4] = {{10, 30}, {60, 30}, {60, 30}, {60, 30}};
    drawer->DrawPolyline(&s.dc, repeated, 4);
    // The tip is (60, 30) and the last point that differs from it is (10, 30), so the head points
    // right, as it would without the repeats.
    EXPECT_EQ(s.At(52, 28), kLine) << "the head points along the last real segment";
    EXPECT_EQ(s.At(52, 31), kLine);
    // Rows 10 and 50 are 20 pixels from the line, out of reach of a head 12 long, so colour here
    // could only be a stray line.
    EXPECT_EQ(s.RowColours(10, 0, 99), std::set<COLORREF>{kWhite});
    EXPECT_EQ(s.RowColours(50, 0, 99), std::set<COLORREF>{kWhite});
}

// The values follow 8 + round(1.6 * (width - 1)). Width 0 gives 8 + round(-1.6) = 6, so even a
// null pen has a positive head size.
TEST(CArcDrawer, ArrowSizeGrowsWithTheWidth) {
    EXPECT_EQ(CArcDrawer::ArrowSize(0), 6);
    EXPECT_EQ(CArcDrawer::ArrowSize(1), 8);
    EXPECT_EQ(CArcDrawer::ArrowSize(3), 11);  // 8 + round(3.2)
    EXPECT_EQ(CArcDrawer::ArrowSize(10), 22);  // 8 + round(14.4)
}

}  // namespace
