// Drawing a label array on a real surface: shields under centred text,
// text with a line feed on two lines, and turned text about its anchor.
// Pixels are probed in regions, not compared whole.
#include "drawing/CDrawDC.h"
#include "drawing/IDCInit.h"
#include "drawing/IDrawer.h"
#include "drawing/image/MapImage.h"
#include "drawing/text/CTrueFont.h"
#include "labels/CLabelArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvel {
namespace {

// Records what the label array asks of a shield symbol.
class RecordingShield final : public IDrawer, public IDCInit {
public:
    // No other interface is handed out this way. The out pointer is cleared before the failure
    // code goes back, so a caller is not left with a stale pointer; the IDCInit side is reached
    // through GetDCInit.
    HRESULT QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_ABORT;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }  // lives on the stack
    // Each requested size is logged as well as kept, so the test can check the order of the calls
    // and not just the final size.
    void SetSize(int width, int height) override { size = {width, height}; sizes.push_back(size); }
    SIZE GetSize() override { return size; }
    int GetMargin() override { return 0; }
    int GetPassCount() override { return 1; }
    int IsGlyphDrawer() override { return 0; }
    // The attached state is copied at the moment of drawing, because a later Detach clears the
    // flag before the test can look at it.
    BOOL DrawPoint(CDrawDC*, int x, int y) override {
        points.push_back({x, y});
        drawnAttached = attached;
        return 1;
    }
    BOOL DrawSegment(CDrawDC*, int, int, int, int) override { return 1; }
    BOOL DrawPolygon(CDrawDC*, const POINT*, int) override { return 1; }
    BOOL DrawPolyPolygon(CDrawDC*, const POINT*, const int*, int) override { return 1; }
    BOOL DrawPolyline(CDrawDC*, const POINT*, int) override { return 1; }
    BOOL DrawEllipse(CDrawDC*, const RECT*) override { return 1; }
    BOOL DrawRectangle(CDrawDC*, const RECT*) override { return 1; }
    void SetAngle(double) override {}
    double GetAngle() override { return 0; }
    void SetFillColor(COLORREF) override {}
    COLORREF GetFillColor() override { return 0; }
    void SetLineColor(COLORREF) override {}
    COLORREF GetLineColor() override { return 0; }
    IDCInit* GetDCInit() override { return this; }
    BOOL Attach(CDrawDC*) override { return attached = 1; }
    BOOL Detach(CDrawDC*) override {
        attached = 0;
        return 1;
    }

    // Starts at one for the stack object itself, so balanced AddRef and Release calls by others
    // never bring it to zero.
    ULONG refs = 1;
    SIZE size{7, 7};
    std::vector<SIZE> sizes;
    std::vector<POINT> points;
    BOOL attached = 0;
    BOOL drawnAttached = 0;
};

struct Canvas {
    // The image is declared before the surface, so it is destroyed after it and the surface never
    // outlives the image attached to it.
    MapImage image;
    CDrawDC surface;
    Canvas(int w, int h) {
        EXPECT_EQ(image.Create(w, h), 1);
        surface.AttachImage(&image);
    }
    // Dark pixels (text is black on white) inside [l, r) x [t, b).
    int DarkIn(int l, int t, int r, int b) {
        int dark = 0;
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) {
                const COLORREF c = GetPixel(image.GetDC(), x, y);
                // All three colour channels must be in the lower half, so light grey edge pixels
                // and pixels with one bright channel do not count.
                if ((c & 0xFF) < 128 && ((c >> 8) & 0xFF) < 128 && ((c >> 16) & 0xFF) < 128) ++dark;
            }
        return dark;
    }
};

struct FontRef {
    CTrueFont* font = new CTrueFont();
    FontRef() {
        font->AddRef();
        font->LogFont().lfHeight = 16;
    }
    ~FontRef() { font->Release(); }
};

// Unlike FontRef this takes no reference of its own; the destructor only gives back the one that
// came with the new array.
struct ArrayRef {
    CLabelArray* array = new CLabelArray(0);
    ~ArrayRef() { array->Release(); }
};

SLABEL Label(std::u16string text, int x, int y, int w, int h, ITrueFontOut* font) {
    SLABEL l;
    l.text = std::move(text);
    l.x = x;
    l.y = y;
    l.width = w;
    l.height = h;
    l.visible = 1;
    l.font = ComPtr<ITrueFontOut>(font);
    return l;
}

TEST(CLabelArrayDrawTest, ShieldUnderCentredText) {
    Canvas canvas(200, 100);
    FontRef font;
    // Declared before the array, so the array and the records that point at this stack object are
    // gone before the shield is.
    RecordingShield shield;
    ArrayRef labels;
    SLABEL l = Label(u"Hi", 10, 10, 60, 30, font.font);
    l.shield = ComPtr<IDrawer>(&shield);
    labels.array->Append(l);
    SLABEL hidden = Label(u"Hidden", 100, 10, 60, 30, font.font);
    hidden.visible = 0;
    labels.array->Append(hidden);
    labels.array->Draw(&canvas.surface);

    ASSERT_EQ(shield.points.size(), 1u);
    // The shield is drawn at the middle of the label's box: 10 + 60 / 2 = 40 and 10 + 30 / 2 = 25.
    EXPECT_EQ(shield.points[0].x, 40);
    EXPECT_EQ(shield.points[0].y, 25);
    EXPECT_TRUE(shield.drawnAttached);
    ASSERT_EQ(shield.sizes.size(), 2u);
    EXPECT_EQ(shield.sizes[0].cx, 60) << "drawn at the label's box size";
    EXPECT_EQ(shield.sizes[1].cx, 7) << "its own size restored";
    // The text's position, centred in the box, is kept in the record.
    const SLABEL* drawn = labels.array->GetAt(0);
    EXPECT_GT(drawn->x, 10);
    EXPECT_GT(drawn->y, 10);
    font.font->Attach(&canvas.surface);
    const SIZE text = font.font->GetTextSize(&canvas.surface, u"Hi");
    font.font->Detach(&canvas.surface);
    // Left margin against right margin in the box from 10 to 70. An odd remainder cannot be halved
    // evenly: a text 15 wide leaves 45, split into 22 and 23, hence the tolerance of one pixel.
    EXPECT_LE(std::abs((drawn->x - 10) - (70 - drawn->x - text.cx)), 1);
    EXPECT_LE(std::abs((drawn->y - 10) - (40 - drawn->y - text.cy)), 1);
    EXPECT_GT(canvas.DarkIn(10, 10, 70, 40), 0);
    EXPECT_EQ(canvas.DarkIn(100, 0, 200, 100), 0) << "invisible records are not drawn";
    EXPECT_FALSE(font.font->IsAttached());
}

TEST(CLabelArrayDrawTest, LineFeedDrawsTwoLines) {
    Canvas canvas(200, 100);
    FontRef font;
    ArrayRef labels;
    labels.array->Append(Label(u"A\nB", 20, 10, 40, 40, font.font));
    labels.array->Draw(&canvas.surface);
    // The two probes cut the label's box, y 10 to 50, at y 28, and ink is needed on either side of
    // the cut.
    EXPECT_GT(canvas.DarkIn(20, 10, 60, 28), 0) << "first line";
    EXPECT_GT(canvas.DarkIn(20, 28, 60, 50), 0) << "second line";
}

// Turned text pivots on its anchor, the top-left of the unturned text: a
// label turned clockwise by 90 degrees runs down and to the left of it.
TEST(CLabelArrayDrawTest, TurnedTextPivotsOnTheAnchor) {
    Canvas canvas(200, 200);
    FontRef font;
    ArrayRef labels;
    SLABEL l = Label(u"WWWW", 100, 40, 60, 16, font.font);
    // Angles are in tenths of a degree, and negative ones turn clockwise.
    l.angle = -900;
    labels.array->Append(l);
    labels.array->Draw(&canvas.surface);
    // The 60 x 16 box turned about (100, 40) covers roughly x 84 to 100 and y 40 to 100; the probe
    // adds a few pixels of slack.
    EXPECT_GT(canvas.DarkIn(82, 38, 102, 104), 20);
    // Unturned text would run right from x 100 towards 160 and leave ink here.
    EXPECT_EQ(canvas.DarkIn(104, 30, 200, 200), 0);
    EXPECT_EQ(canvas.DarkIn(0, 110, 200, 200), 0);
    EXPECT_EQ(font.font->GetAngle(), 0) << "the angle is reset after drawing";
}

}  // namespace
}  // namespace korvel
