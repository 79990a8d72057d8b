// Renders a sheet of every line style, fill style and marker into one PNG,
// for a person to look at: lines at three widths (casings drawn in the
// deferred passes), fills over a striped picture so that transparent gaps
// show, the vector markers, all built-in bitmap markers and a few glyphs.
//
// Usage: drawer-sheet [--surface gdi|agg] [OUTPUT.png]
//   gdi (the default) draws aliased on 24 bits, agg antialiased on 32;
//   the output defaults to drawer-sheet.png.
#include "drawing/CDrawDC.h"
#include "drawing/agg/CAggDC.h"
#include "drawing/drawers/CArcDrawer.h"
#include "drawing/drawers/CFontDrawer.h"
#include "drawing/drawers/CMarkerDrawer.h"
#include "drawing/drawers/CPolygonDrawer.h"
#include "drawing/drawers/CStdBitmapDrawer.h"
#include "drawing/image/MapImage.h"
#include "drawing/screen/CScreenShapes.h"
#include "drawing/screen/CShape32scr.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

using namespace korvel;

namespace {

void Label(CDrawDC& dc, int x, int y, const std::string& text) {
    // Each byte becomes one UTF-16 unit, which is exact for the plain ASCII labels of this sheet.
    std::u16string wide(text.begin(), text.end());
    dc.TextOut(x, y, wide.c_str(), static_cast<int>(wide.size()));
}

// Attaches, draws, detaches.
template <typename Draw>
void With(CDrawDC& dc, IDrawer* drawer, Draw&& draw) {
    // When Attach fails, nothing is drawn and Detach is not called; the sheet goes on with that
    // cell lacking its drawing.
    if (!drawer->GetDCInit()->Attach(&dc)) return;
    draw();
    drawer->GetDCInit()->Detach(&dc);
}

void LineStyles(CDrawDC& dc, int top) {
    const char* names[16] = {"0 null", "1 solid", "2 dash", "3 dot", "4 dash-dot", "5 dash-dot-dot",
                             "6 railroad", "7 road", "8 road dash", "9 road dot", "10 road dash-dot",
                             "11 road dash-dot-dot", "12 road centre", "13 arrow start", "14 arrow end",
                             "15 arrow both"};
    const int widths[3] = {1, 3, 7};
    Label(dc, 10, top, "Line styles at widths 1, 3 and 7");
    CScreenShapes deferred;
    CShape32scr shape;
    shape.AddRef();
    for (int style = 0; style < 16; ++style) {
        // Four columns of 300 pixels and four rows of 120: style 6 lands in column 2, row 1, at x0
        // = 610 and y0 = top + 145. With top at 10 the lowest line point is at 491, clear of the
        // fill section starting at 530.
        int column = style % 4;
        int row = style / 4;
        int x0 = 10 + column * 300;
        int y0 = top + 25 + row * 120;
        Label(dc, x0, y0, names[style]);
        for (int w = 0; w < 3; ++w) {
            auto* drawer = new CArcDrawer(style);
            drawer->AddRef();
            drawer->SetSize(widths[w], widths[w]);
            drawer->SetLineColor(RGB(60, 60, 70));
            drawer->SetInnerColor(RGB(250, 200, 80));
            int y = y0 + 30 + w * 28;
            POINT line[4] = {{x0 + 10, y + 10}, {x0 + 90, y - 6}, {x0 + 170, y + 10}, {x0 + 260, y - 4}};
            // The one shape object is refilled with the points of the current line, so a drawer
            // queued below is paired with its own geometry.
            shape.ResetParts();
            shape.SetKind(1);
            shape.SetPart(shape.BeginPart(), line, 4);
            With(dc, drawer, [&] { drawer->DrawPolyline(&dc, line, 4); });
            // Drawers with a single pass are finished here. The others are queued with their
            // shape, and deferred.Draw runs the later passes once all 48 lines have gone through
            // this loop.
            if (drawer->GetPassCount() > 1) deferred.Add(&shape, drawer);
            drawer->Release();
        }
    }
    deferred.Draw(&dc);
}

void FillStyles(CDrawDC& dc, int top) {
    Label(dc, 10, top, "Fill styles over a striped picture");
    const char* names[12] = {"0 none", "1 solid", "2 horizontal", "3 vertical", "4 fdiagonal", "5 bdiagonal",
                             "6 cross", "7 diagcross", "8 light grey", "9 grey", "10 dark grey", "11 picture"};
    for (int style = 0; style < 12; ++style) {
        // Six columns of 200 pixels and two rows of 130: style 7 lands in column 1, row 1, at x0 =
        // 210 and y0 = top + 155.
        int x0 = 10 + (style % 6) * 200;
        int y0 = top + 25 + (style / 6) * 130;
        // The picture under the fill: stripes of two colours.
        for (int i = 0; i < 180; i += 12) {
            // Fifteen stripes, each 6 pixels wide with 6-pixel gaps, reach from x0 to x0 + 174 and
            // from y0 + 20 to y0 + 115. The polygon below stays inside that area, so a gap in its
            // fill has the pattern behind it.
            RECT stripe{x0 + i, y0 + 20, x0 + i + 6, y0 + 115};
            FillSolidRect(dc.GetSafeHdc(), &stripe, RGB(120, 170, 120));
        }
        Label(dc, x0, y0, names[style]);
        auto* drawer = new CPolygonDrawer(style);
        drawer->AddRef();
        drawer->SetFillColor(RGB(200, 40, 40));
        drawer->SetLineColor(RGB(30, 30, 120));
        drawer->SetSize(2, 2);
        // A five-cornered polygon: the sixth point repeats the first to close the ring, and the
        // count passed includes it.
        POINT ring[6] = {{x0 + 10, y0 + 30}, {x0 + 150, y0 + 25}, {x0 + 170, y0 + 70},
                         {x0 + 120, y0 + 110}, {x0 + 30, y0 + 105}, {x0 + 10, y0 + 30}};
        With(dc, drawer, [&] { drawer->DrawPolygon(&dc, ring, 6); });
        drawer->Release();
    }
}

void VectorMarkers(CDrawDC& dc, int top) {
    Label(dc, 10, top, "Vector markers 0-10 at sizes 9, 16 and 24 (the last row turned 30 degrees)");
    const int sizes[3] = {9, 16, 24};
    for (int row = 0; row < 4; ++row) {
        for (int style = 0; style <= 10; ++style) {
            auto* drawer = new CMarkerDrawer(style);
            drawer->AddRef();
            // Rows 0 to 2 take their own size; row 3 reuses index 2, so the turned markers are 24
            // like the row above them.
            int size = sizes[row < 3 ? row : 2];
            drawer->SetSize(size, size);
            drawer->SetFillColor(RGB(250, 200, 60));
            drawer->SetLineColor(RGB(120, 40, 20));
            if (row == 3) drawer->SetAngle(30);
            // Style 10 ends up at x = 530, which leaves the right side of this band free for the
            // glyph markers that main places at 620.
            int x = 30 + style * 50;
            int y = top + 40 + row * 34;
            With(dc, drawer, [&] { drawer->DrawPoint(&dc, x, y); });
            drawer->Release();
        }
    }
}

void GlyphMarkers(CDrawDC& dc, int left, int top) {
    Label(dc, left, top, "Glyph markers, upright and turned 45 degrees");
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 8; ++i) {
            auto* drawer = new CFontDrawer(nullptr);
            drawer->AddRef();
            drawer->SetSize(20, 20);
            // Eight indices in steps of five, from 65 to 100, the same in both rows so that
            // upright and turned glyphs can be compared.
            drawer->SetGlyphIndex(65 + i * 5);
            if (row == 1) drawer->SetAngle(45);
            int x = left + 20 + i * 40;
            int y = top + 45 + row * 50;
            With(dc, drawer, [&] { drawer->DrawPoint(&dc, x, y); });
            // Marks the exact point given to DrawPoint, after the glyph so that it stays on top;
            // an offset between glyph and point becomes visible.
            SetPixel(dc.GetSafeHdc(), x, y, RGB(255, 0, 0));
            drawer->Release();
        }
    }
}

void BitmapMarkers(CDrawDC& dc, int top) {
    Label(dc, 10, top, "Built-in bitmap markers 100-240 at size 32, and 100-171 at size 12");
    for (int style = 100; style <= 240; ++style) {
        auto* drawer = new CStdBitmapDrawer();
        drawer->AddRef();
        drawer->SetSize(32, 32);
        drawer->SetStyle(style);
        int index = style - 100;
        // Thirty markers to a row: the 141 styles fill four rows and part of a fifth. Style 240
        // has index 140, so it goes to column 20, row 4, at x = 790 and y = top + 205.
        int x = 30 + (index % 30) * 38;
        int y = top + 45 + (index / 30) * 40;
        With(dc, drawer, [&] { drawer->DrawPoint(&dc, x, y); });
        drawer->Release();
    }
    for (int style = 100; style <= 171; ++style) {
        auto* drawer = new CStdBitmapDrawer();
        drawer->AddRef();
        drawer->SetSize(12, 12);
        drawer->SetStyle(style);
        int x = 20 + (style - 100) * 16;
        // Below the five rows above, whose last centre is at top + 205; with top at 1000 this
        // strip is at 1250, inside the 1300-pixel image.
        int y = top + 250;
        With(dc, drawer, [&] { drawer->DrawPoint(&dc, x, y); });
        drawer->Release();
    }
}

}  // namespace

// Returns 0 after printing the output path, 1 when the image cannot be created or saved, and 2 for
// an unknown surface name.
int main(int argc, char** argv) {
    std::string output = "drawer-sheet.png";
    bool antialiased = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--surface") == 0 && i + 1 < argc) {
            const std::string surface = argv[++i];
            if (surface != "gdi" && surface != "agg") {
                std::fprintf(stderr, "unknown surface %s (gdi or agg)\n", surface.c_str());
                return 2;
            }
            antialiased = surface == "agg";
        } else {
            output = argv[i];
        }
    }
    MapImage image(antialiased ? 32 : 24);
    if (!image.Create(1220, 1300)) return 1;
    image.Clear(RGB(255, 255, 255));
    image.SetFormat(mcPNG);
    // Declared after the image it draws on, so it is destroyed first. The sections see just a
    // CDrawDC reference and run the same code for both surfaces.
    std::unique_ptr<CDrawDC> surface =
        antialiased ? std::unique_ptr<CDrawDC>(new CAggDC) : std::make_unique<CDrawDC>();
    CDrawDC& dc = *surface;
    dc.AttachImage(&image);
    // Keeps the labels from painting a background box behind their characters, as GDI's default
    // opaque mode would.
    dc.SetBkMode(TRANSPARENT);
    dc.SetFontQuality(antialiased ? mcAntialiasedQuality : mcDefaultQuality);
    LineStyles(dc, 10);
    FillStyles(dc, 530);
    VectorMarkers(dc, 830);
    BitmapMarkers(dc, 1000);
    // Last: a surface without a font of its own keeps the glyph font.
    GlyphMarkers(dc, 620, 830);
    std::u16string path(output.begin(), output.end());
    if (!image.SaveToFile(path)) {
        std::fprintf(stderr, "cannot write %s\n", output.c_str());
        return 1;
    }
    std::printf("%s\n", output.c_str());
    return 0;
}
