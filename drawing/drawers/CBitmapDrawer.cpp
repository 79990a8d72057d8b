/*
 * Loads a picture file and draws it centred on a point; Attach and Detach select nothing, since
 * DrawPoint passes the transparent colour and the box to the picture at each call.
 */
#include "drawing/drawers/CBitmapDrawer.h"

#include "drawing/CDrawDC.h"

namespace korvel {

CBitmapDrawer::~CBitmapDrawer() = default;

BOOL CBitmapDrawer::LoadPicture(const char16_t* path) {
    // Cleared first, so a failed load also drops the earlier picture.
    m_hasPicture = false;
    m_pictureWidth = 0;
    m_pictureHeight = 0;
    m_path = path ? path : u"";
    if (m_path.empty() || !m_picture.Open(m_path)) return 0;
    const SIZE size = m_picture.GetSize();
    m_pictureWidth = size.cx;
    m_pictureHeight = size.cy;
    m_hasPicture = true;
    return 1;
}

SIZE CBitmapDrawer::GetSize() {
    if (m_hasPicture && m_width == m_pictureWidth) return SIZE{m_width, m_pictureHeight};
    return SIZE{m_width, m_height};
}

int CBitmapDrawer::GetMargin() { return m_width; }

BOOL CBitmapDrawer::Attach(CDrawDC*) { return 1; }

BOOL CBitmapDrawer::Detach(CDrawDC*) { return 1; }

// Centred on the point at the drawer's size; pictures never turn.
BOOL CBitmapDrawer::DrawPoint(CDrawDC* dc, int x, int y) {
    if (!m_hasPicture || !dc) return 0;
    const SIZE size = GetSize();
    // Halves are whole pixels, so an odd size loses one: 15 gives 7 on each side, a box 14 wide.
    const RECT box{x - size.cx / 2, y - size.cy / 2, x + size.cx / 2, y + size.cy / 2};
    m_picture.SetTransparent(m_transparentColor != CLR_INVALID, m_transparentColor);
    m_picture.DrawDisplay(dc, box);
    return 1;
}

}  // namespace korvel
