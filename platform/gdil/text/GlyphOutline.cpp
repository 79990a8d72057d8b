// GetGlyphOutlineW (metrics only) and MulDiv.
#include "platform/gdil/text/DcText.h"

#include <algorithm>
#include <cmath>

using korvel::gdil::DcText;
using korvel::gdil::GlyphBox;
using korvel::gdil::GlyphRef;

namespace {

// Measures one glyph under rotation and an optional matrix, and scales integers with rounding.
// GetGlyphOutlineW finds the glyph through the DC's sized font, composes the transform, and
// reshapes the resulting GlyphBox into GLYPHMETRICS. FromFixed brings matrix entries to FreeType's
// 16.16 form: -1.5 arrives as value -2 and fract 32768, giving -131072 + 32768 = -98304.
FT_Fixed FromFixed(const FIXED& f) { return static_cast<FT_Fixed>(f.value) * 65536 + f.fract; }

}  // namespace

DWORD GetGlyphOutlineW(HDC hdc, UINT character, UINT format, GLYPHMETRICS* metrics, DWORD bufferSize, void* buffer,
                       const MAT2* matrix) {
    if (!metrics || (format & ~GGO_GLYPH_INDEX) != GGO_METRICS) return GDI_ERROR;
    try {
        DcText context(hdc);
        if (!context.Ready()) return GDI_ERROR;
        GlyphRef glyph = (format & GGO_GLYPH_INDEX) ? context.Sized().ByIndex(character)
                                                    : context.Sized().Lookup(static_cast<char32_t>(character));
        // The glyph turns with the font first, then with the matrix.
        FT_Matrix transform = korvel::gdil::RotationMatrix(context.SelectedFont().AngleTenths());
        if (matrix) {
            FT_Matrix extra{FromFixed(matrix->eM11), FromFixed(matrix->eM12), FromFixed(matrix->eM21),
                            FromFixed(matrix->eM22)};
            // The left factor acts last, so extra goes first in the call.
            transform = korvel::gdil::MultiplyMatrix(extra, transform);
        }
        GlyphBox box;
        // Ask glyph.font, not the DC's font: the glyph may come from a fallback, and its index
        // means something only there.
        if (!glyph.font->Box(glyph.index, transform, context.SelectedFont().Mode(), &box)) return GDI_ERROR;
        *metrics = GLYPHMETRICS{};
        if (box.width > 0 && box.height > 0) {
            metrics->gmBlackBoxX = static_cast<UINT>(box.width);
            metrics->gmBlackBoxY = static_cast<UINT>(box.height);
            metrics->gmptGlyphOrigin = POINT{box.left, box.top};
        } else {
            // A blank glyph still has a one-pixel box at its origin.
            metrics->gmBlackBoxX = 1;
            metrics->gmBlackBoxY = 1;
        }
        metrics->gmCellIncX = static_cast<int16_t>(std::clamp(box.advanceX, -32768, 32767));
        metrics->gmCellIncY = static_cast<int16_t>(std::clamp(box.advanceY, -32768, 32767));
        return 0;
    } catch (const std::bad_alloc&) {
        return GDI_ERROR;
    }
}

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    int64_t product = static_cast<int64_t>(number) * numerator;
    // Division truncates toward zero, and the remainder decides the rounding. For -7 * 1 / 2 the
    // quotient is -3 and the remainder -1; twice 1 reaches 2, so the result moves to -4. The
    // 64-bit product of two ints cannot overflow.
    int64_t quotient = product / denominator;
    int64_t remainder = product % denominator;
    // Halves round away from zero.
    if (2 * (remainder < 0 ? -remainder : remainder) >= (denominator < 0 ? -static_cast<int64_t>(denominator) : denominator))
        quotient += ((product < 0) != (denominator < 0)) ? -1 : 1;
    if (quotient > INT32_MAX || quotient < INT32_MIN) return -1;
    return static_cast<int>(quotient);
}
