// A small white 24-bit map image with a surface on it, for drawer tests.
#ifndef KORVEL_TESTS_DRAWING_DRAWERS_DRAWERSURFACE_H
#define KORVEL_TESTS_DRAWING_DRAWERS_DRAWERSURFACE_H

#include "drawing/CDrawDC.h"
#include "drawing/IDrawer.h"
#include "drawing/IDCInit.h"
#include "drawing/image/MapImage.h"

#include <set>

namespace korvel::testing {

constexpr COLORREF kWhite = 0xFFFFFF;

struct DrawerSurface {
    MapImage image{24};
    CDrawDC dc;
    explicit DrawerSurface(int width = 100, int height = 60) {
        image.Create(width, height);
        dc.AttachImage(&image);
        // As the Map's render does: hatch gaps show what lies under them.
        dc.SetBkMode(TRANSPARENT);
    }
    COLORREF At(int x, int y) { return GetPixel(image.GetDC(), x, y); }
    // The colours met along row y from x1 to x2 inclusive.
    std::set<COLORREF> RowColours(int y, int x1, int x2) {
        std::set<COLORREF> colours;
        for (int x = x1; x <= x2; ++x) colours.insert(At(x, y));
        return colours;
    }
    int Count(COLORREF colour) {
        int n = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x) n += At(x, y) == colour;
        return n;
    }
    int CountNot(COLORREF colour) { return image.GetWidth() * image.GetHeight() - Count(colour); }
};

// Holds one reference to a new drawer and releases it at the end.
template <typename Drawer>
struct Held {
    Drawer* drawer;
    template <typename... Args>
    explicit Held(Args... args) : drawer(new Drawer(args...)) {
        drawer->AddRef();
    }
    ~Held() { drawer->Release(); }
    Drawer* operator->() const { return drawer; }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
};

// Attaches the drawer for the scope.
struct Attached {
    IDrawer* drawer;
    CDrawDC* dc;
    BOOL ok;
    Attached(IDrawer* d, CDrawDC* surface) : drawer(d), dc(surface), ok(d->GetDCInit()->Attach(surface)) {}
    ~Attached() {
        if (ok) drawer->GetDCInit()->Detach(dc);
    }
};

}  // namespace korvel::testing

#endif
