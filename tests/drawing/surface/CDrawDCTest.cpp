// The drawing surface over a map image.
#include "drawing/CDrawDC.h"
#include "drawing/image/MapImage.h"

#include <gtest/gtest.h>

namespace {

using korvel::CDrawDC;
using korvel::MapImage;

// Draws through a CDrawDC onto a small image and reads the pixels back from the image itself.
// Surface ties the two together, and most tests make a fresh one so that no pixel, flag or
// selected object carries over. The checks cover attaching, the flag that records drawing, pies
// and their angles, rotation about a point, and the state calls, which hand back the previous
// value as the platform does.
constexpr COLORREF kWhite = 0xFFFFFF;
// A COLORREF keeps red in its lowest byte, so this is red and not blue.
constexpr COLORREF kRed = 0x0000FF;

// The image is declared before the surface, so it is destroyed after it and the surface never
// outlives the device context it draws on. The default size of 41 puts pixel (20,20) exactly in
// the middle, where the pies and rotations are centred.
struct Surface {
    MapImage image{24};
    CDrawDC dc;
    explicit Surface(int width = 41, int height = 41) {
        image.Create(width, height);
        dc.AttachImage(&image);
    }
    // Reads through the image's own device context, not through the surface, so a probe tests what
    // really landed in the image.
    COLORREF At(int x, int y) { return GetPixel(image.GetDC(), x, y); }
};

TEST(CDrawDC, StartsEmptyAndAttachesToAnImage) {
    CDrawDC bare;
    EXPECT_EQ(bare.GetImage(), nullptr);
    EXPECT_EQ(bare.GetSafeHdc(), nullptr);
    EXPECT_EQ(bare.GetPassNumber(), 1);
    EXPECT_EQ(bare.GetFontQuality(), 0);
    EXPECT_EQ(bare.GetRotation(), 0);
    EXPECT_FALSE(bare.IsDrawn());
    EXPECT_FALSE(bare.IsPrinting());

    Surface s(30, 20);
    EXPECT_EQ(s.dc.GetImage(), &s.image);
    EXPECT_EQ(s.dc.GetSafeHdc(), s.image.GetDC());
    EXPECT_EQ(s.dc.GetAttribHdc(), s.image.GetDC());
    RECT r = s.dc.GetDeviceRect();
    EXPECT_EQ(r.right, 30);
    EXPECT_EQ(r.bottom, 20);

    // A surface on a foreign DC has no image; the DC outlives it.
    HDC memory = CreateCompatibleDC(nullptr);
    {
        CDrawDC foreign(memory);
        EXPECT_EQ(foreign.GetImage(), nullptr);
        EXPECT_EQ(foreign.GetSafeHdc(), memory);
    }
    // GetObjectType returns 0 for a deleted handle, so this detects a surface that destroyed a
    // context it was merely given.
    EXPECT_EQ(GetObjectType(memory), OBJ_MEMDC) << "the surface never deletes its DC";
    DeleteDC(memory);
}

TEST(CDrawDC, DrawnFlagComesOnlyFromPixels) {
    struct Step {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*run)(CDrawDC&);
        bool draws;
    } steps[] = {
        {"MoveTo", [](CDrawDC& dc) { dc.MoveTo(1, 1); }, false},
        {"GetTextExtent", [](CDrawDC& dc) { dc.GetTextExtent(u"Hi", 2); }, false},
        {"SetBkMode", [](CDrawDC& dc) { dc.SetBkMode(TRANSPARENT); }, false},
        {"SaveDC", [](CDrawDC& dc) { dc.RestoreDC(dc.SaveDC()); }, false},
        {"LineTo", [](CDrawDC& dc) { dc.LineTo(5, 5); }, true},
        {"Rectangle", [](CDrawDC& dc) { dc.Rectangle(1, 1, 5, 5); }, true},
        {"SetPixel", [](CDrawDC& dc) { dc.SetPixel(POINT{2, 2}, kRed); }, true},
        {"Pie", [](CDrawDC& dc) { dc.Pie(POINT{20, 20}, 10, 0, 90); }, true},
    };
    for (const Step& step : steps) {
        // A new surface for each step, since a flag set by one drawing call would hide the result
        // of the next.
        Surface s;
        step.run(s.dc);
        EXPECT_EQ(s.dc.IsDrawn() != 0, step.draws) << step.name;
    }
}

// Screen y grows downward, so 0 degrees points east and 90 south. The probes lie 8 pixels from the
// centre on both axes, about 11.3 away and thus well inside the radius of 15, one in the middle of
// each quadrant.
TEST(CDrawDC, PieRunsClockwiseOnScreenFromItsStartAngle) {
    struct Case {
        double start, sweep;
        bool southEast, southWest, northWest, northEast;
        const char* why;
    } cases[] = {
        {0, 90, true, false, false, false, "east through south"},
        {90, 180, false, true, true, false, "south through north, by the west"},
        {-90, 90, false, false, false, true, "north back to east"},
        {0, 360, true, true, true, true, "a full turn is a disc"},
    };
    for (const Case& c : cases) {
        Surface s;
        HBRUSH brush = CreateSolidBrush(kRed);
        HGDIOBJ old = s.dc.SelectBrush(brush);
        s.dc.Pie(POINT{20, 20}, 15, c.start, c.sweep);
        // The old brush goes back in before the red one is deleted, because a GDI object must not
        // be deleted while it is selected.
        s.dc.SelectBrush(old);
        DeleteObject(brush);
        EXPECT_EQ(s.At(28, 28) == kRed, c.southEast) << c.why;
        EXPECT_EQ(s.At(12, 28) == kRed, c.southWest) << c.why;
        EXPECT_EQ(s.At(12, 12) == kRed, c.northWest) << c.why;
        EXPECT_EQ(s.At(28, 12) == kRed, c.northEast) << c.why;
    }
}

// At radius 15 one degree moves the rim by about 0.26 pixels, so both radials can round to the
// same point. The call still returns success. The probes lie south-west and north-east, away from
// a slice at 30 degrees, and would turn red if the full disc were drawn.
TEST(CDrawDC, SlicesTooThinToSeeDrawNothing) {
    // Identical radials would make the platform draw the whole disc and
    // cover every slice drawn before.
    for (double sweep : {0.0, 0.5, 1.0}) {
        Surface s;
        HBRUSH brush = CreateSolidBrush(kRed);
        HGDIOBJ old = s.dc.SelectBrush(brush);
        EXPECT_TRUE(s.dc.Pie(POINT{20, 20}, 15, 30, sweep));
        s.dc.SelectBrush(old);
        DeleteObject(brush);
        EXPECT_EQ(s.At(12, 28), kWhite) << "sweep " << sweep;
        EXPECT_EQ(s.At(28, 12), kWhite) << "sweep " << sweep;
    }
    // A small slice whose radials round apart is still drawn as a sliver.
    Surface s;
    // Ten degrees move the end of the radial about 2.6 pixels down the rim, enough to round to
    // another pixel.
    s.dc.Pie(POINT{20, 20}, 15, 0, 10);
    EXPECT_TRUE(s.dc.IsDrawn());
}

// Relative to the centre the rectangle spans 4 to 16 across and -2 to 3 down. A clockwise quarter
// turn maps (x,y) to (-y,x), so it ends up 4 to 16 below the centre: (20,30) becomes red and
// (30,20), covered before the turn, stays white.
TEST(CDrawDC, RotationTurnsClockwiseAboutTheGivenPoint) {
    Surface plain, zero, quarter;
    for (Surface* s : {&plain, &zero, &quarter}) {
        HBRUSH brush = CreateSolidBrush(kRed);
        HGDIOBJ old = s->dc.SelectBrush(brush);
        // The plain surface never calls SetRotation, which makes it the reference for a rotation
        // by 0.
        if (s == &zero) {
            ASSERT_TRUE(s->dc.SetRotation(20, 20, 0));
        }
        if (s == &quarter) {
            ASSERT_TRUE(s->dc.SetRotation(20, 20, 90));
        }
        s->dc.Rectangle(24, 18, 36, 23);  // right of the centre
        if (s != &plain) {
            ASSERT_TRUE(s->dc.ResetRotation());
        }
        s->dc.SelectBrush(old);
        DeleteObject(brush);
        // A world transform needs the advanced graphics mode, so finding the compatible mode here
        // shows that the reset undid the mode as well as the turn.
        EXPECT_EQ(GetGraphicsMode(s->image.GetDC()), GM_COMPATIBLE);
    }
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x) ASSERT_EQ(plain.At(x, y), zero.At(x, y)) << "angle 0 changes nothing";
    EXPECT_EQ(quarter.At(20, 30), kRed) << "90 degrees: now below the centre";
    EXPECT_EQ(quarter.At(30, 20), kWhite);
}

TEST(CDrawDC, StateThroughTheSurface) {
    Surface s;
    // The setter returns the mode it replaces, here the platform's default.
    EXPECT_EQ(s.dc.SetROP2(R2_MASKPEN), R2_COPYPEN);
    EXPECT_EQ(s.dc.GetROP2(), R2_MASKPEN);
    // The mode changed before this point belongs to the saved state; the mode and both colours set
    // after it must vanish on restore. That is why R2_MASKPEN, not the default, is expected below.
    int saved = s.dc.SaveDC();
    s.dc.SetROP2(R2_MERGEPEN);
    EXPECT_EQ(s.dc.SetTextColor(0x123456), 0u);
    EXPECT_EQ(s.dc.SetBkColor(0x654321), kWhite);
    ASSERT_TRUE(s.dc.RestoreDC(saved));
    EXPECT_EQ(s.dc.GetROP2(), R2_MASKPEN);
    EXPECT_EQ(GetBkColor(s.image.GetDC()), kWhite);
    // MoveTo returns the position it leaves: first the origin, then (7,8) on the next call.
    POINT previous = s.dc.MoveTo(POINT{7, 8});
    EXPECT_EQ(previous.x, 0);
    previous = s.dc.MoveTo(1, 2);
    EXPECT_EQ(previous.x, 7);
    EXPECT_EQ(previous.y, 8);
    SIZE size{12, 34};
    // The image's context maps logical units to pixels one to one, so the size comes back
    // unchanged.
    s.dc.LPtoDP(&size);
    EXPECT_EQ(size.cx, 12);
    s.dc.SetFontQuality(7);
    EXPECT_EQ(s.dc.GetFontQuality(), 7) << "stored as given";
    s.dc.SetPassNumber(3);
    EXPECT_EQ(s.dc.GetPassNumber(), 3);
}

}  // namespace
