/*
 * Fills figures with a brush that matches the fill style, while the outline comes from CArcDrawer.
 * Attach makes the brush and selects it, the four Draw methods wrap their surface call in a lambda
 * for DrawFilled, and Detach puts the old brush back and frees the one made. DrawFilled decides
 * from the pass number and the fill style how often the figure is drawn and with what. The brush
 * is built only in Attach, so a changed style reaches it at the next Attach.
 */
#include "drawing/drawers/CPolygonDrawer.h"

#include "drawing/CDrawDC.h"
#include "drawing/pictures/CDIB.h"
#include "resources/ModuleBitmaps.h"

namespace korvel {

namespace {

// Indexed by style - mcHorizontalFill, so the order must follow eFillStyle: style 4 takes entry 2,
// HS_FDIAGONAL.
constexpr int kHatches[6] = {HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL, HS_BDIAGONAL, HS_CROSS, HS_DIAGCROSS};
constexpr const char16_t* kGreyPatterns[3] = {u"LGRAYFILL", u"GRAYFILL", u"DGRAYFILL"};
constexpr int kGreyStock[3] = {LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH};

bool IsGreyPattern(int style) { return style >= mcLightGrayFill && style <= mcDarkGrayFill; }

}  // namespace

// An out-of-range style becomes solid here, whereas SetFillStyle keeps the current one.
CPolygonDrawer::CPolygonDrawer(int fillStyle) : m_fillStyle(fillStyle >= 0 && fillStyle <= 11 ? fillStyle : 1) {
    m_fillColor = 0xAECCE1;
}

CPolygonDrawer::~CPolygonDrawer() {
    if (m_fillBrush && m_ownsFillBrush) DeleteObject(m_fillBrush);
}

void CPolygonDrawer::SetFillStyle(int style) {
    if (style >= 0 && style <= 11) m_fillStyle = style;
}

// A null path changes nothing; an empty one drops the picture.
void CPolygonDrawer::SetBitmapPath(const char16_t* path) {
    if (!path) return;
    m_bitmapPath = path;
    CDIB picture;
    m_picture.clear();
    if (!m_bitmapPath.empty() && picture.Open(m_bitmapPath)) m_picture = picture.GetDib();
}

// Ownership is assumed first and withdrawn in the branches that take a stock brush, so only
// brushes made here are ever deleted.
BOOL CPolygonDrawer::CreateFillBrush() {
    m_ownsFillBrush = true;
    int style = m_fillStyle;
    if (style == mcSolidFill) {
        m_fillBrush = CreateSolidBrush(m_fillColor);
    } else if (style >= mcHorizontalFill && style <= mcDiagCrossFill) {
        m_fillBrush = CreateHatchBrush(kHatches[style - mcHorizontalFill], m_fillColor);
    } else if (IsGreyPattern(style)) {
        int grey = style - mcLightGrayFill;
        HBITMAP pattern = LoadModuleBitmap(kGreyPatterns[grey]);
        if (pattern) {
            m_fillBrush = CreatePatternBrush(pattern);
            // The pattern brush keeps its own copy of the bitmap, so the bitmap can go at once.
            DeleteObject(pattern);
        } else {
            m_fillBrush = static_cast<HBRUSH>(GetStockObject(kGreyStock[grey]));
            m_ownsFillBrush = false;
        }
    } else if (style == mcBitmapFill) {
        if (!m_picture.empty()) {
            m_fillBrush = CreateDIBPatternBrushPt(m_picture.data(), DIB_RGB_COLORS);
        } else {
            m_fillBrush = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
            m_ownsFillBrush = false;
        }
    } else {
        m_fillBrush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        m_ownsFillBrush = false;
    }
    return m_fillBrush != nullptr;
}

BOOL CPolygonDrawer::Attach(CDrawDC* dc) {
    if (m_oldBrush) Detach(dc);
    if (!CArcDrawer::Attach(dc)) return 0;
    if (CreateFillBrush()) {
        m_oldBrush = dc->SelectBrush(m_fillBrush);
        m_nullBrush = GetStockObject(NULL_BRUSH);
        if (m_oldBrush && m_nullBrush) return 1;
    }
    // Detach also undoes a half-finished Attach: it reselects the old brush only if there was one,
    // and always calls the base class.
    Detach(dc);
    return 0;
}

BOOL CPolygonDrawer::Detach(CDrawDC* dc) {
    // The brush must leave the surface before it is deleted below.
    if (m_oldBrush) dc->SelectBrush(m_oldBrush);
    m_oldBrush = nullptr;
    if (m_fillBrush && m_ownsFillBrush) DeleteObject(m_fillBrush);
    m_fillBrush = nullptr;
    m_nullBrush = nullptr;
    return CArcDrawer::Detach(dc);
}

template <typename Figure>
BOOL CPolygonDrawer::DrawFilled(CDrawDC* dc, Figure&& figure) {
    int pass = dc->GetPassNumber();
    auto drawOnce = [&]() -> BOOL {
        if (pass == 1) return figure();
        // Later passes add the inner line of a road-styled outline only;
        // outlines have no centre-line pass of their own.
        HPEN pen = m_secondPen;
        // A plain outline has no second pen, and having nothing to add counts as success.
        if (!pen) return 1;
        // The null brush keeps this pass from painting over the fill of pass 1.
        HGDIOBJ previousBrush = dc->SelectBrush(m_nullBrush ? m_nullBrush : GetStockObject(NULL_BRUSH));
        HGDIOBJ previousPen = dc->SelectPen(pen);
        BOOL drawn = figure();
        if (previousPen) dc->SelectPen(previousPen);
        if (previousBrush) dc->SelectBrush(previousBrush);
        return drawn;
    };
    if (!IsGreyPattern(m_fillStyle)) return drawOnce();

    // The grey patterns keep what lies under their gaps: AND with the
    // pattern in black on white clears the pattern's pixels to black, then
    // OR with it in the fill colour on black paints them.
    int previousRop = dc->GetROP2();
    COLORREF previousText = dc->SetTextColor(0);
    COLORREF previousBack = dc->SetBkColor(0xFFFFFF);
    // Example with 0x123456 on the surface and fill colour 0xAECCE1: a pattern pixel becomes 0,
    // then 0xAECCE1; a gap is ANDed with 0xFFFFFF and ORed with 0, so it stays 0x123456. The
    // outline pen goes through both steps too and ends in its own colour, as (d AND p) OR p is p.
    dc->SetROP2(R2_MASKPEN);
    BOOL drawn = drawOnce();
    dc->SetTextColor(m_fillColor);
    dc->SetBkColor(0);
    dc->SetROP2(R2_MERGEPEN);
    // drawOnce stands first so that the second step runs even after a failed first one.
    drawn = drawOnce() && drawn;
    dc->SetROP2(previousRop);
    dc->SetTextColor(previousText);
    dc->SetBkColor(previousBack);
    return drawn;
}

BOOL CPolygonDrawer::DrawPolygon(CDrawDC* dc, const POINT* points, int count) {
    // Capturing by reference is enough, as DrawFilled calls the lambda only before it returns,
    // twice for the grey patterns.
    return DrawFilled(dc, [&] { return dc->Polygon(points, count); });
}

BOOL CPolygonDrawer::DrawPolyPolygon(CDrawDC* dc, const POINT* points, const int* counts, int parts) {
    return DrawFilled(dc, [&] { return dc->PolyPolygon(points, counts, parts); });
}

BOOL CPolygonDrawer::DrawEllipse(CDrawDC* dc, const RECT* box) {
    return DrawFilled(dc, [&] { return dc->Ellipse(box); });
}

BOOL CPolygonDrawer::DrawRectangle(CDrawDC* dc, const RECT* box) {
    return DrawFilled(dc, [&] { return dc->Rectangle(box); });
}

}  // namespace korvel
