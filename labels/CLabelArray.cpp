/*
 * Draws label records in stored order and passes over those that are not visible. Neighbouring
 * labels with the same font and angle share one font attachment, which a scoped holder undoes when
 * the run ends or drawing stops. A shield goes down before its text, so the text lies on top.
 */
#include "labels/CLabelArray.h"

#include "drawing/CDrawDC.h"
#include "drawing/IDCInit.h"
#include "drawing/text/CTrueFont.h"
#include "geometry/common/Exceptions.h"

namespace korvel {

namespace {

constexpr int kDrawTextNoClip = 256;  // DT_NOCLIP

// The font attached to the surface while a run of labels shares it.
class FontInUse {
public:
    explicit FontInUse(CDrawDC* surface) : m_surface(surface) {}
    ~FontInUse() { Release(); }
    FontInUse(const FontInUse&) = delete;
    FontInUse& operator=(const FontInUse&) = delete;

    // The early return keeps the attachment through a run of equal labels. A font whose attach
    // failed is tried again for the next label, and a null font just drops the previous one.
    void Use(ITrueFontOut* font, int angle) {
        if (m_font == font && m_angle == angle && (m_attached || !font)) return;
        Release();
        m_font = font;
        m_angle = angle;
        if (!font) return;
        font->SetAngle(angle);
        m_attached = CTrueFont::FromInterface(font)->Attach(m_surface) != 0;
    }
    bool IsAttached() const { return m_attached; }
    ITrueFontOut* Font() const { return m_font; }

private:
    void Release() {
        if (m_font && m_attached) CTrueFont::FromInterface(m_font)->Detach(m_surface);
        // The angle goes back to 0 even when the attach failed, because Use sets it before
        // attaching.
        if (m_font) m_font->SetAngle(0);
        m_font = nullptr;
        m_attached = false;
    }

    CDrawDC* m_surface;
    ITrueFontOut* m_font = nullptr;
    int m_angle = 0;
    bool m_attached = false;
};

// Sizes the shield to the label box and draws it at the middle: x 10 with width 40 gives 30. The
// drawer's own size is put back even when attaching fails.
void DrawShield(CDrawDC* surface, IDrawer* shield, const SLABEL& label) {
    const SIZE saved = shield->GetSize();
    shield->SetSize(label.width, label.height);
    IDCInit* init = shield->GetDCInit();
    if (init && init->Attach(surface)) {
        shield->DrawPoint(surface, label.x + label.width / 2, label.y + label.height / 2);
        init->Detach(surface);
    }
    shield->SetSize(saved.cx, saved.cy);
}

}  // namespace

// The pointer goes stale once an Append makes the vector grow.
SLABEL* CLabelArray::GetAt(int index) {
    if (index < 0 || static_cast<size_t>(index) >= m_labels.size()) throw CInvalidArgException();
    return &m_labels[static_cast<size_t>(index)];
}

void CLabelArray::Draw(CDrawDC* surface) {
    if (!surface) return;
    FontInUse font(surface);
    for (SLABEL& label : m_labels) {
        if (!label.visible) continue;
        font.Use(label.font.get(), label.angle);
        if (label.shield) {
            DrawShield(surface, label.shield.get(), label);
            if (font.IsAttached()) {
                const SIZE text = font.Font()->GetTextSize(surface, label.text);
                // A text 40 wide in a box 60 wide moves right by 10.
                label.x += (label.width - text.cx) / 2;
                label.y += (label.height - text.cy) / 2;
            }
        }
        // Without an attached font the shield has still been drawn, but there is no text.
        if (!font.IsAttached()) continue;
        if (label.text.find(u'\n') != std::u16string::npos) {
            RECT box{label.x, label.y, label.x + label.width, label.y + label.height};
            font.Font()->DrawText(surface, label.text, &box, kDrawTextNoClip);
        } else {
            font.Font()->TextOut(surface, label.x, label.y, label.text);
        }
    }
}

}  // namespace korvel
