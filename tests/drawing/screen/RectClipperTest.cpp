// Clipping screen lines and rings to a rectangle.
#include "drawing/screen/CRectClipper.h"

#include <gtest/gtest.h>

#include <vector>

// Found by argument lookup: POINT lives in the global namespace.
static bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }

// Lookup finds this operator in gtest's streaming code because POINT, the vector's template
// argument, makes the global namespace an associated one. Inside the unnamed namespace below it
// would not be found that way.
static std::ostream& operator<<(std::ostream& out, const std::vector<POINT>& points) {
    for (const POINT& p : points) out << "(" << p.x << "," << p.y << ") ";
    return out;
}

namespace {

using korvel::CRectClipper;

using Points = std::vector<POINT>;

// With both borders counted as outside, the inside of this box runs from 1 to 99 on each axis.
constexpr RECT kBox{0, 0, 100, 100};

// Zones are numbered row by row, 3 * row + column, where the middle row and column hold only
// coordinates strictly between the edges. {105, 50} is column 2, row 1, so zone 5; {100, 50} lies
// on the right edge and gives 5 too.
TEST(CRectClipper, NineZonesWithTheEdgesOutside) {
    struct Case {
        POINT point;
        int zone;
    } cases[] = {
        {{-5, -5}, 0}, {{50, -5}, 1}, {{105, -5}, 2},  {{-5, 50}, 3},  {{50, 50}, 4},   {{105, 50}, 5},
        {{-5, 105}, 6}, {{50, 105}, 7}, {{105, 105}, 8}, {{0, 50}, 3},  {{100, 50}, 5},  {{50, 0}, 1},
        {{50, 100}, 7}, {{0, 0}, 0},    {{1, 1}, 4},     {{99, 99}, 4}, {{100, 100}, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRectClipper::Zone(kBox, c.point), c.zone) << c.point.x << "," << c.point.y;
}

// Outside vertices are expected to be moved to the nearest border point, not dropped, with cut
// points added where a segment crosses an edge. From {50, 50} to {-50, 70} the cut at x = 0 is {0,
// 60}, then the vertex itself becomes {0, 70}. The second {0, 90} is the re-entry cut, equal to
// the moved vertex before it. A closed ring repeats its first point at the end.
TEST(CRectClipper, ClipsLinesAndRings) {
    // Two cases rest on arithmetic. From {-1, 0} to {1, 3} the cut at x = 0 has y = 1.5, which
    // becomes 2. The far line spans 4,000,000,000 in x, beyond a 32-bit int, and rises by half of
    // x, so y is 1 + 1,000,000,000 at x = 0 and 50 more at x = 100.
    struct Case {
        const char* name;
        RECT box;
        Points input;
        bool closed;
        Points expected;
    } cases[] = {
        {"inside: unchanged", kBox, {{10, 10}, {50, 60}, {90, 20}}, false, {{10, 10}, {50, 60}, {90, 20}}},
        {"diagonal from the top-left to the bottom-right zone keeps its inside piece",
         kBox,
         {{-50, -50}, {150, 150}},
         false,
         {{0, 0}, {100, 100}}},
        {"leaving through the left edge runs along it",
         kBox,
         {{50, 50}, {-50, 70}, {-50, 90}, {50, 90}},
         false,
         {{50, 50}, {0, 60}, {0, 70}, {0, 90}, {0, 90}, {50, 90}}},
        {"a ring around the rectangle becomes its border",
         kBox,
         {{-10, -10}, {110, -10}, {110, 110}, {-10, 110}},
         true,
         {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}},
        {"a line in a corner zone shrinks onto the corner", kBox, {{-10, -10}, {-20, -30}}, false, {{0, 0}}},
        {"a crossing of the top zone runs along the top edge",
         kBox,
         {{-10, -10}, {50, -20}, {110, -10}},
         false,
         {{0, 0}, {50, 0}, {100, 0}}},
        {"cut points are rounded half away from zero",
         kBox,
         {{-1, 0}, {1, 3}},
         false,
         {{0, 0}, {0, 2}, {1, 3}}},
        {"far points: the cut takes 64-bit products and keeps every pixel",
         RECT{0, 999999900, 100, 1000000100},
         {{-2000000000, 1}, {2000000000, 2000000001}},
         false,
         {{0, 999999900}, {0, 1000000001}, {100, 1000000051}, {100, 1000000100}}},
    };
    for (const Case& c : cases) {
        // Twelve output points per input point leave ample room, so capacity does not decide these
        // results.
        Points output(c.input.size() * 12);
        int count = -1;
        CRectClipper clipper(c.box, c.input.data(), static_cast<int>(c.input.size()), output.data(),
                             static_cast<int>(output.size()));
        // The assertion leaves the whole test on failure, so the resize below is not reached with
        // count still at -1, which would convert to an enormous size. Later cases are then
        // skipped.
        ASSERT_TRUE(clipper.Clip(c.closed, &count)) << c.name;
        output.resize(static_cast<size_t>(count));
        EXPECT_EQ(output, c.expected) << c.name << ": " << output;
    }
}

// With merging on, the run {0, 60}, {0, 70}, {0, 90}, {0, 90} from the earlier test shrinks to its
// ends. A reversal is not a straight run: y going 10, 50, 30, 80 keeps each point. Points strictly
// inside stay even when collinear, as with the four at y = 10.
TEST(CRectClipper, MergedBorderRunsKeepTheirEndsAndTurns) {
    struct Case {
        const char* name;
        Points input;
        bool closed;
        Points expected;
    } cases[] = {
        {"a run down the left edge keeps its ends",
         {{50, 50}, {-50, 70}, {-50, 90}, {50, 90}},
         false,
         {{50, 50}, {0, 60}, {0, 90}, {50, 90}}},
        {"turns along an edge stay",
         {{-10, 10}, {-20, 50}, {-10, 30}, {-30, 80}},
         true,
         {{0, 10}, {0, 50}, {0, 30}, {0, 80}, {0, 10}}},
        {"a ring around the rectangle keeps its corners",
         {{-10, -10}, {50, -10}, {110, -10}, {110, 50}, {110, 110}, {50, 110}, {-10, 110}, {-10, 50}},
         true,
         {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}},
        {"inside points are never merged",
         {{10, 10}, {20, 10}, {30, 10}, {40, 10}},
         false,
         {{10, 10}, {20, 10}, {30, 10}, {40, 10}}},
        {"a wiggle beyond the top edge becomes one run",
         {{10, 50}, {10, -5}, {20, -50}, {30, -5}, {40, -60}, {60, -5}, {60, 50}},
         false,
         {{10, 50}, {10, 0}, {60, 0}, {60, 50}}},
    };
    for (const Case& c : cases) {
        Points output(c.input.size() * 12);
        int count = -1;
        CRectClipper clipper(kBox, c.input.data(), static_cast<int>(c.input.size()), output.data(),
                             static_cast<int>(output.size()));
        // Merging is chosen per clipper object and has to be set before Clip runs.
        clipper.SetMergeBorderRuns(true);
        ASSERT_TRUE(clipper.Clip(c.closed, &count)) << c.name;
        output.resize(static_cast<size_t>(count));
        EXPECT_EQ(output, c.expected) << c.name << ": " << output;
    }
}

// Clip reports refusal through its return value. In the last case the line clips to {0, 50}, {50,
// 50}, {100, 50}, three points against a capacity of 2.
TEST(CRectClipper, RefusesWhatItCannotClip) {
    Points line{{-10, 50}, {50, 50}, {110, 50}};
    // The buffer always holds 40 points; the cases vary only the capacity reported to the clipper,
    // so a small limit is tested without a small allocation.
    Points output(40);
    struct Case {
        const char* name;
        RECT box;
        // Passed in place of the vector's size, so the one-point case sees just the first of the
        // three points.
        int inputCount;
        int capacity;
    } cases[] = {
        {"empty rectangle", RECT{10, 10, 10, 50}, 3, 40},
        {"one point", kBox, 1, 40},
        {"output below two points", kBox, 3, 1},
        {"output too small for the clipped line", kBox, 3, 2},
    };
    for (const Case& c : cases) {
        int count = -1;
        CRectClipper clipper(c.box, line.data(), c.inputCount, output.data(), c.capacity);
        EXPECT_FALSE(clipper.Clip(0, &count)) << c.name;
    }
}

}  // namespace
