// The link from a Layer back to its Map: it answers the Map's pixel size
// while the Map lives and nothing once the Map is gone, though the Layer
// still holds the link.
#include "MapTestSupport.h"

#include "map/CGeoMap.h"
#include "map/ICMapProxy.h"

namespace korvel::test {
namespace {

TEST(MapProxy, AnswersWhileTheMapLivesAndNothingAfter) {
    ComPtr<ICMap> map = NewMap();
    map->put_MapUnit(static_cast<eMeasureUnit>(9001));
    ASSERT_EQ(map->putref_FullExtent(NewRectangle(0, 800, 1000, 0).get()), S_OK);
    ComPtr<ICMapProxy> proxy(static_cast<CGeoMap*>(map.get())->GetProxy());
    ASSERT_TRUE(proxy);

    double size = 0;
    EXPECT_EQ(proxy->GetPixelSize(&size), 1);
    EXPECT_DOUBLE_EQ(size, 2.0);
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(proxy->QueryInterface(IID_IUnknown, &other), E_ABORT) << "internal: no interfaces";

    map.reset();  // the last reference: the Map goes, the proxy stays
    size = 7;
    EXPECT_EQ(proxy->GetPixelSize(&size), 0);
    EXPECT_EQ(size, 7);
    proxy->LayerCoordSysChanged();  // reaches nothing
}

}  // namespace
}  // namespace korvel::test
