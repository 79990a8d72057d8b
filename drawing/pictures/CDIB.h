// A picture file held as a packed DIB, with a palette made from its colour
// table, drawn stretched into a device context. CDIBEx adds drawing with a
// transparent colour. Used by picture markers and picture fills.
#ifndef KORVEL_DRAWING_PICTURES_CDIB_H
#define KORVEL_DRAWING_PICTURES_CDIB_H

#include "drawing/pictures/PackedDib.h"

#include <string>
#include <string_view>

namespace korvel {

class CDrawDC;

class CDIB {
public:
    CDIB() = default;
    virtual ~CDIB();
    CDIB(const CDIB&) = delete;
    CDIB& operator=(const CDIB&) = delete;

    // Draws the whole picture stretched into the destination; nothing
    // without a picture.
    virtual void Draw(HDC hdc, const RECT& destination);
    // Reads the path as a BMP file when no picture is held; 1 when one is.
    virtual int Load();

    // Loads the file by its extension, compared without regard to case:
    // ".GIF", ".PNG", ".JPG" and ".JPEG" through their decoders, anything
    // else as a BMP file. Answers whether a picture is held; a failure
    // leaves none. The file is decoded once per version of it for every
    // picture that opens it, failures included (PictureCache.h).
    int Open(std::u16string_view path);
    SIZE GetSize() const;
    bool IsLoaded() const { return m_loaded != 0; }
    const PackedDib& GetDib() const { return m_dib; }

protected:
    void Free();

    std::u16string m_path;
    int32_t m_loaded = 0;
    PackedDib m_dib;
    HPALETTE m_palette = nullptr;
};

class CDIBEx : public CDIB {
public:
    // Draws through a display-compatible bitmap: the picture is stretched
    // into it, then copied leaving the transparent colour out when that is
    // on. Loads the picture first when none is held. Marks the surface as
    // drawn on.
    virtual void DrawDisplay(CDrawDC* surface, const RECT& destination);

    void SetTransparent(bool on, COLORREF colour) {
        m_transparent = on ? 1 : 0;
        m_transparentColor = colour;
    }

private:
    int32_t m_transparent = 0;
    COLORREF m_transparentColor = 0;
};

}  // namespace korvel

#endif
