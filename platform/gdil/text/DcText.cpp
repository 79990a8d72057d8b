/*
 * Collects the DC, font and sized font for one text call and derives the style, angle and
 * placement of a run from them. The constructor takes the engine lock before it looks anything up.
 * Callers must check Ready first, because the other methods dereference pointers that stay null
 * when the lookup fails.
 */
#include "platform/gdil/text/DcText.h"

#include "platform/gdil/text/FontEngine.h"

#include <cmath>

namespace korvel::gdil {

DcText::DcText(HDC hdc) : lock_(FontEngine::Lock()) {
    dc_ = FindDc(hdc);
    if (!dc_) return;
    const ObjectRef& selected = dc_->State().font;
    font_ = selected && selected->Kind() == ObjectKind::Font ? std::static_pointer_cast<Font>(selected) : DefaultFont();
    sized_ = font_->Realized();
}

int DcText::AngleTenths() const {
    int angle = font_->AngleTenths();
    const DcState& state = dc_->State();
    if (state.graphicsMode == GM_ADVANCED && !dc_->HasLinearTransform()) {
        // A world transform turning drawings clockwise by t turns text the
        // same way: its escapement loses t.
        double turn = std::atan2(static_cast<double>(state.transform.eM12), static_cast<double>(state.transform.eM11));
        // The turn is converted from radians to tenths of a degree. With eM11 = 0 and eM12 = 1 it
        // is 900, so an unturned font gives -900, which the wrap below makes 2700.
        angle -= static_cast<int>(std::lround(turn * 1800.0 / 3.14159265358979323846));
        angle %= 3600;
        // The remainder keeps the sign of the dividend, so a negative angle needs one more full
        // turn to land in 0 to 3599.
        if (angle < 0) angle += 3600;
    }
    return angle;
}

RunStyle DcText::Style() const {
    const DcState& state = dc_->State();
    const LOGFONTW& font = font_->LogFont();
    RunStyle style;
    style.colour = BgrFromColorref(state.textColor & 0xFFFFFF);
    style.mode = font_->Mode();
    style.opaque = state.bkMode == OPAQUE;
    style.background = BgrFromColorref(state.bkColor & 0xFFFFFF);
    style.underline = font.lfUnderline != 0;
    style.strikeOut = font.lfStrikeOut != 0;
    return style;
}

RunPlacement DcText::Place(double x, double y, double startX, double baselineY) const {
    RunPlacement placement;
    // Only the anchor point goes through the DC transform; startX and baselineY are passed on in
    // text space.
    placement.reference = dc_->ToDevice(x, y);
    placement.angleTenths = AngleTenths();
    placement.startX = startX;
    placement.baselineY = baselineY;
    return placement;
}

}  // namespace korvel::gdil
