/*
 * Draws one font glyph as a marker, with the middle of its box on the point. Attach sets the
 * font's height and turn, selects it, then measures the glyph to get the box and the baseline
 * offset. DrawPoint relies on that offset and on the centred baseline alignment set there, and
 * Detach undoes the alignment and the turn.
 */
#include "drawing/drawers/CFontDrawer.h"

#include "drawing/CDrawDC.h"
#include "drawing/drawers/DrawerMath.h"
#include "drawing/text/CTrueFont.h"

#include <cmath>
#include <string_view>

namespace korvel {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

// Splits a number into 16.16 fixed point, where the fraction always counts upwards: -0.5 becomes
// raw -32768, so value -1 and fract 32768.
FIXED ToFixed(double value) {
    int32_t raw = static_cast<int32_t>(std::lround(value * 65536.0));
    FIXED fixed;
    fixed.value = static_cast<int16_t>(raw >> 16);
    fixed.fract = static_cast<WORD>(raw & 0xFFFF);
    return fixed;
}

}  // namespace

CFontDrawer::CFontDrawer(CTrueFont* font) {
    if (!font) {
        font = new CTrueFont();
        LOGFONTW& logFont = font->LogFont();
        // Clearing the whole structure also supplies the terminating zero that copy does not write
        // after the face name.
        logFont = LOGFONTW{};
        std::u16string_view face = u"Wingdings";
        face.copy(logFont.lfFaceName, face.size());
        logFont.lfHeight = -12;
        logFont.lfCharSet = SYMBOL_CHARSET;
    }
    m_font = font;
    m_font->AddRef();
    m_font->SetGlyph(1);
}

CFontDrawer::~CFontDrawer() {
    if (m_font) m_font->Release();
}

void CFontDrawer::SetGlyphIndex(int index) {
    if (index >= 0 && index <= 255) m_glyph = index;
}

SIZE CFontDrawer::GetSize() { return SIZE{m_boxWidth, m_boxHeight}; }

int CFontDrawer::GetMargin() { return m_boxWidth; }

int CFontDrawer::IsGlyphDrawer() { return 1; }

BOOL CFontDrawer::Attach(CDrawDC* dc) {
    if (m_font->IsAttached()) Detach(dc);
    HDC hdc = dc->GetSafeHdc();
    HDC attrib = dc->GetAttribHdc() ? dc->GetAttribHdc() : hdc;
    // The symbol size is taken as points.
    m_font->LogFont().lfHeight = MulDiv(m_width, GetDeviceCaps(attrib, LOGPIXELSY), 72);
    m_oldAlign = SetTextAlign(hdc, TA_CENTER | TA_BASELINE);
    // Escapement counts tenths of a degree anticlockwise, hence the minus: a rotation of 45 gives
    // -450. Values that are not finite or would not fit an int32_t fall back to no turn.
    double turn = -10.0 * (dc->GetRotation() + m_angle);
    m_escapement = std::isfinite(turn) && std::fabs(turn) < 2e9 ? static_cast<int32_t>(turn) : 0;
    m_font->SetAngle(m_escapement);
    if (!m_font->Attach(dc)) {
        SetTextAlign(hdc, m_oldAlign);
        m_font->SetAngle(0);
        return 0;
    }
    // The glyph's box unturned: the matrix undoes the font's escapement.
    MAT2 matrix{ToFixed(1), ToFixed(0), ToFixed(0), ToFixed(1)};
    if (m_escapement != 0) {
        double a = m_escapement / 10.0 * kRadiansPerDegree;
        matrix = MAT2{ToFixed(std::cos(a)), ToFixed(std::sin(a)), ToFixed(-std::sin(a)), ToFixed(std::cos(a))};
    }
    GLYPHMETRICS metrics{};
    if (GetGlyphOutlineW(hdc, static_cast<UINT>(m_glyph), GGO_METRICS, &metrics, 0, nullptr, &matrix) == GDI_ERROR)
        metrics = GLYPHMETRICS{};
    m_boxWidth = static_cast<int32_t>(metrics.gmBlackBoxX);
    m_boxHeight = static_cast<int32_t>(metrics.gmBlackBoxY);
    // The origin's y is the top of the box above the baseline. A box 20 high with origin 18 gives
    // 10 - 18 = -8, so DrawPoint puts the baseline 8 below the point.
    m_baselineOffset = static_cast<int32_t>(metrics.gmBlackBoxY / 2) - metrics.gmptGlyphOrigin.y;
    return 1;
}

BOOL CFontDrawer::Detach(CDrawDC* dc) {
    if (!m_font->IsAttached()) return 1;
    SetTextAlign(dc->GetSafeHdc(), m_oldAlign);
    BOOL detached = m_font->Detach(dc);
    m_font->SetAngle(0);
    m_escapement = 0;
    return detached;
}

BOOL CFontDrawer::DrawPoint(CDrawDC* dc, int x, int y) {
    char16_t glyph = static_cast<char16_t>(m_glyph);
    std::u16string_view text(&glyph, 1);
    if (m_escapement == 0) return m_font->TextOut(dc, x, y - m_baselineOffset, text);
    // Keep the glyph's middle on the point when it is turned.
    double e = -(m_escapement / 10.0) * kRadiansPerDegree;
    return m_font->TextOut(dc, RoundToInt(x + std::sin(e) * m_baselineOffset),
                           RoundToInt(y - std::cos(e) * m_baselineOffset), text);
}

}  // namespace korvel
