// How a Legend lays out its items in one column: the size it needs, and
// where each item's picture and text go, from the measured texts. Pure
// functions of their arguments (pixels, y growing downwards).
#ifndef KORVEL_MAP_LEGENDLAYOUT_H
#define KORVEL_MAP_LEGENDLAYOUT_H

#include "platform/gdil/Gdi.h"

#include <span>
#include <vector>

namespace korvel {

// One item as measured: its text's size, whether it shows a picture and
// of which kind (eLayerType: 0 point, 1 line, 2 polygon; others none), and
// for a polygon the width of its symbol's outline (0 without one).
struct SLegendEntry {
    int textWidth = 0;
    int textHeight = 0;
    bool symbolSet = false;
    int type = 0;
    int outlineWidth = 0;
};

struct SLegendLook {
    int iconWidth = 20;
    int iconHeight = 16;
    int backgroundSize = 1;  // the background box's outline
};

enum class LegendPicture { None, Point, Line, Box };

// Where one item is drawn. A point marker sits at (picture.left,
// picture.top); a line runs from (left, top) to (right, top); a box is
// the rectangle, drawn with an outline `outlineWidth` wide: the box lies
// that far inside the icon that its outline stays in the icon too, and an
// outline too wide for the icon is narrowed. The text's top-left corner is
// `text`.
struct SLegendPlacement {
    LegendPicture picture = LegendPicture::None;
    RECT pictureBox{0, 0, 0, 0};
    int outlineWidth = 0;
    POINT text{0, 0};
};

// Width and height that hold every item inside the background box, with
// 5 pixels between items and 3 around them; sums beyond what a size can
// hold are kept at the largest int32.
SIZE LegendSize(std::span<const SLegendEntry> entries, const SLegendLook& look);

// Each item's picture and text, in item order, from the top-left corner.
std::vector<SLegendPlacement> LegendPlacements(std::span<const SLegendEntry> entries, const SLegendLook& look);

}  // namespace korvel

#endif
