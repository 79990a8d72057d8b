// Clips a screen polyline or ring to a rectangle. Parts outside the
// rectangle become runs along its border, so a ring stays closed around the
// rectangle; callers grow the rectangle by the drawer's margin so that the
// border runs never show.
//
// Zones: column 0 left of the rectangle (x <= left), 1 inside, 2 right
// (x >= right); row 0 above (y <= top), 3 inside, 6 below (y >= bottom);
// a point's zone is column + row.
#ifndef KORVEL_DRAWING_SCREEN_CRECTCLIPPER_H
#define KORVEL_DRAWING_SCREEN_CRECTCLIPPER_H

#include "platform/gdil/Gdi.h"

namespace korvel {

class CRectClipper {
public:
    CRectClipper() = default;
    // The points are borrowed and must outlive Clip.
    CRectClipper(const RECT& clip, const POINT* input, int inputCount, POINT* output, int capacity)
        : m_input(input), m_inputCount(inputCount), m_output(output), m_capacity(capacity), m_clip(clip) {}

    void SetClipRect(const RECT& clip) { m_clip = clip; }
    void SetInput(const POINT* points, int count) {
        m_input = points;
        m_inputCount = count;
    }
    void SetOutput(POINT* points, int capacity) {
        m_output = points;
        m_capacity = capacity;
    }

    // With merging on, a point on a border line that continues the run of
    // the two points before it along that line (the middle one lying between
    // its neighbours) replaces the middle one: the path covers the same
    // ground with fewer points. Off by default.
    void SetMergeBorderRuns(bool merge) { m_mergeBorderRuns = merge; }

    // Exact positions (x, y pairs) beside the input points, which may lie
    // anywhere within their pixel: the clipper then writes beside each
    // output point where it lies exactly, cuts on the exact segment and
    // points moved onto the border keeping their exact position along it.
    // The output takes 2 x capacity doubles. Nulls (the default) write
    // nothing.
    void SetExactPoints(const double* input, double* output) {
        m_exactInput = input;
        m_exactOutput = output;
    }

    // Writes the clipped points to the output and their number to *count.
    // `closed` adds the segment from the last point back to the first.
    // 0 when the rectangle is empty, there are fewer than 2 input points,
    // or the output is too small (draw the unclipped points then).
    BOOL Clip(BOOL closed, int* count);

    static int Zone(const RECT& clip, POINT point);

private:
    const POINT* m_input = nullptr;
    int m_inputCount = 0;
    POINT* m_output = nullptr;
    int m_capacity = 0;
    RECT m_clip{0, 0, 0, 0};
    bool m_mergeBorderRuns = false;
    const double* m_exactInput = nullptr;
    double* m_exactOutput = nullptr;
};

}  // namespace korvel

#endif
