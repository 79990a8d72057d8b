// Line labels turned along the line: one candidate per run of the line on
// screen, on the segment that holds the run's halfway point when it is
// longer than the text, else on the nearest segment that is, else on the
// chord of the run's middle stretch. Text always reads left to right.
#ifndef KORVEL_LABELS_SOLVER_CLINELABELRECT_H
#define KORVEL_LABELS_SOLVER_CLINELABELRECT_H

#include "labels/solver/CLabelPosI.h"
#include "labels/solver/LineRuns.h"

#include <vector>

namespace korvel {

class CLineLabelRect {
public:
    // `screen` with its right and bottom edges one pixel in becomes the
    // clip rectangle.
    void Init(const RECT& screen, int gap, int maximum);
    // Appends the part's candidates to `result` until it holds the maximum;
    // each value is the text angle in tenths of a degree (negative turns
    // clockwise on screen). Runs no longer than the text count only with
    // `shortLines` set and when longer than 0.4 of it. False when a
    // zero-length segment is met: the request is dropped.
    bool AddPart(const POINT* points, int count, SIZE box, POINT marker, int shortLines, CLineLabelResult* result);
    void FreeBuffers();

private:
    struct Placement {
        double cx, cy;  // centre
        double dx, dy;  // direction, any length
    };
    bool PlaceOnRun(SIZE box, POINT marker, int shortLines, Placement* placement, bool* sound) const;
    bool PointOnSegment(size_t segment, double distance, Placement* placement) const;
    void AddCandidate(const Placement& placement, SIZE box, POINT marker, CLineLabelResult* result) const;

    RECT m_clip{0, 0, 0, 0};
    int m_gap = 1;
    int m_maximum = 8;
    std::vector<SRunPoint> m_buffer;
    CLineRun m_run;
};

}  // namespace korvel

#endif
