// Pens: cosmetic (one pixel, styled per pixel) and wide (stroked as areas,
// with caps, joins and dashes that scale with the width).
#ifndef KORVEL_PLATFORM_GDIL_PEN_H
#define KORVEL_PLATFORM_GDIL_PEN_H

#include "platform/gdil/GdiObject.h"

#include <vector>

namespace korvel::gdil {

class Pen final : public GdiObject {
public:
    enum class Form { Null, Cosmetic, Wide };

    // From CreatePen (extended false) or ExtCreatePen (true). `style` holds
    // the dash style with, for extended pens, type, cap and join bits.
    Pen(bool extended, DWORD style, int width, COLORREF colour, UINT brushStyle);

    Form GetForm() const { return form_; }
    // PS_SOLID to PS_INSIDEFRAME.
    int DashStyle() const { return static_cast<int>(style_ & PS_STYLE_MASK); }
    DWORD EndCap() const { return style_ & PS_ENDCAP_MASK; }
    DWORD Join() const { return style_ & PS_JOIN_MASK; }
    int Width() const { return width_; }
    COLORREF Colour() const { return colour_; }

    // Cosmetic dash pattern in pixels (on, off, on, off...); empty for solid.
    const std::vector<int>& CosmeticPattern() const;
    // Wide dash pattern as seen on screen, in pixels, caps included; empty
    // for solid.
    std::vector<double> WidePattern() const;

    DWORD ObjectType() const override { return extended_ ? OBJ_EXTPEN : OBJ_PEN; }
    int Describe(int size, void* buffer) const override;

private:
    bool extended_;
    DWORD style_;
    int width_;
    COLORREF colour_;
    UINT brushStyle_;
    Form form_;
};

}  // namespace korvel::gdil

#endif
