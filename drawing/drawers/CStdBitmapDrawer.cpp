/*
 * Blends a marker bitmap from the module's resources onto the surface. SetStyle loads the bitmap,
 * Attach selects it into a memory DC, DrawPoint blends from that DC and Detach dissolves it. The
 * bitmap survives Detach, so one SetStyle serves many Attach and Detach pairs.
 */
#include "drawing/drawers/CStdBitmapDrawer.h"

#include "drawing/CDrawDC.h"
#include "resources/ModuleBitmaps.h"

namespace korvel {

CStdBitmapDrawer::~CStdBitmapDrawer() {
    if (m_memoryDC) {
        SelectObject(m_memoryDC, m_oldBitmap);
        DeleteDC(m_memoryDC);
    }
    if (m_bitmap) DeleteObject(m_bitmap);
}

int CStdBitmapDrawer::ResourceId(int style, int width, int* pixelSize) {
    int size;
    int offset;
    if (width <= 14) {
        size = 12;
        offset = 0;
    } else if (width <= 18) {
        size = 16;
        offset = 1;
    } else if (width <= 22) {
        size = 20;
        offset = 2;
    } else if (width <= 28) {
        size = 24;
        offset = 3;
    } else {
        size = 32;
        offset = 4;
    }
    if (pixelSize) *pixelSize = size;
    // Each style has five consecutive ids, one per size: style 100 at width 20 gives offset 2 and
    // id 1002.
    return 5 * style + 500 + offset;
}

void CStdBitmapDrawer::SetStyle(int style) {
    // The memory DC must let go of the bitmap before it is deleted.
    if (m_memoryDC) Detach(nullptr);
    if (m_bitmap) DeleteObject(m_bitmap);
    m_bitmap = nullptr;
    m_pixelSize = 0;
    // Only the bitmap styles have resources (and 241 not even that).
    if (style < 100 || style > 241) return;
    int size = 0;
    int id = ResourceId(style, m_width, &size);
    m_bitmap = LoadModuleBitmap(static_cast<uint32_t>(id));
    m_pixelSize = m_bitmap ? size : 0;
}

int CStdBitmapDrawer::GetMargin() { return m_width; }

BOOL CStdBitmapDrawer::Attach(CDrawDC* dc) {
    if (m_memoryDC) Detach(dc);
    if (!m_bitmap) return 0;
    m_memoryDC = CreateCompatibleDC(dc->GetSafeHdc());
    if (!m_memoryDC) return 0;
    m_oldBitmap = SelectObject(m_memoryDC, m_bitmap);
    if (!m_oldBitmap) {
        DeleteDC(m_memoryDC);
        // A non-null m_memoryDC means attached, to DrawPoint and Detach alike.
        m_memoryDC = nullptr;
        return 0;
    }
    return 1;
}

// Only the memory DC is touched, which is why SetStyle may pass a null surface.
BOOL CStdBitmapDrawer::Detach(CDrawDC*) {
    if (!m_memoryDC) return 1;
    SelectObject(m_memoryDC, m_oldBitmap);
    DeleteDC(m_memoryDC);
    m_memoryDC = nullptr;
    m_oldBitmap = nullptr;
    return 1;
}

BOOL CStdBitmapDrawer::DrawPoint(CDrawDC* dc, int x, int y) {
    if (!m_memoryDC) return 0;
    dc->SetDrawn();
    // Constant alpha 255 leaves the pixels' own alpha in charge. The square picture is scaled to
    // the marker: width 18 stretches the 16-pixel one.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    return AlphaBlend(dc->GetSafeHdc(), x - m_width / 2, y - m_height / 2, m_width, m_height, m_memoryDC, 0, 0,
                      m_pixelSize, m_pixelSize, blend);
}

}  // namespace korvel
