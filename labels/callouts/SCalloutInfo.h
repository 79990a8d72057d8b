// One callout as the render's callout pass reads and writes it: the anchor
// in map units, the text and its style, and what the last pass did with it
// (whether it was drawn, and the rectangle its text was drawn in).
#ifndef KORVEL_LABELS_CALLOUTS_SCALLOUTINFO_H
#define KORVEL_LABELS_CALLOUTS_SCALLOUTINFO_H

#include "drawing/text/ITrueFontOut.h"
#include "platform/comrt/ComPtr.h"
#include "platform/gdil/Gdi.h"

#include <cstdint>
#include <string>

namespace korvel {

struct SCalloutInfo {
    double X = 0;
    double Y = 0;
    std::u16string text;
    // Never null in a callout's own record.
    ComPtr<ITrueFontOut> font;
    COLORREF backColor = 0xFFFFFF;
    COLORREF lineColor = 0;
    int32_t xIndent = 4;
    int32_t yIndent = 12;
    // eTextAlign: 0 left, 1 right, 2 centre; other values align left.
    int32_t textAlignment = 0;
    // Set by the pass: inside the view with a text.
    int32_t visible = 0;
    // Pixels; empty when the last pass did not draw the callout.
    RECT drawn{0, 0, 0, 0};
};

}  // namespace korvel

#endif
