/*
 * Computes a callout balloon's outline and paints it with its text. Draw runs a fixed sequence of
 * Begin, MeasureText, Layout, the polygon, DrawText and End, and CFontFlag replaces the four
 * virtual steps to use a TrueType font attached to the surface. Layout is plain arithmetic on the
 * anchor, indents, screen limits and text size, so it needs no surface, but the setters must have
 * run before it.
 */
#include "labels/callouts/CFlag.h"

#include "drawing/CDrawDC.h"
#include "drawing/text/CTrueFont.h"

#include <algorithm>
#include <utility>

namespace korvel {

namespace {

// The four wedge slots in outline order.
enum Slot { kTopLeft = 0, kTopRight = 1, kBottomRight = 2, kBottomLeft = 3 };

// A pen or brush made for one balloon, selected into the surface while it
// lives.
class SelectedObject {
public:
    SelectedObject(CDrawDC* dc, HGDIOBJ object, bool pen) : m_dc(dc), m_object(object), m_pen(pen) {
        // A null object selects nothing, and the destructor then has nothing to undo.
        if (m_object) m_previous = m_pen ? m_dc->SelectPen(m_object) : m_dc->SelectBrush(m_object);
    }
    ~SelectedObject() {
        if (!m_object) return;
        // The previous object goes back first, because a GDI object must not be deleted while it
        // is selected.
        if (m_previous) m_pen ? m_dc->SelectPen(m_previous) : m_dc->SelectBrush(m_previous);
        DeleteObject(m_object);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    CDrawDC* m_dc;
    HGDIOBJ m_object;
    bool m_pen;
    HGDIOBJ m_previous = nullptr;
};

std::u16string_view View(const std::u16string& text) { return text; }

}  // namespace

SFlagLayout CFlag::Layout(SIZE textSize, const POINT* placed) const {
    SFlagLayout layout;
    const int tw = textSize.cx, th = textSize.cy;
    // A text of 100 x 20 gives a box of 103 x 22. The wedge offset is then min(12, 4) = 4 and its
    // width min(25, 19.8), cut to 19.
    const int bw = tw + 3, bh = th + 2;
    layout.wedgeOffset = std::min(bw / 8, 4);
    layout.wedgeWidth = static_cast<int>(std::min<double>(bw / 4, 0.9 * bh));

    const int ax = m_anchor.x, ay = m_anchor.y;
    int left = 0, top = 0;
    // The wedge leaves through the top or bottom edge, so a placement is used only if the anchor
    // lies strictly above or below the box; an anchor level with either edge falls back too.
    if (placed && (ay < placed->y || ay > placed->y + bh)) {
        left = placed->x;
        top = placed->y;
    } else {
        left = ax + m_xIndent;
        // Flips to the left at the screen's edge: with width 800, anchor 750, indent 4 and bw 103,
        // left would be 754 and reach 857, so it becomes 643.
        if (left + bw >= m_screenWidth) left = ax - m_xIndent - bw;
        const bool roomAbove = ay - m_yIndent - th - 3 >= 0;
        const bool noRoomBelow = ay + m_yIndent + bh >= m_screenHeight;
        // Above is preferred, and is also taken when neither side has room. With indent 12 and
        // text height 20 it needs an anchor y of at least 35; at 30 the box goes below, at 42, if
        // the screen is tall enough.
        top = roomAbove || noRoomBelow ? ay - m_yIndent - bh : ay + m_yIndent;
    }
    const int right = left + bw, bottom = top + bh;
    layout.box = RECT{left, top, right, bottom};

    // Picks the half of the edge nearer the anchor. A box from 104 to 207 has its centre at 155,
    // so an anchor at x 100 opens a left slot.
    const int centreX = left + (right - left) / 2;
    Slot open;
    if (top >= ay)
        open = ax <= centreX ? kTopLeft : kTopRight;
    else
        open = ax < centreX || ay < bottom ? kBottomLeft : kBottomRight;

    const int off = layout.wedgeOffset, w = layout.wedgeWidth;
    const POINT tip = m_anchor;
    // Base start and end of each slot in outline order.
    const POINT bases[4][2] = {
        {{left + off, top}, {left + off + w, top}},
        {{right - off - w, top}, {right - off, top}},
        {{right - off, bottom}, {right - off - w, bottom}},
        {{left + off + w, bottom}, {left + off, bottom}},
    };
    // An unused slot repeats its base start three times. Those points lie on the edge, so the
    // shape is unchanged and the point count stays constant.
    auto slot = [&](Slot s, POINT* out) {
        if (s == open) {
            out[0] = bases[s][0];
            out[1] = tip;
            out[2] = bases[s][1];
        } else {
            out[0] = out[1] = out[2] = bases[s][0];
        }
    };
    POINT* p = layout.outline.data();
    p[0] = {left, top};
    slot(kTopLeft, p + 1);
    slot(kTopRight, p + 4);
    p[7] = {right, top};
    p[8] = {right, bottom};
    slot(kBottomRight, p + 9);
    slot(kBottomLeft, p + 12);
    p[15] = {left, bottom};
    p[16] = {left, top};

    // For the 103 x 22 box this leaves two pixels left of the text and one on the right, above and
    // below.
    const int textLeft = left + (bw - tw - 1) / 2 + 1;
    const int textTop = top + (bh - th) / 2;
    layout.text = RECT{textLeft, textTop, textLeft + tw, textTop + th};
    return layout;
}

RECT CFlag::Draw(CDrawDC* dc, const POINT* placed) {
    if (!dc || !Begin(dc)) return RECT{0, 0, 0, 0};
    // Runs End even if a later step throws. It is set up only after Begin succeeded, so End never
    // runs without it.
    struct Ending {
        CFlag* flag;
        CDrawDC* dc;
        ~Ending() { flag->End(dc); }
    } ending{this, dc};

    SFlagLayout layout = Layout(MeasureText(dc, m_text), placed);
    {
        // The inner scope restores and deletes the brush, then the pen, before the text is drawn.
        SelectedObject pen(dc, CreatePen(PS_SOLID, 1, m_lineColor), true);
        SelectedObject brush(dc, CreateSolidBrush(m_backColor), false);
        dc->Polygon(layout.outline.data(), SFlagLayout::kPointCount);
    }
    const UINT format = m_alignment == 1 ? DT_RIGHT : m_alignment == 2 ? DT_CENTER : DT_LEFT;
    // DrawText gets a copy it may modify; the caller is given the laid-out rectangle.
    RECT text = layout.text;
    DrawText(dc, &text, m_text, format);
    return layout.text;
}

BOOL CFlag::Begin(CDrawDC*) { return 1; }

SIZE CFlag::MeasureText(CDrawDC* dc, const std::u16string& text) {
    RECT rect{0, 0, 0, 0};
    // DT_CALCRECT only computes the size and paints nothing. DT_NOPREFIX must match the drawing
    // call, or an ampersand would be measured differently from how it is drawn.
    dc->DrawText(text.data(), static_cast<int>(text.size()), &rect, DT_CALCRECT | DT_NOPREFIX);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

void CFlag::DrawText(CDrawDC* dc, RECT* rect, const std::u16string& text, UINT format) {
    dc->DrawText(text.data(), static_cast<int>(text.size()), rect, format | DT_NOPREFIX);
}

void CFlag::End(CDrawDC*) {}

// Without a font, or when Attach fails, Draw stops with an empty rectangle and never reaches
// Detach.
BOOL CFontFlag::Begin(CDrawDC* dc) { return m_font && CTrueFont::FromInterface(m_font.get())->Attach(dc); }

SIZE CFontFlag::MeasureText(CDrawDC* dc, const std::u16string& text) { return m_font->GetTextSize(dc, View(text)); }

void CFontFlag::DrawText(CDrawDC* dc, RECT* rect, const std::u16string& text, UINT format) {
    m_font->DrawText(dc, View(text), rect, static_cast<int>(format));
}

void CFontFlag::End(CDrawDC* dc) { CTrueFont::FromInterface(m_font.get())->Detach(dc); }

}  // namespace korvel
