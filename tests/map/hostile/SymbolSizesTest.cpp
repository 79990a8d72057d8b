// Symbol sizes a host may set (the property takes any long) drawn by every
// marker, line and fill style on both drawing surfaces. Drawers add,
// double and square sizes: unclamped, 2147483647 overflowed a signed int
// (undefined behaviour, which the sanitizers stop at) and a 200 x 100
// picture took seconds.
#include "../object/MapTestSupport.h"
#include "HostileFixtures.h"
#include "support/TempFolder.h"

#include <climits>

namespace korvel::test {
namespace {

namespace fs = std::filesystem;

struct LayerKind {
    const char* name;
    int shpType;
    std::vector<int32_t> styles;  // PointStyle for points, LineStyle otherwise
};

TEST(SymbolSizes, AnySizeDrawsOnBothSurfaces) {
    testsupport::TempFolder temp;
    std::vector<int32_t> pointStyles;
    for (int32_t s = 0; s <= 10; ++s) pointStyles.push_back(s);
    pointStyles.push_back(100);  // a built-in bitmap marker
    std::vector<int32_t> lineStyles;
    for (int32_t s = 0; s <= 15; ++s) lineStyles.push_back(s);
    const LayerKind kinds[] = {
        {"points", SHPT_POINT, pointStyles},
        {"lines", SHPT_ARC, lineStyles},
        {"polygons", SHPT_POLYGON, lineStyles},
    };
    const int32_t sizes[] = {INT_MAX, INT_MIN, -100000, 100000, 32768, 1};
    const std::vector<FixtureRing> shapes = {Square(0, 0, 1), Square(2, 2, 1), Square(4, 0, 1)};
    for (const LayerKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const fs::path shp = temp.Path() / (std::string(kind.name) + ".shp");
        if (kind.shpType == SHPT_POLYGON)
            WritePolygonShapefile(shp, shapes);
        else
            WriteShapefile(shp, kind.shpType, shapes);
        ComPtr<ICMap> map = NewMap();
        map->put_Width(200);
        map->put_Height(100);
        ASSERT_TRUE(AddLayerByPath(map.get(), FromUtf8(shp.string())));
        ComPtr<ICLayer> layer;
        ASSERT_EQ(map->get_Layer(I4(0), layer.put()), S_OK);
        ComPtr<ISymbol> symbol;
        ASSERT_EQ(layer->get_Symbol(symbol.put()), S_OK);
        for (int32_t style : kind.styles) {
            if (kind.shpType == SHPT_POINT)
                symbol->put_PointStyle(static_cast<ePointStyle>(style));
            else
                symbol->put_LineStyle(static_cast<eLineStyle>(style));
            for (int32_t size : sizes) {
                SCOPED_TRACE("style " + std::to_string(style) + ", size " + std::to_string(size));
                ASSERT_EQ(symbol->put_Size(size), S_OK);
                int32_t kept = 0;
                symbol->get_Size(&kept);
                EXPECT_EQ(kept, size) << "the property keeps what the host set";
                for (eSmoothingMode mode : {mcNone, mcAntialias}) {
                    map->put_SmoothingMode(mode);
                    HostBitmap bitmap(200, 100);
                    ASSERT_TRUE(bitmap.Valid());
                    EXPECT_EQ(map->DrawMapHdc(bitmap.Handle(), 0, 0, VARIANT_TRUE), S_OK);
                }
            }
        }
    }
}

}  // namespace
}  // namespace korvel::test
