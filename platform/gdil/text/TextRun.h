// A line of text laid out on one font: glyphs at whole-pixel pen positions
// along the baseline, and how a run is put on pixels at a reference point,
// turned about it.
//
// Text space has x along the baseline and y down across it, in pixels; a
// run's reference point is text-space (0, 0), and the escapement turns
// text space counter-clockwise on screen about it.
#ifndef KORVEL_PLATFORM_GDIL_TEXT_TEXTRUN_H
#define KORVEL_PLATFORM_GDIL_TEXT_TEXTRUN_H

#include "platform/gdil/Raster.h"
#include "platform/gdil/text/SizedFont.h"

#include <string_view>
#include <vector>

namespace korvel::gdil {

struct PlacedGlyph {
    SizedFont* font;
    uint32_t index;
    int pen;  // from the run's start, along the baseline
};

struct TextRun {
    std::vector<PlacedGlyph> glyphs;
    int width = 0;  // the sum of the advances
};

// Engine lock held for all of these.
void LayoutRun(SizedFont& font, std::u16string_view text, TextRun* run);
// The width alone, without keeping the glyphs.
int RunWidth(SizedFont& font, std::u16string_view text);

struct RunPlacement {
    DPoint reference;     // device pixels
    int angleTenths = 0;  // 0-3599, counter-clockwise on screen
    // The start of the run's baseline from the reference point, in text
    // space.
    double startX = 0;
    double baselineY = 0;
};

struct RunStyle {
    Bgr colour = 0;
    RenderMode mode = RenderMode::Aliased;
    bool opaque = false;  // fill the cell with `background` first
    Bgr background = 0;
    bool underline = false;
    bool strikeOut = false;
};

// Writes the run onto the pixels within the clip; only the first three
// bytes of a pixel change.
void DrawRun(const PixelBuffer& target, const ClipBox& clip, SizedFont& font, const TextRun& run,
             const RunPlacement& placement, const RunStyle& style);

// Text space to device space.
DPoint TextToDevice(const RunPlacement& placement, double x, double y);

}  // namespace korvel::gdil

#endif
