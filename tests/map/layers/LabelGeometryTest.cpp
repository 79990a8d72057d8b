// Where a vector layer puts labels of lines and how big a shield label is.
#include "map/CLayerImp.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

TEST(LabelGeometry, LineLabelOffsetByStrokeWidth) {
    struct Case {
        int width, textHeight, dy;
    };
    const Case cases[] = {
        {2, 14, -1},  // a thin line: one pixel above
        {6, 14, -3},  // half the stroke
        {14, 14, -6}, // the stroke is as tall as the text: centred on it
        {11, 14, -5}, {12, 14, -6},
    };
    for (const Case& c : cases) {
        const POINT offset = CLayerImp::LineLabelOffset(c.width, c.textHeight);
        EXPECT_EQ(offset.x, 0);
        EXPECT_EQ(offset.y, c.dy) << "width " << c.width;
    }
}

TEST(LabelGeometry, ShieldBoxIsTheLargerOfShieldAndPaddedText) {
    struct Case {
        SIZE text, shield, box;
    };
    const Case cases[] = {
        {{16, 10}, {30, 20}, {30, 20}},
        {{40, 16}, {30, 20}, {60, 22}},
    };
    for (const Case& c : cases) {
        const SIZE box = CLayerImp::ShieldLabelBox(c.text, c.shield);
        EXPECT_EQ(box.cx, c.box.cx);
        EXPECT_EQ(box.cy, c.box.cy);
    }
}

}  // namespace
}  // namespace korvel
