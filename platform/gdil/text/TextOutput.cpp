// TextOutW, GetTextExtentPoint32W and GetTextMetricsW.
#include "platform/gdil/text/DcText.h"

#include <string_view>

using korvel::gdil::DcText;
using korvel::gdil::LineMetrics;
using korvel::gdil::TextRun;

namespace {

// A null pointer passes only with a length of zero. A negative length is refused, so -1 does not
// mean "up to the terminator".
bool ValidText(LPCWSTR text, int length) { return length >= 0 && (text || length == 0); }

}  // namespace

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int length) {
    if (!ValidText(text, length)) return 0;
    try {
        DcText context(hdc);
        if (!context.Ready()) return 0;
        auto& dc = context.Dc();
        auto target = dc.Target();
        if (!target.Valid()) return 0;
        // Tested after the context and the target, so an empty string still fails on a DC that
        // cannot be drawn on.
        if (length == 0) return 1;

        TextRun run;
        LayoutRun(context.Sized(), std::u16string_view(text, static_cast<size_t>(length)), &run);
        const LineMetrics& metrics = context.Sized().Metrics();
        UINT align = dc.State().textAlign;
        double startX = 0;
        // TA_CENTER (6) contains the bit of TA_RIGHT (2), so the whole mask is compared and
        // centring is tested first; a plain bit test would take right-aligned text for centred.
        // The half is an integer division: a width of 7 starts the run at -3.
        if ((align & TA_CENTER) == TA_CENTER)
            startX = -(run.width / 2);
        else if (align & TA_RIGHT)
            startX = -run.width;
        // Text space has y growing downwards, so an ascent of 12 puts the baseline 12 pixels below
        // the reference point and the top of the cell on it.
        double baselineY = metrics.ascent;  // TA_TOP
        // TA_BASELINE (24) contains TA_BOTTOM (8), so it needs the same full-mask test, made
        // first.
        if ((align & TA_BASELINE) == TA_BASELINE)
            baselineY = 0;
        else if (align & TA_BOTTOM)
            baselineY = -metrics.descent;
        DrawRun(target, dc.EffectiveClip(), context.Sized(), run, context.Place(x, y, startX, baselineY),
                context.Style());
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int length, SIZE* size) {
    if (!size || !ValidText(text, length)) return 0;
    try {
        DcText context(hdc);
        if (!context.Ready()) return 0;
        // Goes through the same lookups and advances as the drawing path, so the measured width
        // equals the width TextOutW aligns with.
        size->cx = length ? RunWidth(context.Sized(), std::u16string_view(text, static_cast<size_t>(length))) : 0;
        size->cy = context.Sized().Metrics().height;
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics) {
    if (!metrics) return 0;
    DcText context(hdc);
    if (!context.Ready()) return 0;
    const LineMetrics& line = context.Sized().Metrics();
    const LOGFONTW& font = context.SelectedFont().LogFont();
    *metrics = TEXTMETRICW{};
    metrics->tmHeight = line.height;
    metrics->tmAscent = line.ascent;
    metrics->tmDescent = line.descent;
    metrics->tmInternalLeading = line.internalLeading;
    metrics->tmAveCharWidth = line.averageWidth;
    metrics->tmMaxCharWidth = line.maxWidth;
    // FW_DONTCARE is zero and not a real weight, so it is reported as FW_NORMAL (400).
    metrics->tmWeight = font.lfWeight == FW_DONTCARE ? FW_NORMAL : font.lfWeight;
    metrics->tmDigitizedAspectX = 72;
    metrics->tmDigitizedAspectY = 72;
    metrics->tmFirstChar = 0x20;
    metrics->tmLastChar = 0xFFFC;
    metrics->tmDefaultChar = 0x1F;
    metrics->tmBreakChar = 0x20;
    metrics->tmItalic = font.lfItalic ? 1 : 0;
    metrics->tmUnderlined = font.lfUnderline ? 1 : 0;
    metrics->tmStruckOut = font.lfStrikeOut ? 1 : 0;
    metrics->tmPitchAndFamily = font.lfPitchAndFamily;
    metrics->tmCharSet = font.lfCharSet;
    return 1;
}
