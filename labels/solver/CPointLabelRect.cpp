#include "labels/solver/CPointLabelRect.h"

namespace korvel {

void CPointLabelRect::Make(POINT point, SIZE box, POINT marker, int maximum, CPointLabelResult* result) const {
    const int x = point.x, y = point.y, w = box.cx, h = box.cy, mx = marker.x, my = marker.y;
    const POINT anchors[8] = {
        {x + mx, y - h - my},     {x + mx, y + my},     {x - w - mx, y - h - my}, {x - w - mx, y + my},
        {x - w / 2, y - h - my},  {x - w / 2, y + my},  {x + mx, y - h / 2},      {x - w - mx, y - h / 2},
    };
    result->Clear();
    for (int i = 0; i < maximum && i < 8; ++i) {
        const POINT a = anchors[i];
        result->Add(RECT{a.x - m_gap, a.y - m_gap, a.x + w + m_gap, a.y + h + m_gap}, a, 0);
    }
}

}  // namespace korvel
