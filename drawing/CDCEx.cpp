/*
 * Applies each state change to the output DC and, if it is a different one, to the attribute DC,
 * so the two stay in step. A null handle is skipped, and with both null the setters return their
 * failure value. When the DCs differ, the setters return the attribute DC's previous state.
 */
#include "drawing/CDCEx.h"

namespace korvel {

HGDIOBJ CDCEx::SelectObject(HGDIOBJ object) {
    HGDIOBJ previous = nullptr;
    if (m_hDC) previous = ::SelectObject(m_hDC, object);
    if (m_hAttribDC && m_hAttribDC != m_hDC) previous = ::SelectObject(m_hAttribDC, object);
    return previous;
}

int CDCEx::SetBkMode(int mode) {
    int previous = 0;
    if (m_hDC) previous = ::SetBkMode(m_hDC, mode);
    if (m_hAttribDC && m_hAttribDC != m_hDC) previous = ::SetBkMode(m_hAttribDC, mode);
    return previous;
}

COLORREF CDCEx::SetBkColor(COLORREF color) {
    COLORREF previous = CLR_INVALID;
    if (m_hDC) previous = ::SetBkColor(m_hDC, color);
    if (m_hAttribDC && m_hAttribDC != m_hDC) previous = ::SetBkColor(m_hAttribDC, color);
    return previous;
}

COLORREF CDCEx::SetTextColor(COLORREF color) {
    COLORREF previous = CLR_INVALID;
    if (m_hDC) previous = ::SetTextColor(m_hDC, color);
    if (m_hAttribDC && m_hAttribDC != m_hDC) previous = ::SetTextColor(m_hAttribDC, color);
    return previous;
}

int CDCEx::SetROP2(int mode) {
    int previous = 0;
    if (m_hDC) previous = ::SetROP2(m_hDC, mode);
    if (m_hAttribDC && m_hAttribDC != m_hDC) previous = ::SetROP2(m_hAttribDC, mode);
    return previous;
}

int CDCEx::SaveDC() {
    int saved = 0;
    // The output DC is saved last, so its saved-state number is the one returned.
    if (m_hAttribDC && m_hAttribDC != m_hDC) saved = ::SaveDC(m_hAttribDC);
    if (m_hDC) saved = ::SaveDC(m_hDC);
    return saved;
}

BOOL CDCEx::RestoreDC(int savedState) {
    BOOL restored = 1;
    if (m_hAttribDC && m_hAttribDC != m_hDC) restored = ::RestoreDC(m_hAttribDC, savedState);
    // RestoreDC stands left of the &&, so the output DC is restored even when the attribute DC
    // failed.
    if (m_hDC) restored = ::RestoreDC(m_hDC, savedState) && restored;
    return restored;
}

}  // namespace korvel
