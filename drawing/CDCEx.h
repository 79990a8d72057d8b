// The device-context pair under a drawing surface: an output DC that is
// drawn on and an attribute DC that text is measured on and the mix mode
// read from. Both are borrowed: the pair never deletes them.
#ifndef KORVEL_DRAWING_CDCEX_H
#define KORVEL_DRAWING_CDCEX_H

#include "platform/gdil/Gdi.h"

namespace korvel {

class CDCEx {
public:
    CDCEx() = default;
    // Makes `hdc` both the output and the attribute DC.
    explicit CDCEx(HDC hdc) : m_hDC(hdc), m_hAttribDC(hdc) {}
    ~CDCEx() { ReleaseHandles(); }
    CDCEx(const CDCEx&) = delete;
    CDCEx& operator=(const CDCEx&) = delete;

    void SetHandles(HDC hdc) {
        m_hDC = hdc;
        m_hAttribDC = hdc;
    }
    // Forgets both handles without deleting them; they belong to the caller.
    void ReleaseHandles() {
        m_hDC = nullptr;
        m_hAttribDC = nullptr;
    }

    HDC GetSafeHdc() const { return m_hDC; }
    HDC GetAttribHdc() const { return m_hAttribDC; }

    // Setters reach the output DC and, when it is another one, the
    // attribute DC too, so measuring sees what drawing uses.
    HGDIOBJ SelectObject(HGDIOBJ object);
    int SetBkMode(int mode);
    COLORREF SetBkColor(COLORREF color);
    COLORREF SetTextColor(COLORREF color);
    int SetROP2(int mode);
    int SaveDC();
    BOOL RestoreDC(int savedState);

private:
    HDC m_hDC = nullptr;
    HDC m_hAttribDC = nullptr;
};

}  // namespace korvel

#endif
