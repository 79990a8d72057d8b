// Where a callout balloon goes: its box from the text size, the default
// position beside the anchor (flipped at the screen's edges), a placement
// from the solver, and which of the four slots opens the wedge to the
// anchor.
#include "labels/callouts/CFlag.h"

#include <gtest/gtest.h>

#include <optional>

namespace korvel {
namespace {

bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Slots in outline order: top-left from point 1, top-right from 4,
// bottom-right from 9, bottom-left from 12.
constexpr int kSlotStart[4] = {1, 4, 9, 12};

struct LayoutCase {
    const char* what;
    SIZE screen;
    POINT anchor;
    SIZE text;
    std::optional<POINT> placed;
    RECT box;
    int wedgeOffset;
    int wedgeWidth;
    int openSlot;  // 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left
    POINT baseStart, baseEnd;
};

const LayoutCase kCases[] = {
    {"beside the anchor, above and to the right", {200, 160}, {100, 80}, {12, 16}, std::nullopt,
     RECT{104, 50, 119, 68}, 1, 3, 3, {108, 68}, {105, 68}},
    {"at the right edge it opens to the left", {200, 160}, {190, 80}, {12, 16}, std::nullopt,
     RECT{171, 50, 186, 68}, 1, 3, 2, {185, 68}, {182, 68}},
    {"touching the right edge is reaching it", {119, 160}, {100, 80}, {12, 16}, std::nullopt,
     RECT{81, 50, 96, 68}, 1, 3, 2, {95, 68}, {92, 68}},
    {"at the top it goes below", {200, 160}, {100, 20}, {12, 16}, std::nullopt,
     RECT{104, 32, 119, 50}, 1, 3, 0, {105, 32}, {108, 32}},
    {"without room above or below it stays above", {200, 40}, {100, 20}, {12, 16}, std::nullopt,
     RECT{104, -10, 119, 8}, 1, 3, 3, {108, 8}, {105, 8}},
    {"a placement below the anchor is kept", {200, 160}, {100, 80}, {12, 16}, POINT{50, 100},
     RECT{50, 100, 65, 118}, 1, 3, 1, {61, 100}, {64, 100}},
    {"a placement above and left of the anchor", {200, 160}, {100, 80}, {12, 16}, POINT{81, 50},
     RECT{81, 50, 96, 68}, 1, 3, 2, {95, 68}, {92, 68}},
    {"a placement spanning the anchor's row is not", {200, 160}, {100, 80}, {12, 16}, POINT{50, 70},
     RECT{104, 50, 119, 68}, 1, 3, 3, {108, 68}, {105, 68}},
    {"wide text: the wedge offset stops at 4 and the width at 0.9 of the height", {400, 160}, {100, 80},
     {100, 16}, std::nullopt, RECT{104, 50, 207, 68}, 4, 16, 3, {124, 68}, {108, 68}},
};

TEST(CFlagLayout, BoxPositionAndWedge) {
    for (const LayoutCase& c : kCases) {
        CFlag flag(c.screen.cx, c.screen.cy);
        flag.SetAnchor(c.anchor);
        flag.SetIndents(4, 12);
        const SFlagLayout layout = flag.Layout(c.text, c.placed ? &*c.placed : nullptr);
        EXPECT_TRUE(layout.box == c.box) << c.what << ": " << layout.box.left << "," << layout.box.top << ","
                                         << layout.box.right << "," << layout.box.bottom;
        EXPECT_EQ(layout.wedgeOffset, c.wedgeOffset) << c.what;
        EXPECT_EQ(layout.wedgeWidth, c.wedgeWidth) << c.what;

        const auto& p = layout.outline;
        const POINT* open = &p[kSlotStart[c.openSlot]];
        EXPECT_TRUE(open[0].x == c.baseStart.x && open[0].y == c.baseStart.y) << c.what << ": " << open[0].x << ","
                                                                               << open[0].y;
        EXPECT_TRUE(open[1].x == c.anchor.x && open[1].y == c.anchor.y) << c.what;
        EXPECT_TRUE(open[2].x == c.baseEnd.x && open[2].y == c.baseEnd.y) << c.what;
        // Every other point lies on the box's outline, and the ring closes.
        for (int i = 0; i < SFlagLayout::kPointCount; ++i) {
            if (i == kSlotStart[c.openSlot] + 1) continue;
            const bool onEdge = ((p[i].x == c.box.left || p[i].x == c.box.right) && p[i].y >= c.box.top &&
                                 p[i].y <= c.box.bottom) ||
                                ((p[i].y == c.box.top || p[i].y == c.box.bottom) && p[i].x >= c.box.left &&
                                 p[i].x <= c.box.right);
            EXPECT_TRUE(onEdge) << c.what << " point " << i;
        }
        EXPECT_TRUE(p[0].x == p[16].x && p[0].y == p[16].y) << c.what;
        // The text sits inside the box with a pixel of room on each side.
        const RECT expectedText{c.box.left + 2, c.box.top + 1, c.box.left + 2 + c.text.cx, c.box.top + 1 + c.text.cy};
        EXPECT_TRUE(layout.text == expectedText) << c.what;
    }
}

}  // namespace
}  // namespace korvel
