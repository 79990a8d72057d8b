// What the overlay tests share: a Map whose view puts map unit (x, y) at
// pixel (x, height - y), rendered into the test's own pixels, and counts of
// pixels near a colour.
#ifndef KORVEL_TESTS_MAP_OVERLAYS_OVERLAYTESTSUPPORT_H
#define KORVEL_TESTS_MAP_OVERLAYS_OVERLAYTESTSUPPORT_H

#include "../object/MapTestSupport.h"
#include "platform/gdil/Gdi.h"

#include <cstdlib>
#include <memory>

namespace korvel::test {

constexpr int kMapWidth = 200;
constexpr int kMapHeight = 160;

// COLORREF values and the 0xRRGGBB the host pixels read.
constexpr int32_t kRed = 0x0000FF;
constexpr int32_t kBlue = 0xFF0000;
constexpr int32_t kGreen = 0x00A000;
constexpr int32_t kYellow = 0x00FFFF;

inline bool NearRgb(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16}) {
        const int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        if (std::abs(ca - cb) > tolerance) return false;
    }
    return true;
}

// Both surfaces: 0 plain, 1 antialiased.
constexpr int32_t kSmoothingModes[] = {0, 1};

inline ComPtr<ICMap> NewOverlayMap(int32_t smoothing) {
    ComPtr<ICMap> map = NewMap();
    map->put_Width(kMapWidth);
    map->put_Height(kMapHeight);
    map->put_SmoothingMode(static_cast<eSmoothingMode>(smoothing));
    // A view needs a full extent to fit in.
    map->putref_FullExtent(NewRectangle(-1000, 1000, 1000, -1000).get());
    map->putref_Extent(NewRectangle(0, kMapHeight, kMapWidth, 0).get());
    EXPECT_EQ(Extent(map.get()), DRect(0, kMapHeight, kMapWidth, 0));
    return map;
}

// Renders the map into a new host bitmap of the map's size.
inline std::unique_ptr<HostBitmap> RenderToHost(ICMap* map) {
    auto host = std::make_unique<HostBitmap>(kMapWidth, kMapHeight);
    EXPECT_TRUE(host->Valid());
    EXPECT_EQ(map->DrawMapHdc(host->Handle(), 0, 0, VARIANT_TRUE), S_OK);
    return host;
}

// Pixels of the box [left, right) x [top, bottom) near the colour.
inline int CountNear(const HostBitmap& host, RECT box, int32_t colorref, int tolerance = 40) {
    int n = 0;
    for (int y = std::max<LONG>(box.top, 0); y < std::min<LONG>(box.bottom, kMapHeight); ++y)
        for (int x = std::max<LONG>(box.left, 0); x < std::min<LONG>(box.right, kMapWidth); ++x)
            if (NearRgb(host.At(x, y), ToRgb(static_cast<uint32_t>(colorref)), tolerance)) ++n;
    return n;
}

inline bool IsColour(const HostBitmap& host, int x, int y, int32_t colorref, int tolerance = 40) {
    return NearRgb(host.At(x, y), ToRgb(static_cast<uint32_t>(colorref)), tolerance);
}

inline ComPtr<ICFont> NewFont(int32_t size, int32_t colorref) {
    ComPtr<ICFont> font = Create<ICFont>(CLSID_Font, IID_ICFont);
    font->put_Size(size);
    font->put_Color(static_cast<OLE_COLOR>(colorref));
    return font;
}

}  // namespace korvel::test

#endif
