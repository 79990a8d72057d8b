// Horizontal line labels: one candidate per run of the line on screen,
// centred on the run's halfway point.
#ifndef KORVEL_LABELS_SOLVER_CNONROTLABELRECT_H
#define KORVEL_LABELS_SOLVER_CNONROTLABELRECT_H

#include "labels/solver/CLabelPosI.h"
#include "labels/solver/LineRuns.h"

#include <vector>

namespace korvel {

class CNonRotLabelRect {
public:
    // `screen` with its right and bottom edges one pixel in becomes the
    // clip rectangle.
    void Init(const RECT& screen, int gap, int maximum);
    // Appends the part's candidates to `result` until it holds the maximum.
    // A run qualifies when it is longer than the text or `shortLines` is
    // set. False when a zero-length segment is met: the request is dropped.
    bool AddPart(const POINT* points, int count, SIZE box, int shortLines, CNonRotLabelResult* result);
    void FreeBuffers();

private:
    RECT m_clip{0, 0, 0, 0};
    int m_gap = 1;
    int m_maximum = 8;
    std::vector<SRunPoint> m_buffer;
    CLineRun m_run;
};

}  // namespace korvel

#endif
