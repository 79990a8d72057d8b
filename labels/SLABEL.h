// One label of a label array: its text, where it is drawn, its box, angle
// and visibility, with the font and the optional shield that draw it.
#ifndef KORVEL_LABELS_SLABEL_H
#define KORVEL_LABELS_SLABEL_H

#include "drawing/IDrawer.h"
#include "drawing/text/ITrueFontOut.h"
#include "platform/comrt/ComPtr.h"

#include <cstdint>
#include <string>

namespace korvel {

// Copies share the font and shield (one more reference each).
struct SLABEL {
    std::u16string text;
    int32_t horizontal = 1;
    // Where the text is drawn from (its top-left before turning), pixels.
    int32_t x = 0;
    int32_t y = 0;
    // The text box.
    int32_t width = 0;
    int32_t height = 0;
    // Tenths of a degree, counter-clockwise; set for line labels.
    int32_t angle = 0;
    int32_t visible = 0;
    ComPtr<ITrueFontOut> font;
    ComPtr<IDrawer> shield;
};

}  // namespace korvel

#endif
