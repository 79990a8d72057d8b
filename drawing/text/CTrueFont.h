// A TrueType text style: a logical font, a text colour, an optional outline
// (a one-pixel halo in a second colour), an alignment for boxed text, an
// angle and a quality choice. It measures and draws text on a surface while
// attached to it; the GDI font exists only between Attach and Detach, so one
// CTrueFont serves several surfaces one after the other.
//
// Not thread-safe: one surface at a time, the attach state lives here.
// Measuring and drawing treat "&" as an ordinary character, so a measured
// box always fits the drawn text.
#ifndef KORVEL_DRAWING_TEXT_CTRUEFONT_H
#define KORVEL_DRAWING_TEXT_CTRUEFONT_H

#include "drawing/IDCInit.h"
#include "drawing/text/ITrueFontOut.h"
#include "platform/comrt/InternalObject.h"

namespace korvel {

class CTrueFont final : public CInternalObject<ITrueFontOut>, public IDCInit {
public:
    // 12-pixel "Arial", black, no outline (outline colour white), proof
    // quality; created with no references.
    CTrueFont();

    // The CTrueFont behind an interface handed out by a Font object or a
    // label record (every ITrueFontOut here is one).
    static CTrueFont* FromInterface(ITrueFontOut* font) { return static_cast<CTrueFont*>(font); }

    // ITrueFontOut.
    SIZE GetTextSize(CDrawDC* dc, std::u16string_view text) override;
    BOOL TextOut(CDrawDC* dc, int x, int y, std::u16string_view text) override;
    int DrawText(CDrawDC* dc, std::u16string_view text, RECT* rect, int format) override;
    void SetAngle(int32_t angle) override { m_angle = angle; }
    void GetLogFont(SFontDescription* description) override;
    void SetLogFont(const SFontDescription* description) override;

    // IDCInit. Attach fails on a surface without a device context.
    BOOL Attach(CDrawDC* dc) override;
    BOOL Detach(CDrawDC* dc) override;

    // The logical font alone.
    void SetLogFontOnly(const LOGFONTW& font) { m_logFont = font; }
    // Copies the logical font, colours, outline, alignment and quality; not
    // the angle nor the glyph flag.
    void CopyTo(CTrueFont* target) const;

    const LOGFONTW& LogFont() const { return m_logFont; }
    LOGFONTW& LogFont() { return m_logFont; }
    COLORREF GetTextColor() const { return m_textColor; }
    void SetTextColor(COLORREF color) { m_textColor = color; }
    int32_t GetOutline() const { return m_outline; }
    void SetOutline(int32_t outline) { m_outline = outline; }
    COLORREF GetOutlineColor() const { return m_outlineColor; }
    void SetOutlineColor(COLORREF color) { m_outlineColor = color; }
    int32_t GetAngle() const { return m_angle; }
    // eTextAlign: 0 left, 1 right, 2 centre; other values align left.
    int32_t GetAlignment() const { return m_alignment; }
    void SetAlignment(int32_t alignment) { m_alignment = alignment; }
    // Set by glyph markers: the default quality becomes antialiased.
    int32_t GetGlyph() const { return m_glyph; }
    void SetGlyph(int32_t glyph) { m_glyph = glyph; }
    // eFontQuality: 0 the surface's choice, 1 antialiased, else ClearType.
    int32_t GetQuality() const { return m_quality; }
    void SetQuality(int32_t quality) { m_quality = quality; }
    bool IsAttached() const { return m_font != nullptr; }

private:
    ~CTrueFont() override;

    HFONT m_font = nullptr;
    LOGFONTW m_logFont;
    COLORREF m_textColor = 0;
    int32_t m_outline = 0;
    COLORREF m_outlineColor = 0xFFFFFF;
    int32_t m_angle = 0;
    int32_t m_alignment = 0;
    HFONT m_oldFont = nullptr;
    COLORREF m_oldTextColor = 0;
    int m_oldBkMode = 0;
    int32_t m_glyph = 0;
    int32_t m_quality = 0;
};

}  // namespace korvel

#endif
