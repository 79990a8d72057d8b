#include "drawing/drawers/CBitmapDrawer.h"

#include "drawing/CDrawDC.h"

namespace korvel {

CBitmapDrawer::~CBitmapDrawer() = default;

BOOL CBitmapDrawer::LoadPicture(const char16_t* path) {
    m_hasPicture = false;
    m_pictureWidth = 0;
    m_pictureHeight = 0;
    m_path = path ? path : u"";
    // Pictures are read by the picture loader, which this build does not
    // have yet: every path behaves as one that cannot be loaded, so the
    // symbol makes no drawer for it.
    return 0;
}

SIZE CBitmapDrawer::GetSize() {
    if (m_hasPicture && m_width == m_pictureWidth) return SIZE{m_width, m_pictureHeight};
    return SIZE{m_width, m_height};
}

int CBitmapDrawer::GetMargin() { return m_width; }

BOOL CBitmapDrawer::Attach(CDrawDC*) { return 1; }

BOOL CBitmapDrawer::Detach(CDrawDC*) { return 1; }

// Without a picture there is nothing to draw; no picture can be loaded yet.
BOOL CBitmapDrawer::DrawPoint(CDrawDC*, int, int) { return 0; }

}  // namespace korvel
