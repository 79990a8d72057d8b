// Where a polygon has room for its label: the rings are rasterised into
// inside intervals per screen row (CSpanRows), then the rows are swept from
// top to bottom for a rectangle lying inside the polygon on every row that
// leaves the most room around the label box, (W - box width) x (H - box
// height). The one candidate is the box centred in that rectangle.
#ifndef KORVEL_LABELS_AREA_CPOLYGONLABELRECT_H
#define KORVEL_LABELS_AREA_CPOLYGONLABELRECT_H

#include "labels/area/CSpanRows.h"
#include "labels/solver/CLabelPosI.h"

namespace korvel {

class CPolygonLabelRect {
public:
    // The screen rectangle (rows counted from its top), the gap around the
    // text and the most candidates wanted (only one is ever made).
    void Init(const RECT& screen, int gap, int maximum);
    // Refused when the shape's bounds are narrower than w or lower than h;
    // otherwise the box becomes (w + 2 gap) x (h + 2 gap).
    BOOL Begin(int w, int h, const RECT& shapeBounds);
    // One ring in screen pixels. The bounds are those given to Begin.
    void AddRing(const POINT* points, int count, const RECT& shapeBounds);
    // The candidate, if the polygon has room for the box.
    BOOL MakeResult(CPolygonLabelResult* result);
    // Frees the tables between layers.
    void FreeBuffers();

    // The winning rectangle of the last MakeResult (left, top, right,
    // bottom in pixels), for tests.
    const RECT& GetBestRect() const { return m_best; }

private:
    int m_gap = 1;
    int m_maximum = 8;
    int m_boxWidth = 0;
    int m_boxHeight = 0;
    RECT m_screen{0, 0, 0, 0};
    RECT m_best{0, 0, 0, 0};
    CSpanRows m_rows;
};

}  // namespace korvel

#endif
