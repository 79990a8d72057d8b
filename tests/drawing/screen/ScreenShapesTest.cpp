// Deferred passes: casings of a whole layer under its inner lines.
#include "drawing/CDrawDC.h"
#include "drawing/drawers/CArcDrawer.h"
#include "drawing/image/MapImage.h"
#include "drawing/screen/CScreenShapes.h"
#include "drawing/screen/CShape32scr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace korvel;

constexpr COLORREF kCasing = 0x202020;
constexpr COLORREF kInner = 0x40E0FF;

// Two crossing roads drawn as the vector layer draws a layer: pass 1 for
// each shape in turn, queueing the multi-pass ones, then the queue.
struct Crossing {
    MapImage image{24};
    CDrawDC dc;
    explicit Crossing(int style) {
        image.Create(60, 60);
        dc.AttachImage(&image);
        auto* drawer = new CArcDrawer(style);
        drawer->AddRef();
        drawer->SetSize(7, 7);
        drawer->SetLineColor(kCasing);
        drawer->SetInnerColor(kInner);
        CScreenShapes deferred;
        CShape32scr shape;
        shape.AddRef();
        POINT roads[2][2] = {{{5, 30}, {55, 30}}, {{30, 5}, {30, 55}}};
        drawer->GetDCInit()->Attach(&dc);
        for (auto& road : roads) {
            shape.ResetParts();
            shape.SetKind(1);
            shape.SetPart(shape.BeginPart(), road, 2);
            drawer->DrawPolyline(&dc, road, 2);
            if (drawer->GetPassCount() > 1) deferred.Add(&shape, drawer);
        }
        drawer->GetDCInit()->Detach(&dc);
        drawer->Release();  // the queue holds its own reference
        deferred.Draw(&dc);
    }
    COLORREF At(int x, int y) { return GetPixel(image.GetDC(), x, y); }
};

TEST(CScreenShapes, CasingsOfALayerLieUnderEveryInnerLine) {
    Crossing roads(mcRoad);
    // Just inside the vertical road's casing, on the horizontal road's
    // middle: drawn in order, the later casing would cut the inner line.
    EXPECT_EQ(roads.At(27, 30), kInner);
    EXPECT_EQ(roads.At(33, 30), kInner);
    EXPECT_EQ(roads.At(30, 27), kInner);
    EXPECT_EQ(roads.At(10, 27), kCasing) << "the casing beside the inner line";
}

TEST(CScreenShapes, CentreLinesComeLast) {
    Crossing roads(mcRoadCenterLine);
    EXPECT_EQ(roads.At(20, 30), kCasing) << "the centre line over the inner line";
    EXPECT_EQ(roads.At(20, 29), kInner);
    EXPECT_EQ(roads.At(30, 30), kCasing) << "both centre lines over both inner lines";
    EXPECT_EQ(roads.At(28, 30), kCasing);
    EXPECT_EQ(roads.At(30, 28), kCasing);
}

// Records what the queue asks of it.
struct RecordingDrawer : CArcDrawer {
    std::string* log;
    int passes;
    char name;
    RecordingDrawer(std::string* l, int p, char n) : log(l), passes(p), name(n) {}
    int GetPassCount() override { return passes; }
    BOOL Attach(CDrawDC*) override {
        *log += std::string("+") + name;
        return 1;
    }
    BOOL Detach(CDrawDC*) override {
        *log += std::string("-") + name;
        return 1;
    }
    BOOL DrawPolyline(CDrawDC* dc, const POINT*, int) override {
        *log += name + std::to_string(dc->GetPassNumber());
        return 1;
    }
};

TEST(CScreenShapes, ReplaysPassTwoThenThreeAttachingOncePerRun) {
    std::string log;
    auto* a = new RecordingDrawer(&log, 2, 'a');
    auto* b = new RecordingDrawer(&log, 3, 'b');
    a->AddRef();
    b->AddRef();
    CShape32scr shape;
    shape.AddRef();
    POINT line[2] = {{0, 0}, {5, 5}};
    shape.SetKind(1);
    shape.SetPart(shape.BeginPart(), line, 2);
    MapImage image(24);
    image.Create(10, 10);
    CDrawDC dc;
    dc.AttachImage(&image);
    {
        CScreenShapes deferred;
        deferred.Add(&shape, a);
        deferred.Add(&shape, a);
        deferred.Add(&shape, b);
        deferred.Add(&shape, a);
        EXPECT_EQ(deferred.GetCount(), 4);
        deferred.Draw(&dc);
        EXPECT_EQ(dc.GetPassNumber(), 1);
    }
    EXPECT_EQ(log, "+aa2a2-a+bb2-b+aa2-a+bb3-b");
    EXPECT_EQ(a->Release(), 0u) << "the queue released its references";
    EXPECT_EQ(b->Release(), 0u);
}

}  // namespace
