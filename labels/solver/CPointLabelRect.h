// The eight candidate positions around a point label's anchor, in order of
// preference: upper right, lower right, upper left, lower left, above,
// below, right, left. The marker offsets keep the text off the symbol.
#ifndef KORVEL_LABELS_SOLVER_CPOINTLABELRECT_H
#define KORVEL_LABELS_SOLVER_CPOINTLABELRECT_H

#include "labels/solver/CLabelPosI.h"

namespace korvel {

class CPointLabelRect {
public:
    void SetGap(int gap) { m_gap = gap; }
    // The first `maximum` positions (0 to 8) for the text box (w, h) at
    // `point` with marker offsets `marker`.
    void Make(POINT point, SIZE box, POINT marker, int maximum, CPointLabelResult* result) const;

private:
    int m_gap = 1;
};

}  // namespace korvel

#endif
