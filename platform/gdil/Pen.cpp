/*
 * Creates pens and settles, once at construction, whether each draws nothing, a one-pixel line or
 * a wide line. CreatePen and ExtCreatePen check their arguments first, then register the pen and
 * return its handle. The two pattern methods turn the dash style into alternating drawn and
 * skipped runs, in pixels or scaled by the width.
 */
#include "platform/gdil/Pen.h"

#include <cstring>

namespace korvel::gdil {

Pen::Pen(bool extended, DWORD style, int width, COLORREF colour, UINT brushStyle)
    : GdiObject(ObjectKind::Pen),
      extended_(extended),
      style_(style),
      width_(width),
      colour_(colour & 0xFFFFFF),
      brushStyle_(brushStyle) {
    // The null tests come first, so a PS_NULL pen of width 5 gets Form::Null, not Wide. Width
    // decides only for plain pens: an extended geometric pen of width 1 is still Wide.
    int dash = DashStyle();
    if (dash == PS_NULL || brushStyle == BS_NULL)
        form_ = Form::Null;
    else if (extended)
        form_ = (style & PS_TYPE_MASK) == PS_GEOMETRIC ? Form::Wide : Form::Cosmetic;
    else
        form_ = width <= 1 ? Form::Cosmetic : Form::Wide;
}

// Run counts are even, so a repeated pattern starts with a drawn run again; empty means unbroken.
const std::vector<int>& Pen::CosmeticPattern() const {
    // Pixel runs of the styled one-pixel pens.
    static const std::vector<int> solid;
    static const std::vector<int> dash{18, 6};
    static const std::vector<int> dot{3, 3};
    static const std::vector<int> dashDot{9, 6, 3, 6};
    static const std::vector<int> dashDotDot{9, 3, 3, 3, 3, 3};
    switch (DashStyle()) {
        case PS_DASH: return dash;
        case PS_DOT: return dot;
        case PS_DASHDOT: return dashDot;
        case PS_DASHDOTDOT: return dashDotDot;
        default: return solid;
    }
}

// A PS_DASHDOT pen of width 5 gives 15, 10, 5, 10. Geometric pens may have width 0, which counts
// as 1 to avoid zero-length runs.
std::vector<double> Pen::WidePattern() const {
    // Runs in multiples of the width, as they appear with their caps.
    double w = width_ < 1 ? 1 : width_;
    switch (DashStyle()) {
        case PS_DASH: return {3 * w, 2 * w};
        case PS_DOT: return {w, w};
        case PS_DASHDOT: return {3 * w, 2 * w, w, 2 * w};
        case PS_DASHDOTDOT: return {3 * w, 2 * w, w, w, w, 2 * w};
        default: return {};
    }
}

int Pen::Describe(int size, void* buffer) const {
    if (!extended_) {
        if (!buffer) return sizeof(LOGPEN);
        if (size < static_cast<int>(sizeof(LOGPEN))) return 0;
        LOGPEN pen{};
        pen.lopnStyle = style_;
        pen.lopnWidth.x = width_;
        pen.lopnColor = colour_;
        std::memcpy(buffer, &pen, sizeof pen);
        return sizeof pen;
    }
    // The entry count stays zero, as ExtCreatePen refuses custom style arrays.
    if (!buffer) return sizeof(EXTLOGPEN);
    if (size < static_cast<int>(sizeof(EXTLOGPEN))) return 0;
    EXTLOGPEN pen{};
    pen.elpPenStyle = style_;
    pen.elpWidth = static_cast<DWORD>(width_);
    pen.elpBrushStyle = brushStyle_;
    pen.elpColor = colour_;
    std::memcpy(buffer, &pen, sizeof pen);
    return sizeof pen;
}

}  // namespace korvel::gdil

using korvel::gdil::Pen;

HPEN CreatePen(int style, int width, COLORREF color) {
    // Width 0 is accepted and ends up cosmetic, like width 1.
    if (style < PS_SOLID || style > PS_INSIDEFRAME || width < 0) return nullptr;
    // Wide pens made this way draw solid whatever dash style was asked
    // for; styled wide lines need ExtCreatePen.
    if (width > 1 && style != PS_NULL) style = PS_SOLID;
    return korvel::gdil::Register<HPEN>(std::make_shared<Pen>(false, style, width, color, BS_SOLID));
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles) {
    if (!brush || styleCount != 0 || styles) return nullptr;
    if ((style & PS_STYLE_MASK) > PS_INSIDEFRAME) return nullptr;
    if (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_NULL) return nullptr;
    DWORD type = style & PS_TYPE_MASK;
    if (type != PS_COSMETIC && type != PS_GEOMETRIC) return nullptr;
    if (type == PS_COSMETIC && width != 1) return nullptr;
    // This bound also keeps the cast to int below from turning negative.
    if (width > 0x7FFF) return nullptr;
    return korvel::gdil::Register<HPEN>(
        std::make_shared<Pen>(true, style, static_cast<int>(width), brush->lbColor, brush->lbStyle));
}
