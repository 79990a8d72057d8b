// What every drawer promises through IDrawer and IDCInit.
#include "drawing/drawers/CArcDrawer.h"
#include "drawing/drawers/CBitmapDrawer.h"
#include "drawing/drawers/CCommonDrawer.h"
#include "drawing/drawers/CFontDrawer.h"
#include "drawing/drawers/CMarkerDrawer.h"
#include "drawing/drawers/CPolygonDrawer.h"
#include "drawing/drawers/CStdBitmapDrawer.h"
#include "drawing/drawers/DrawerSurface.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace korvel;
using namespace korvel::testing;

// Holds a factory rather than a drawer, because the tests release each drawer down to deletion and
// need a new one every time.
struct Kind {
    const char* name;
    std::function<IDrawer*()> make;
    int glyph;
    bool attaches;  // on a plain surface with default settings
};

const Kind kKinds[] = {
    {"CCommonDrawer", [] { return static_cast<IDrawer*>(new CCommonDrawer()); }, 0, true},
    {"CArcDrawer", [] { return static_cast<IDrawer*>(new CArcDrawer(mcRoadCenterLine)); }, 0, true},
    {"CPolygonDrawer", [] { return static_cast<IDrawer*>(new CPolygonDrawer(mcGrayFill)); }, 0, true},
    {"CMarkerDrawer", [] { return static_cast<IDrawer*>(new CMarkerDrawer(mcStarPoint)); }, 0, true},
    {"CStdBitmapDrawer",
     [] {
         // This drawer refuses to attach without a bitmap, so it gets a style that has one.
         auto* d = new CStdBitmapDrawer();
         d->SetStyle(150);
         return static_cast<IDrawer*>(d);
     },
     0, true},
    {"CBitmapDrawer", [] { return static_cast<IDrawer*>(new CBitmapDrawer()); }, 0, true},
    {"CFontDrawer", [] { return static_cast<IDrawer*>(new CFontDrawer(nullptr)); }, 1, true},
};

TEST(Drawers, CountReferencesAndRefuseEveryInterface) {
    for (const Kind& kind : kKinds) {
        IDrawer* drawer = kind.make();
        // The first AddRef returns 1, so a new drawer starts with no references and its creator
        // must take one before handing it on.
        EXPECT_EQ(drawer->AddRef(), 1u) << kind.name;
        EXPECT_EQ(drawer->AddRef(), 2u) << kind.name;
        // Starts as a non-null value to show that the refused query clears the pointer.
        void* other = reinterpret_cast<void*>(1);
        EXPECT_EQ(drawer->QueryInterface(IID_IUnknown, &other), E_ABORT) << kind.name;
        EXPECT_EQ(other, nullptr) << kind.name;
        EXPECT_EQ(drawer->IsGlyphDrawer(), kind.glyph) << kind.name;
        EXPECT_NE(drawer->GetDCInit(), nullptr);
        EXPECT_EQ(drawer->Release(), 1u) << kind.name;
        EXPECT_EQ(drawer->Release(), 0u) << kind.name << ": deleted here (the sanitizer checks)";
    }
}

TEST(Drawers, DetachLeavesTheSurfaceAsItWas) {
    for (const Kind& kind : kKinds) {
        DrawerSurface s;
        HDC hdc = s.image.GetDC();
        // The handles are kept for comparison by identity: a pen that merely looks the same would
        // not count as restored.
        HGDIOBJ pen = GetCurrentObject(hdc, OBJ_PEN);
        HGDIOBJ brush = GetCurrentObject(hdc, OBJ_BRUSH);
        UINT align = GetTextAlign(hdc);
        IDrawer* drawer = kind.make();
        drawer->AddRef();
        ASSERT_EQ(drawer->GetDCInit()->Attach(&s.dc) != 0, kind.attaches) << kind.name;
        POINT line[3] = {{10, 10}, {40, 30}, {80, 12}};
        // Every kind gets all three calls, whether or not it draws such figures. The results are
        // ignored, since only the state left behind matters here.
        drawer->DrawPolyline(&s.dc, line, 3);
        drawer->DrawPolygon(&s.dc, line, 3);
        drawer->DrawPoint(&s.dc, 50, 30);
        EXPECT_TRUE(drawer->GetDCInit()->Detach(&s.dc)) << kind.name;
        EXPECT_EQ(GetCurrentObject(hdc, OBJ_PEN), pen) << kind.name;
        EXPECT_EQ(GetCurrentObject(hdc, OBJ_BRUSH), brush) << kind.name;
        EXPECT_EQ(GetTextAlign(hdc), align) << kind.name;
        EXPECT_EQ(s.dc.GetROP2(), R2_COPYPEN) << kind.name;
        drawer->Release();
    }
}

TEST(Drawers, BaseDrawerDrawsWithWhatTheSurfaceHolds) {
    DrawerSurface s;
    Held<CCommonDrawer> drawer;
    EXPECT_EQ(drawer->GetSize().cx, 8);
    EXPECT_EQ(drawer->GetMargin(), 8);
    EXPECT_EQ(drawer->GetPassCount(), 1);
    // Nothing is attached yet, so the point is drawn with the surface's own defaults.
    EXPECT_TRUE(drawer->DrawPoint(&s.dc, 3, 4));
    EXPECT_EQ(s.At(3, 4), 0u) << "one black pixel";
    EXPECT_EQ(s.CountNot(kWhite), 1);
    HPEN red = CreatePen(PS_SOLID, 1, 0x0000FF);
    HGDIOBJ previous = s.dc.SelectPen(red);
    {
        Attached attached(drawer.drawer, &s.dc);
        ASSERT_TRUE(attached.ok);
        HPEN blue = CreatePen(PS_SOLID, 1, 0xFF0000);
        // Selected after the attach, so the detach has to bring back the red pen that was current
        // before it, not the one current now.
        s.dc.SelectPen(blue);
        EXPECT_TRUE(drawer->DrawSegment(&s.dc, 10, 20, 30, 20));
        EXPECT_EQ(s.At(15, 20), 0xFF0000u);
        drawer->GetDCInit()->Detach(&s.dc);
        // The drawer was detached by hand. Clearing the flag keeps the destructor of `attached`
        // from detaching a second time.
        attached.ok = 0;
        EXPECT_EQ(GetCurrentObject(s.image.GetDC(), OBJ_PEN), red) << "detach restored the saved state";
        // GDI does not delete a pen that is selected, so this must follow the detach; the red pen
        // likewise waits until the previous one is back.
        DeleteObject(blue);
    }
    s.dc.SelectPen(previous);
    DeleteObject(red);
}

}  // namespace
