#include "drawing/text/CTrueFont.h"

#include "drawing/CDrawDC.h"

#include <algorithm>

namespace korvel {

namespace {

// The halo: the eight neighbours of the text position.
constexpr POINT kOutlineOffsets[8] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
// The same for boxed text, in the order boxes are shifted.
constexpr POINT kOutlineBoxOffsets[8] = {{0, -1}, {0, 1}, {1, 0}, {-1, 0}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

int Length(std::u16string_view text) {
    return static_cast<int>(std::min<size_t>(text.size(), static_cast<size_t>(INT32_MAX)));
}

}  // namespace

CTrueFont::CTrueFont() : m_logFont{} {
    m_logFont.lfHeight = 12;
    m_logFont.lfWeight = FW_NORMAL;
    m_logFont.lfCharSet = DEFAULT_CHARSET;
    m_logFont.lfQuality = PROOF_QUALITY;
    std::u16string_view face = u"Arial";
    std::copy(face.begin(), face.end(), m_logFont.lfFaceName);
}

CTrueFont::~CTrueFont() {
    // A font still attached when the last reference goes cannot be put back
    // into its surface; at least the GDI object is not lost.
    if (m_font) DeleteObject(m_font);
}

SIZE CTrueFont::GetTextSize(CDrawDC* dc, std::u16string_view text) {
    if (!dc) return SIZE{0, 0};
    RECT rect{0, 0, 0, 0};
    // No prefix processing: "&" is measured because it is drawn.
    dc->DrawText(text.data(), Length(text), &rect, DT_CALCRECT | DT_NOPREFIX);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

BOOL CTrueFont::TextOut(CDrawDC* dc, int x, int y, std::u16string_view text) {
    if (!dc) return 0;
    if (m_outline) {
        dc->SetTextColor(m_outlineColor);
        for (const POINT& offset : kOutlineOffsets) dc->TextOut(x + offset.x, y + offset.y, text.data(), Length(text));
        dc->SetTextColor(m_textColor);
    }
    return dc->TextOut(x, y, text.data(), Length(text));
}

int CTrueFont::DrawText(CDrawDC* dc, std::u16string_view text, RECT* rect, int format) {
    if (!dc || !rect) return 0;
    UINT alignment = m_alignment == 1 ? DT_RIGHT : m_alignment == 2 ? DT_CENTER : DT_LEFT;
    UINT flags = format < 0 ? alignment : static_cast<UINT>(format) | alignment;
    // Drawn as measured: "&" stays a character.
    flags |= DT_NOPREFIX;
    if (m_outline) {
        dc->SetTextColor(m_outlineColor);
        for (const POINT& offset : kOutlineBoxOffsets) {
            RECT shifted = *rect;
            OffsetRect(&shifted, offset.x, offset.y);
            dc->DrawText(text.data(), Length(text), &shifted, flags);
        }
        dc->SetTextColor(m_textColor);
    }
    return dc->DrawText(text.data(), Length(text), rect, flags);
}

void CTrueFont::GetLogFont(SFontDescription* description) {
    if (!description) return;
    description->logFont = m_logFont;
    description->outline = m_outline;
    description->textColor = static_cast<int32_t>(m_textColor);
    description->outlineColor = static_cast<int32_t>(m_outlineColor);
}

void CTrueFont::SetLogFont(const SFontDescription* description) {
    if (!description) return;
    m_logFont = description->logFont;
    m_outline = description->outline;
    m_textColor = static_cast<COLORREF>(description->textColor);
    m_outlineColor = static_cast<COLORREF>(description->outlineColor);
}

BOOL CTrueFont::Attach(CDrawDC* dc) {
    if (!dc || !dc->GetSafeHdc()) return 0;
    m_logFont.lfEscapement = m_angle;
    m_logFont.lfOrientation = m_angle;
    switch (dc->GetFontQuality()) {
        case 1: m_logFont.lfQuality = ANTIALIASED_QUALITY; break;
        case 2: m_logFont.lfQuality = CLEARTYPE_QUALITY; break;
        default: m_logFont.lfQuality = m_glyph ? ANTIALIASED_QUALITY : PROOF_QUALITY; break;
    }
    if (m_quality != 0) m_logFont.lfQuality = m_quality == 1 ? ANTIALIASED_QUALITY : CLEARTYPE_QUALITY;

    HFONT font = CreateFontIndirectW(&m_logFont);
    if (!font) return 0;
    HFONT previous = dc->SelectFont(font);
    if (!previous && GetCurrentObject(dc->GetSafeHdc(), OBJ_FONT) != font) {
        DeleteObject(font);
        return 0;
    }
    if (m_font) {
        // Attached again (a new angle): the surface's own state saved by the
        // first attach is what Detach must bring back.
        DeleteObject(m_font);
        m_font = font;
        dc->SetTextColor(m_textColor);
        dc->SetBkMode(TRANSPARENT);
        return 1;
    }
    m_font = font;
    m_oldFont = previous;
    m_oldTextColor = dc->SetTextColor(m_textColor);
    m_oldBkMode = dc->SetBkMode(TRANSPARENT);
    return 1;
}

BOOL CTrueFont::Detach(CDrawDC* dc) {
    if (!m_font) return 1;
    if (dc) {
        // A surface that had no font before keeps ours selected; the DC
        // holds it alive after DeleteObject.
        if (m_oldFont) dc->SelectFont(m_oldFont);
        if (m_oldBkMode) dc->SetBkMode(m_oldBkMode);
        dc->SetTextColor(m_oldTextColor);
    }
    DeleteObject(m_font);
    m_font = nullptr;
    m_oldFont = nullptr;
    m_oldBkMode = 0;
    return 1;
}

void CTrueFont::CopyTo(CTrueFont* target) const {
    if (!target || target == this) return;
    target->m_logFont = m_logFont;
    target->m_textColor = m_textColor;
    target->m_outline = m_outline;
    target->m_outlineColor = m_outlineColor;
    target->m_alignment = m_alignment;
    target->m_quality = m_quality;
}

}  // namespace korvel
