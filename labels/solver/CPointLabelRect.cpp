#include "labels/solver/CPointLabelRect.h"

#include <algorithm>
#include <cstdint>

namespace korvel {

namespace {

// Candidate boxes stay within this distance of the origin whatever the
// sizes and offsets (a box that far out is off any surface anyway), so the
// sums made with them later cannot overflow.
constexpr int64_t kFar = int64_t{1} << 29;

int Near(int64_t value) { return static_cast<int>(std::clamp(value, -kFar, kFar)); }

}  // namespace

void CPointLabelRect::Make(POINT point, SIZE box, POINT marker, int maximum, CPointLabelResult* result) const {
    const int64_t x = point.x, y = point.y, w = box.cx, h = box.cy, mx = marker.x, my = marker.y, gap = m_gap;
    const int64_t anchors[8][2] = {
        {x + mx, y - h - my},     {x + mx, y + my},     {x - w - mx, y - h - my}, {x - w - mx, y + my},
        {x - w / 2, y - h - my},  {x - w / 2, y + my},  {x + mx, y - h / 2},      {x - w - mx, y - h / 2},
    };
    result->Clear();
    for (int i = 0; i < maximum && i < 8; ++i) {
        const int64_t ax = anchors[i][0], ay = anchors[i][1];
        result->Add(RECT{Near(ax - gap), Near(ay - gap), Near(ax + w + gap), Near(ay + h + gap)},
                    POINT{Near(ax), Near(ay)}, 0);
    }
}

}  // namespace korvel
