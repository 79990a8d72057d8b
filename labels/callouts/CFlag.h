// One callout balloon: a box around a text with a wedge whose tip is the
// anchor. CFlag lays the balloon out (at a placement found by the callout
// solver, or beside its anchor) and draws it; CFontFlag measures and draws
// the text with a callout's TrueType font.
//
// Coordinates are device pixels, y growing downwards. A flag draws on any
// surface through its primitive operations, so it serves both the plain
// and the antialiased surface.
#ifndef KORVEL_LABELS_CALLOUTS_CFLAG_H
#define KORVEL_LABELS_CALLOUTS_CFLAG_H

#include "drawing/text/ITrueFontOut.h"
#include "platform/comrt/ComPtr.h"
#include "platform/gdil/Gdi.h"

#include <array>
#include <cstdint>
#include <string>

namespace korvel {

class CDrawDC;

// Where a balloon goes for a text of a given size.
struct SFlagLayout {
    static constexpr int kPointCount = 17;
    // The box: (text width + 3) x (text height + 2).
    RECT box{0, 0, 0, 0};
    // Pixels from the slot's corner to the wedge's base, and its width.
    int wedgeOffset = 0;
    int wedgeWidth = 0;
    // The outline, clockwise from the top-left corner: each half-edge has a
    // slot of three points (base start, tip, base end) for the wedge; the
    // slots not used lie on the edge. The last point closes the ring.
    std::array<POINT, kPointCount> outline{};
    // Where the text goes inside the box.
    RECT text{0, 0, 0, 0};
};

class CFlag {
public:
    // Limits for the default position: a balloon beside its anchor opens to
    // the left or upwards rather than reach these.
    CFlag(int screenWidth, int screenHeight) : m_screenWidth(screenWidth), m_screenHeight(screenHeight) {}
    virtual ~CFlag() = default;
    CFlag(const CFlag&) = delete;
    CFlag& operator=(const CFlag&) = delete;

    void SetAnchor(POINT anchor) { m_anchor = anchor; }
    void SetIndents(int x, int y) {
        m_xIndent = x;
        m_yIndent = y;
    }
    void SetText(std::u16string text) { m_text = std::move(text); }
    // eTextAlign: 1 right, 2 centre, anything else left.
    void SetAlignment(int32_t alignment) { m_alignment = alignment; }
    void SetColors(COLORREF back, COLORREF line) {
        m_backColor = back;
        m_lineColor = line;
    }

    // The balloon for a text of `textSize` pixels: its box's top-left at
    // `placed` when given and the box does not span the anchor's y, else
    // beside the anchor.
    [[nodiscard]] SFlagLayout Layout(SIZE textSize, const POINT* placed) const;

    // Draws the balloon and its text; answers the rectangle of the text,
    // (0, 0, 0, 0) when the flag cannot draw on the surface.
    RECT Draw(CDrawDC* dc, const POINT* placed);

protected:
    virtual BOOL Begin(CDrawDC* dc);
    virtual SIZE MeasureText(CDrawDC* dc, const std::u16string& text);
    virtual void DrawText(CDrawDC* dc, RECT* rect, const std::u16string& text, UINT format);
    virtual void End(CDrawDC* dc);

private:
    int m_screenWidth;
    int m_screenHeight;
    POINT m_anchor{0, 0};
    int m_xIndent = 0;
    int m_yIndent = 10;
    std::u16string m_text;
    int32_t m_alignment = 0;
    COLORREF m_backColor = 0xFFFFFF;
    COLORREF m_lineColor = 0;
};

// A flag whose text is measured and drawn with a TrueType font (attached
// between Begin and End).
class CFontFlag final : public CFlag {
public:
    using CFlag::CFlag;
    // One reference is held until the next font or the end of the flag.
    void SetFont(ITrueFontOut* font) { m_font = ComPtr<ITrueFontOut>(font); }

protected:
    BOOL Begin(CDrawDC* dc) override;
    SIZE MeasureText(CDrawDC* dc, const std::u16string& text) override;
    void DrawText(CDrawDC* dc, RECT* rect, const std::u16string& text, UINT format) override;
    void End(CDrawDC* dc) override;

private:
    ComPtr<ITrueFontOut> m_font;
};

}  // namespace korvel

#endif
