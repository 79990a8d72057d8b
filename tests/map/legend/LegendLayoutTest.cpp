// A Legend's size and item positions from fixed text measurements.
#include <gtest/gtest.h>

#include "map/LegendLayout.h"

#include <limits>
#include <vector>

namespace korvel {
namespace {

// Feeds hand-made text measurements to LegendSize and LegendPlacements, so the results depend on
// no font. Both tests walk a table of cases and name the failing row through its reason. The
// expected numbers are left as sums: text, 6 between icon and text, the icon's width if a symbol
// is set, and the border; heights add 5 between items.
TEST(LegendLayout, SizeFromTheItems) {
    struct Case {
        const char* reason;
        std::vector<SLegendEntry> entries;
        SLegendLook look;
        SIZE expected;
    };
    const SLegendLook standard;  // icons 20 x 16, outline 1: border 8
    // The border grows by 2 for each pixel of outline: 8 at outline 1, 14 at outline 4. In the
    // two-item row the wider text decides the width, 55 + 6 + 8 = 69, while the heights add up to
    // 16 + 20 + 5 + 8 = 49.
    const Case cases[] = {
        {"no items: the border alone", {}, standard, {8, 8}},
        {"two untouched items: text + 6 wide, at least the icon's height",
         {{40, 12, false, 0}, {55, 20, false, 0}}, standard, {55 + 6 + 8, 16 + 20 + 5 + 8}},
        {"a set symbol adds the icon's width", {{40, 12, true, 2}, {30, 12, false, 0}}, standard,
         {40 + 6 + 20 + 8, 16 + 16 + 5 + 8}},
        {"a wide outline widens the border", {{10, 10, false, 0}}, {20, 16, 4}, {10 + 6 + 14, 16 + 14}},
        {"sums past int32 are held at its largest",
         {{std::numeric_limits<int>::max(), 10, true, 0}}, standard, {std::numeric_limits<int>::max(), 16 + 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const SIZE size = LegendSize(c.entries, c.look);
        EXPECT_EQ(size.cx, c.expected.cx);
        EXPECT_EQ(size.cy, c.expected.cy);
    }
}

TEST(LegendLayout, PicturesAndTextsByItemType) {
    // Items 20 high (text height 20 > icon 16): the icon is centred 2 below
    // the item's top.
    const std::vector<SLegendEntry> entries = {
        {30, 20, true, 0}, {30, 20, true, 1}, {30, 20, true, 2}, {30, 20, true, 7}, {30, 10, false, 2},
    };
    const std::vector<SLegendPlacement> placements = LegendPlacements(entries, SLegendLook{});
    // The loop below indexes expected with the placement's index, so a different count has to stop
    // the test here.
    ASSERT_EQ(placements.size(), 5u);
    struct Expected {
        const char* reason;
        LegendPicture picture;
        RECT box;
        POINT text;
    };
    // The pen starts at (4, 4) and moves down by 25 per item.
    const Expected expected[] = {
        {"point marker at the icon's centre", LegendPicture::Point, {14, 14, 14, 14}, {30, 4}},
        {"line across the icon's middle", LegendPicture::Line, {4, 39, 24, 39}, {30, 29}},
        {"box filling the icon", LegendPicture::Box, {4, 56, 24, 72}, {30, 54}},
        {"an unknown type shows no picture but keeps the indent", LegendPicture::None, {0, 0, 0, 0}, {30, 79}},
        {"no symbol set: the text starts at the pen, centred in the icon's height", LegendPicture::None,
         {0, 0, 0, 0}, {4, 104 + 3}},
    };
    for (size_t i = 0; i < placements.size(); ++i) {
        SCOPED_TRACE(expected[i].reason);
        const SLegendPlacement& p = placements[i];
        EXPECT_EQ(p.picture, expected[i].picture);
        // The zero boxes in the rows without a picture are only fillers: what pictureBox holds for
        // such an item is not checked.
        if (p.picture != LegendPicture::None) {
            EXPECT_EQ((std::vector<LONG>{p.pictureBox.left, p.pictureBox.top, p.pictureBox.right, p.pictureBox.bottom}),
                      (std::vector<LONG>{expected[i].box.left, expected[i].box.top, expected[i].box.right,
                                         expected[i].box.bottom}));
        }
        EXPECT_EQ(p.text.x, expected[i].text.x);
        EXPECT_EQ(p.text.y, expected[i].text.y);
    }
}

}  // namespace
}  // namespace korvel
