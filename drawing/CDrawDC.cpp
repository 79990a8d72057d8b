/*
 * Forwards drawing calls to the Win32 GDI through the device context wrapper m_dc and records in
 * m_drawn that output was attempted. AttachImage supplies the context and the device rectangle; a
 * surface built on an HDC has its context from the start. Overloads taking a POINT or RECT unpack
 * it and call the virtual coordinate version, so a derived class's override of that version also
 * serves them. Rotation is a world transform set on the context, separate from the stored angle
 * that GetRotation answers.
 */
#include "drawing/CDrawDC.h"

#include "drawing/image/MapImage.h"

#include <cmath>

namespace korvel {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

// Halves away from zero.
LONG RoundHalfAway(double v) { return static_cast<LONG>(v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5)); }

}  // namespace

CDrawDC::CDrawDC() = default;

// The device rectangle stays empty here, since just AttachImage fills it in.
CDrawDC::CDrawDC(HDC hdc) : m_dc(hdc) {}

CDrawDC::~CDrawDC() = default;

double CDrawDC::GetRotation() { return m_rotation; }

// A null image clears the handles and empties the device rectangle.
void CDrawDC::AttachImage(MapImage* image) {
    m_image = image;
    HDC hdc = image ? image->GetDC() : nullptr;
    m_dc.SetHandles(hdc);
    m_deviceRect = RECT{0, 0, image ? image->GetWidth() : 0, image ? image->GetHeight() : 0};
}

MapImage* CDrawDC::GetImage() { return m_image; }

HFONT CDrawDC::SelectFont(HFONT font) { return static_cast<HFONT>(m_dc.SelectObject(font)); }

HGDIOBJ CDrawDC::SelectBrush(HGDIOBJ brush) { return m_dc.SelectObject(brush); }

HGDIOBJ CDrawDC::SelectPen(HGDIOBJ pen) { return m_dc.SelectObject(pen); }

int CDrawDC::SetBkMode(int mode) { return m_dc.SetBkMode(mode); }

POINT CDrawDC::MoveTo(int x, int y) {
    // Stays (0, 0) if the call fails. Moving the position puts nothing on the surface, so m_drawn
    // is left alone.
    POINT previous{0, 0};
    ::MoveToEx(GetSafeHdc(), x, y, &previous);
    return previous;
}

POINT CDrawDC::MoveTo(POINT point) { return MoveTo(point.x, point.y); }

BOOL CDrawDC::LineTo(int x, int y) {
    m_drawn = 1;
    return ::LineTo(GetSafeHdc(), x, y);
}

BOOL CDrawDC::LineTo(POINT point) { return LineTo(point.x, point.y); }

BOOL CDrawDC::Polyline(const POINT* points, int count) {
    // Set before the call, so it marks an attempt to draw whatever the result.
    m_drawn = 1;
    return ::Polyline(GetSafeHdc(), points, count);
}

BOOL CDrawDC::Ellipse(const RECT* rect) {
    // A null box fails without marking the surface as drawn.
    if (!rect) return 0;
    return Ellipse(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL CDrawDC::Ellipse(int left, int top, int right, int bottom) {
    m_drawn = 1;
    return ::Ellipse(GetSafeHdc(), left, top, right, bottom);
}

BOOL CDrawDC::Rectangle(const RECT* rect) {
    if (!rect) return 0;
    return Rectangle(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL CDrawDC::Rectangle(int left, int top, int right, int bottom) {
    m_drawn = 1;
    return ::Rectangle(GetSafeHdc(), left, top, right, bottom);
}

BOOL CDrawDC::Polygon(const POINT* points, int count) {
    m_drawn = 1;
    return ::Polygon(GetSafeHdc(), points, count);
}

BOOL CDrawDC::PolyPolygon(const POINT* points, const int* counts, int rings) {
    m_drawn = 1;
    return ::PolyPolygon(GetSafeHdc(), points, counts, rings);
}

BOOL CDrawDC::Pie(POINT centre, int radius, double start, double sweep) {
    // A negative sweep is the same sector seen from its other end; handed
    // to the platform as it is, it would fill the rest of the disc instead.
    if (sweep < 0) {
        // Start 90 with sweep -90 becomes start 0 with sweep 90.
        start += sweep;
        sweep = -sweep;
    }
    double s = start * kRadiansPerDegree;
    double e = (start + sweep) * kRadiansPerDegree;
    // The platform's default arc direction is counterclockwise while angles here grow clockwise on
    // screen, so the end radial goes first. Centre (100, 100), radius 10, start 0, sweep 90 gives
    // first (100, 110) and second (110, 100): the lower right quarter. Swapping them would fill
    // the other three quarters.
    POINT first{centre.x + RoundHalfAway(radius * std::cos(e)), centre.y + RoundHalfAway(radius * std::sin(e))};
    POINT second{centre.x + RoundHalfAway(radius * std::cos(s)), centre.y + RoundHalfAway(radius * std::sin(s))};
    // Identical radials make the platform draw the whole disc. A slice too
    // thin to separate them is drawn as nothing instead, or a chart's
    // smallest value would paint over every slice before it; only a full
    // turn is a disc.
    if (first.x == second.x && first.y == second.y && std::fabs(sweep) < 360.0) return 1;
    m_drawn = 1;
    return ::Pie(GetSafeHdc(), centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius, first.x,
                 first.y, second.x, second.y);
}

COLORREF CDrawDC::SetTextColor(COLORREF color) { return m_dc.SetTextColor(color); }

COLORREF CDrawDC::SetBkColor(COLORREF color) { return m_dc.SetBkColor(color); }

COLORREF CDrawDC::SetPixel(int x, int y, COLORREF color) {
    m_drawn = 1;
    return ::SetPixel(GetSafeHdc(), x, y, color);
}

COLORREF CDrawDC::SetPixel(POINT point, COLORREF color) { return SetPixel(point.x, point.y, color); }

SIZE CDrawDC::GetTextExtent(const char16_t* text, int length) {
    // Remains 0 x 0 when measuring fails.
    SIZE size{0, 0};
    ::GetTextExtentPoint32W(GetAttribHdc(), text, length, &size);
    return size;
}

int CDrawDC::DrawText(const char16_t* text, int length, RECT* rect, UINT format) {
    m_drawn = 1;
    return ::DrawTextW(GetSafeHdc(), text, length, rect, format);
}

BOOL CDrawDC::TextOut(int x, int y, const char16_t* text, int length) {
    m_drawn = 1;
    return ::TextOutW(GetSafeHdc(), x, y, text, length);
}

void CDrawDC::LPtoDP(SIZE* size) {
    // Logical units are device pixels on every surface here: sizes do not
    // change.
    (void)size;
}

int CDrawDC::GetROP2() { return ::GetROP2(GetAttribHdc()); }

int CDrawDC::SetROP2(int mode) { return m_dc.SetROP2(mode); }

int CDrawDC::SaveDC() { return m_dc.SaveDC(); }

BOOL CDrawDC::RestoreDC(int savedState) { return m_dc.RestoreDC(savedState); }

BOOL CDrawDC::IsPrinting() { return 0; }

int CDrawDC::GetFontQuality() { return m_fontQuality; }

void CDrawDC::SetFontQuality(int quality) { m_fontQuality = quality; }

// Replaces the context's world transform rather than adding to it, and leaves m_rotation as it
// was. The advanced graphics mode must come first, because SetWorldTransform fails without it.
BOOL CDrawDC::SetRotation(int x, int y, double angle) {
    HDC hdc = GetSafeHdc();
    ::SetGraphicsMode(hdc, GM_ADVANCED);
    double a = angle * kRadiansPerDegree;
    double c = std::cos(a);
    double s = std::sin(a);
    XFORM xf;
    xf.eM11 = static_cast<FLOAT>(c);
    xf.eM12 = static_cast<FLOAT>(s);
    xf.eM21 = static_cast<FLOAT>(-s);
    xf.eM22 = static_cast<FLOAT>(c);
    // The offsets keep (x, y) fixed. Turning 90 degrees about (10, 20) gives eDx 30 and eDy 10:
    // (10, 20) maps to itself and (15, 20) to (10, 25).
    xf.eDx = static_cast<FLOAT>(x - x * c + y * s);
    xf.eDy = static_cast<FLOAT>(y - y * c - x * s);
    return ::SetWorldTransform(hdc, &xf);
}

BOOL CDrawDC::ResetRotation() {
    HDC hdc = GetSafeHdc();
    // The identity has to be restored first, as the platform refuses to leave advanced mode under
    // any other transform. The mode change is tried even if this step fails, and success needs
    // both.
    BOOL reset = ::ModifyWorldTransform(hdc, nullptr, MWT_IDENTITY);
    return ::SetGraphicsMode(hdc, GM_COMPATIBLE) != 0 && reset;
}

}  // namespace korvel
