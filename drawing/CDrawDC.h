// The drawing surface every drawer, the labeler, fonts, callouts and the
// Map draw on: a device context with the render's pass number, font
// quality, rotation and device rectangle, and a flag telling whether
// anything was drawn.
//
// Coordinates are device pixels; colours are COLORREF 0x00BBGGRR. A surface
// belongs to one render or measurement on one thread. The antialiased
// surface derives from this class and replaces the primitive operations;
// the order of the virtual operations is part of that contract.
#ifndef KORVEL_DRAWING_CDRAWDC_H
#define KORVEL_DRAWING_CDRAWDC_H

#include "drawing/CDCEx.h"
#include "platform/gdil/Gdi.h"

namespace korvel {

class MapImage;

// Font qualities a Map asks its surface for (eFontQuality).
enum eFontQuality { mcDefaultQuality = 0, mcAntialiasedQuality = 1, mcClearType = 2 };

class CDrawDC {
public:
    // A surface without a DC until AttachImage.
    CDrawDC();
    // A surface on a DC that belongs to the caller (text measurement,
    // callout flags); it has no image.
    explicit CDrawDC(HDC hdc);
    virtual ~CDrawDC();
    CDrawDC(const CDrawDC&) = delete;
    CDrawDC& operator=(const CDrawDC&) = delete;

    virtual double GetRotation();
    // Draws into the image's memory DC from now on; the device rectangle
    // becomes the image's. The image is not owned.
    virtual void AttachImage(MapImage* image);
    virtual MapImage* GetImage();
    virtual HFONT SelectFont(HFONT font);
    virtual HGDIOBJ SelectBrush(HGDIOBJ brush);
    virtual HGDIOBJ SelectPen(HGDIOBJ pen);
    virtual int SetBkMode(int mode);
    // Both answer the previous current position.
    virtual POINT MoveTo(int x, int y);
    virtual POINT MoveTo(POINT point);
    virtual BOOL LineTo(int x, int y);
    virtual BOOL LineTo(POINT point);
    virtual BOOL Polyline(const POINT* points, int count);
    virtual BOOL Ellipse(const RECT* rect);
    virtual BOOL Ellipse(int left, int top, int right, int bottom);
    virtual BOOL Rectangle(const RECT* rect);
    virtual BOOL Rectangle(int left, int top, int right, int bottom);
    virtual BOOL Polygon(const POINT* points, int count);
    virtual BOOL PolyPolygon(const POINT* points, const int* counts, int rings);
    // A sector of the circle of `radius` about `centre`, clockwise on
    // screen from `start` through start + sweep (degrees).
    virtual BOOL Pie(POINT centre, int radius, double start, double sweep);
    virtual COLORREF SetTextColor(COLORREF color);
    virtual COLORREF SetBkColor(COLORREF color);
    virtual COLORREF SetPixel(int x, int y, COLORREF color);
    virtual COLORREF SetPixel(POINT point, COLORREF color);
    virtual SIZE GetTextExtent(const char16_t* text, int length);
    virtual int DrawText(const char16_t* text, int length, RECT* rect, UINT format);
    virtual BOOL TextOut(int x, int y, const char16_t* text, int length);
    virtual void LPtoDP(SIZE* size);
    virtual int GetROP2();
    virtual int SetROP2(int mode);
    virtual int SaveDC();
    virtual BOOL RestoreDC(int savedState);
    virtual BOOL IsPrinting();
    virtual int GetFontQuality();
    virtual void SetFontQuality(int quality);
    // Turns later drawing by `angle` degrees (clockwise on screen for
    // positive angles) about the device point (x, y); pair with
    // ResetRotation.
    virtual BOOL SetRotation(int x, int y, double angle);
    virtual BOOL ResetRotation();

    HDC GetSafeHdc() const { return m_dc.GetSafeHdc(); }
    HDC GetAttribHdc() const { return m_dc.GetAttribHdc(); }
    // Deferred drawing replays shapes in passes 2 and 3; drawers read it.
    int GetPassNumber() const { return m_pass; }
    void SetPassNumber(int pass) { m_pass = pass; }
    void SetRotationAngle(double degrees) { m_rotation = degrees; }
    const RECT& GetDeviceRect() const { return m_deviceRect; }
    BOOL IsDrawn() const { return m_drawn; }
    void SetDrawn() { m_drawn = 1; }

protected:
    CDCEx m_dc;
    int m_pass = 1;
    int m_fontQuality = mcDefaultQuality;
    double m_rotation = 0;
    RECT m_deviceRect{0, 0, 0, 0};
    BOOL m_drawn = 0;
    MapImage* m_image = nullptr;
};

}  // namespace korvel

#endif
