// The free-area search for polygon labels on hand-made shapes: where the
// box goes, when there is no room, and that rings far outside the screen
// neither hang the search nor lose the part on screen.
#include "labels/area/CPolygonLabelRect.h"
#include "labels/placer/LabelRect.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace korvel {
namespace {

using Ring = std::vector<POINT>;

// Runs the free-area search on hand-made rings and checks the returned box in two ways: against
// exact coordinates where the shape fixes them, and pixel by pixel against a separate even-odd
// test. Candidate makes the calls in the order the search is used: Init, Begin with the text size
// and the bounds, AddRing for each ring, then MakeResult. Boxes leave out their right and bottom
// edges, so a width is right minus left.
constexpr RECT kScreen{0, 0, 400, 300};

RECT BoundsOf(const std::vector<Ring>& rings) {
    // Starts inverted so that the first point replaces all four sides; without any points it stays
    // inverted.
    RECT b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const Ring& r : rings)
        for (const POINT& p : r) {
            b.left = std::min(b.left, p.x);
            b.top = std::min(b.top, p.y);
            b.right = std::max(b.right, p.x);
            b.bottom = std::max(b.bottom, p.y);
        }
    return b;
}

// Outer squares and holes run in the same direction, so a hole is a hole only by the even-odd
// rule. The first point is repeated to close the ring.
Ring Rect(int l, int t, int r, int b) { return {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}}; }

std::optional<RECT> Candidate(const std::vector<Ring>& rings, int w, int h, int gap = 0, RECT screen = kScreen) {
    CPolygonLabelRect search;
    search.Init(screen, gap, 8);
    const RECT bounds = BoundsOf(rings);
    // A refusal here and one from MakeResult both come back as nullopt, so the table does not tell
    // which step found no room.
    if (!search.Begin(w, h, bounds)) return std::nullopt;
    // Every ring is passed with the bounds of the whole polygon, not its own.
    for (const Ring& r : rings) search.AddRing(r.data(), static_cast<int>(r.size()), bounds);
    CPolygonLabelResult result;
    if (!search.MakeResult(&result)) return std::nullopt;
    EXPECT_EQ(result.GetCount(), 1);
    // The box includes the gap and the anchor is the corner of the text: with gap 1 a box starting
    // at 89 has its anchor at 90.
    EXPECT_EQ(result.GetAnchor(0).x, result.GetRect(0)->left + gap);
    EXPECT_EQ(result.GetAnchor(0).y, result.GetRect(0)->top + gap);
    return *result.GetRect(0);
}

// Even-odd point-in-polygon at pixel centres, the fill rule of the search.
bool Inside(const std::vector<Ring>& rings, double x, double y) {
    // Flips at each edge crossed to the right of the point, so an odd number of crossings means
    // inside.
    bool inside = false;
    for (const Ring& r : rings)
        for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
            const double xi = r[i].x, yi = r[i].y, xj = r[j].x, yj = r[j].y;
            // Taking one end of the edge as strictly above y and the other as not counts a shared
            // vertex once. It also skips horizontal edges, so the division never meets yj - yi =
            // 0.
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
        }
    return inside;
}

bool BoxInside(const std::vector<Ring>& rings, const RECT& box) {
    // Samples at half pixels, which never fall on the whole-number edges of an upright rectangle.
    // A box without pixels counts as inside.
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            if (!Inside(rings, x + 0.5, y + 0.5)) return false;
    return true;
}

TEST(CPolygonLabelRectTest, ShapesTable) {
    struct Case {
        const char* name;
        std::vector<Ring> rings;
        int w, h, gap;
        // Left empty for shapes such as the triangles, where only the size and the pixel test are
        // checked.
        std::optional<RECT> expected;  // exact, when the geometry fixes it
        bool placed;
    };
    // In the first case the square runs from 50 to 150, so a 20 x 10 box is centred on (100, 100)
    // and spans 90 to 110 and 95 to 105. In the L shape the spare areas are 20 * 190 = 3800 and
    // 280 * 30 = 8400, which puts the box in the wide arm, centred on (150, 180).
    const std::vector<Case> cases = {
        {"square 100 x 100, box 20 x 10: centred", {Rect(50, 50, 150, 150)}, 20, 10, 0, RECT{90, 95, 110, 105}, true},
        {"gap grows the box on every side", {Rect(50, 50, 150, 150)}, 20, 10, 1, RECT{89, 94, 111, 106}, true},
        {"narrower than the text: no candidate whatever the area", {Rect(0, 0, 19, 290)}, 20, 10, 0, std::nullopt,
         false},
        {"lower than the text", {Rect(0, 0, 390, 9)}, 20, 10, 0, std::nullopt, false},
        {"wide enough only without the gap", {Rect(0, 0, 21, 100)}, 20, 10, 1, std::nullopt, false},
        // Arms: tall left arm 40 x 200 (spare 20 x 190), wide bottom arm
        // 300 x 40 (spare 280 x 30): the wide arm leaves the larger product.
        {"L shape: the arm with more spare width x height",
         {{{0, 0}, {40, 0}, {40, 160}, {300, 160}, {300, 200}, {0, 200}, {0, 0}}},
         20, 10, 0, RECT{140, 175, 160, 185}, true},
        {"square with a hole in the middle",
         {Rect(0, 0, 200, 200), Rect(60, 60, 140, 140)}, 30, 10, 0, std::nullopt, true},
        {"larger than the screen: centred on the screen", {Rect(-5000, -5000, 5000, 5000)}, 40, 20, 0,
         RECT{180, 140, 220, 160}, true},
        {"triangle, apex up", {{{200, 10}, {390, 290}, {10, 290}, {200, 10}}}, 30, 12, 1, std::nullopt, true},
        {"triangle, apex down", {{{10, 10}, {390, 10}, {200, 290}, {10, 10}}}, 30, 12, 1, std::nullopt, true},
        {"far corners at +-2^30 (a deep zoom)",
         {{{-(1 << 30), -(1 << 30)}, {1 << 30, -(1 << 30)}, {1 << 30, 1 << 30}, {-(1 << 30), 1 << 30},
           {-(1 << 30), -(1 << 30)}}},
         40, 20, 0, RECT{180, 140, 220, 160}, true},
        {"ring left open is closed", {{{50, 50}, {150, 50}, {150, 150}, {50, 150}}}, 20, 10, 0,
         RECT{90, 95, 110, 105}, true},
        {"two squares sharing an edge are one area",
         {Rect(0, 0, 100, 30), Rect(100, 0, 200, 30)}, 150, 10, 0, RECT{25, 10, 175, 20}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<RECT> got = Candidate(c.rings, c.w, c.h, c.gap);
        // Ends the whole test at the first mismatch, so the cases after it do not run.
        ASSERT_EQ(got.has_value(), c.placed);
        if (!got) continue;
        if (c.expected) {
            EXPECT_EQ(got->left, c.expected->left);
            EXPECT_EQ(got->top, c.expected->top);
            EXPECT_EQ(got->right, c.expected->right);
            EXPECT_EQ(got->bottom, c.expected->bottom);
        }
        // The gap counts on both sides: text 20 wide with gap 1 makes a box of 22.
        EXPECT_EQ(got->right - got->left, c.w + 2 * c.gap);
        EXPECT_EQ(got->bottom - got->top, c.h + 2 * c.gap);
        RECT onScreen = *got;
        // Clips the box to the screen, so only its visible pixels are tested against the rings.
        IntersectRect(&onScreen, got.operator->(), &kScreen);
        EXPECT_TRUE(BoxInside(c.rings, onScreen));
    }
}

}  // namespace
}  // namespace korvel
