/*
 * Keeps a packed DIB and the palette made from it together, from loading to drawing. Open replaces
 * both from the shared picture cache, while Load reads the stored path only when no DIB is held.
 * Draw passes them to PaintDib; DrawDisplay loads on demand, then draws directly or goes through
 * an off-screen bitmap to leave one colour out.
 */
#include "drawing/pictures/CDIB.h"

#include "drawing/CDrawDC.h"
#include "drawing/pictures/PictureCache.h"

namespace korvel {

CDIB::~CDIB() { Free(); }

void CDIB::Free() {
    m_dib.clear();
    if (m_palette) DeleteObject(m_palette);
    m_palette = nullptr;
}

int CDIB::Open(std::u16string_view path) {
    m_loaded = 0;
    Free();
    try {
        m_path = path;
        // Decoded once per version of the file for every symbol using it.
        const SharedPicture picture = CachedPicture(path);
        if (!picture) return 0;
        // This is a copy, so freeing or replacing it does not touch the picture shared through the
        // cache.
        m_dib = *picture;
        m_palette = CreateDibPalette(m_dib);
        m_loaded = 1;
    } catch (...) {
        m_path.clear();
        Free();
        m_loaded = 0;
    }
    return m_loaded;
}

int CDIB::Load() {
    if (m_dib.empty()) {
        if (m_palette) DeleteObject(m_palette);
        m_palette = nullptr;
        PackedDib dib = ReadDibFile(m_path);
        if (IsCompleteDib(dib)) {
            m_dib = std::move(dib);
            m_palette = CreateDibPalette(m_dib);
        }
    }
    return m_dib.empty() ? 0 : 1;
}

SIZE CDIB::GetSize() const {
    RECT r = DibRect(m_dib);
    return SIZE{r.right, r.bottom};
}

void CDIB::Draw(HDC hdc, const RECT& destination) {
    if (m_dib.empty()) return;
    PaintDib(hdc, destination, m_dib, DibRect(m_dib), m_palette);
}

void CDIBEx::DrawDisplay(CDrawDC* surface, const RECT& destination) {
    if (!surface) return;
    if (m_dib.empty() && !Load()) return;
    surface->SetDrawn();
    HDC target = surface->GetSafeHdc();
    if (!m_transparent) {
        Draw(target, destination);
        return;
    }
    const int width = destination.right - destination.left;
    const int height = destination.bottom - destination.top;
    if (width <= 0 || height <= 0) return;
    HDC helper = surface->GetAttribHdc() ? surface->GetAttribHdc() : target;
    HDC memory = CreateCompatibleDC(helper);
    if (!memory) return;
    // Made from the helper context, because a new memory context holds a monochrome bitmap and
    // would give another one.
    HBITMAP bitmap = CreateCompatibleBitmap(helper, width, height);
    if (bitmap) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        // Stretching comes before the colour test; PaintDib does not blend pixels, so the
        // transparent colour still matches exactly.
        PaintDib(memory, RECT{0, 0, width, height}, m_dib, DibRect(m_dib), m_palette);
        TransparentBlt(target, destination.left, destination.top, width, height, memory, 0, 0, width, height,
                       m_transparentColor);
        // A bitmap cannot be deleted while it is selected, so the old one goes back first.
        SelectObject(memory, previous);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
}

}  // namespace korvel
