/*
 * Centres a level text box on the halfway point of a polyline's on-screen runs, measured along the
 * line. ForEachRun feeds the runs to AddPart's callback, which loads them into m_run; a halfway
 * point that cannot be found ends the walk and fails the part.
 */
#include "labels/solver/CNonRotLabelRect.h"

#include <cmath>

namespace korvel {

void CNonRotLabelRect::Init(const RECT& screen, int gap, int maximum) {
    m_clip = {screen.left, screen.top, screen.right - 1, screen.bottom - 1};
    m_gap = gap;
    m_maximum = std::clamp(maximum, 0, CLabelPositions::kMax);
}

void CNonRotLabelRect::FreeBuffers() {
    m_buffer = {};
    m_run = CLineRun();
}

bool CNonRotLabelRect::AddPart(const POINT* points, int count, SIZE box, int shortLines, CNonRotLabelResult* result) {
    bool sound = true;
    ForEachRun(points, count, m_clip, &m_buffer, [&](const std::vector<SRunPoint>& run) {
        if (result->GetCount() >= m_maximum) return false;
        m_run.Assign(run);
        const double length = m_run.Length();
        // A skipped run answers true so that later runs are still tried. With shortLines set there
        // is no lower limit on the length.
        if (!(length > box.cx) && !shortLines) return true;
        SRunPoint centre{};
        if (!m_run.PointAt(length / 2, &centre)) {
            sound = false;
            return false;
        }
        const POINT anchor{static_cast<LONG>(std::trunc(centre.x - box.cx / 2.0 + 0.5)),
                           static_cast<LONG>(std::trunc(centre.y - box.cy / 2.0 + 0.5))};
        result->Add(RECT{anchor.x - m_gap, anchor.y - m_gap, anchor.x + box.cx + m_gap, anchor.y + box.cy + m_gap},
                    anchor, 0);
        return result->GetCount() < m_maximum;
    });
    return sound;
}

}  // namespace korvel
