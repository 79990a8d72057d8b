// Text measuring and drawing with a TrueType font on a surface, as labels,
// glyph markers, callouts and queued texts use it. The font must be attached
// to the surface (IDCInit) around these calls.
//
// An internal interface: QueryInterface refuses every request, references
// are counted, and the last Release deletes the object.
#ifndef KORVEL_DRAWING_TEXT_ITRUEFONTOUT_H
#define KORVEL_DRAWING_TEXT_ITRUEFONTOUT_H

#include <korvel/automation.h>

#include "platform/gdil/Gdi.h"

#include <cstdint>
#include <string_view>

namespace korvel {

class CDrawDC;

// A font's whole description: the logical font, then the outline flag, the
// text colour and the outline colour.
struct SFontDescription {
    LOGFONTW logFont;
    int32_t outline;
    int32_t textColor;
    int32_t outlineColor;
};

class ITrueFontOut : public IUnknown {
public:
    // Width and height of the text, all its lines.
    virtual SIZE GetTextSize(CDrawDC* dc, std::u16string_view text) = 0;
    // The text at (x, y), placed by the surface's text alignment.
    virtual BOOL TextOut(CDrawDC* dc, int x, int y, std::u16string_view text) = 0;
    // The text in the rectangle; answers the text height.
    virtual int DrawText(CDrawDC* dc, std::u16string_view text, RECT* rect, int format) = 0;
    // Tenths of a degree, counter-clockwise; used from the next attach.
    virtual void SetAngle(int32_t angle) = 0;
    virtual void GetLogFont(SFontDescription* description) = 0;
    virtual void SetLogFont(const SFontDescription* description) = 0;
    virtual ~ITrueFontOut() = default;
};

}  // namespace korvel

#endif
