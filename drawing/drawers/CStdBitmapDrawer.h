// The built-in bitmap markers (point styles 100-240): 32-bit pictures with
// per-pixel alpha in five sizes, blended centred on the point. They never
// turn with the map.
#ifndef KORVEL_DRAWING_DRAWERS_CSTDBITMAPDRAWER_H
#define KORVEL_DRAWING_DRAWERS_CSTDBITMAPDRAWER_H

#include "drawing/drawers/CCommonDrawer.h"

namespace korvel {

class CStdBitmapDrawer : public CCommonDrawer {
public:
    CStdBitmapDrawer() = default;

    int GetMargin() override;
    BOOL DrawPoint(CDrawDC* dc, int x, int y) override;
    ~CStdBitmapDrawer() override;

    // Fails (nothing drawn) when the style has no bitmap.
    BOOL Attach(CDrawDC* dc) override;
    BOOL Detach(CDrawDC* dc) override;

    // Loads the marker of the style in the pixel size that suits the
    // current width: set the size first. A style without a bitmap (241)
    // leaves none.
    void SetStyle(int style);
    // The resource id and pixel size a style (100-241) takes at a width.
    static int ResourceId(int style, int width, int* pixelSize);
    bool HasBitmap() const { return m_bitmap != nullptr; }
    int GetPixelSize() const { return m_pixelSize; }

private:
    HBITMAP m_bitmap = nullptr;
    HDC m_memoryDC = nullptr;
    HGDIOBJ m_oldBitmap = nullptr;
    int32_t m_pixelSize = 0;
};

}  // namespace korvel

#endif
