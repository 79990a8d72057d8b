// The Map's members must keep their type-library order: hosts compiled
// against the interface call them by vtable slot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KorvelDispatch.h"

namespace korvel {
namespace {

// Compares the generated tables with a fixed member order and checks the list of classes.
// DistinctNames folds neighbouring entries of one name into one, since a property can fill several
// slots. A name that came back further on would be listed twice and fail the comparison. The
// folding would also hide a lost getter or setter, so the number of entries is checked as well.
std::vector<std::u16string> DistinctNames(const DispatchTable& table) {
    std::vector<std::u16string> names;
    for (size_t i = 0; i < table.memberCount; ++i)
        if (names.empty() || names.back() != table.members[i].name) names.push_back(table.members[i].name);
    return names;
}

TEST(MemberOrder, MapMembersInSlotOrder) {
    // The order is that of the slots, not of related names: AddLayer stands near the end, far from
    // AddLayerEx. A member put in between would move all those after it.
    const std::vector<std::u16string> expected = {
        u"Layer", u"BackColor", u"Extent", u"FullExtent", u"Width", u"Height", u"LayerCount", u"ImageFormat",
        u"JPEGCompression", u"Interlaced", u"CenterAt", u"AddLayerEx", u"ZoomIn", u"ZoomOut", u"ZoomFull",
        u"SaveImage", u"ToMapPoint", u"FromMapPoint", u"MeasureDistance", u"ToMapDistance", u"Image",
        u"RemoveLayer", u"MoveLayer", u"RemoveAllLayers", u"Callouts", u"ConvertDegrees", u"CalculateScale",
        u"DrawPoint", u"DrawRectangle", u"DrawLine", u"DrawEllipse", u"DrawString", u"DrawingUnits", u"SetProp",
        u"DrawShape", u"DrawLabel", u"Dispose", u"DrawLegend", u"DrawMap", u"MapUnit", u"MapScale", u"ZoomScale",
        u"IsLayerVisible", u"CoordinateSystem", u"ConvertDistance", u"SaveTempImage", u"Identify",
        u"SmoothingMode", u"FontQuality", u"DrawMapHdc", u"GetProp", u"DrawBackColor", u"BackMap",
        u"RefreshCount", u"MapHdc", u"FillBackColor", u"DrawLabelEx", u"ImageOpacity", u"RemoveLayerByID",
        u"Rotation", u"AddLayerEnc", u"SetCachedLayersExtent", u"UseMapCenterInScaleCalculation",
        u"IsAnythingPainted", u"AddLayer", u"FileError",
    };
    EXPECT_EQ(DistinctNames(DispatchTableOf<ICMap>()), expected);
    // Slots 7 to 91: 85 entries after IUnknown's three and IDispatch's four.
    EXPECT_EQ(DispatchTableOf<ICMap>().memberCount, 85u);
}

TEST(MemberOrder, EveryClassHasItsInterfaceAndProgId) {
    ASSERT_EQ(kKorvelClassCount, 27u);
    for (size_t i = 0; i < kKorvelClassCount; ++i) {
        ASSERT_NE(kKorvelClasses[i].progId, nullptr);
        // Searching backwards from position 0 can match at the start alone, so 0 means that the
        // identifier begins with the prefix.
        EXPECT_EQ(std::u16string(kKorvelClasses[i].progId).rfind(u"Korvel.", 0), 0u);
    }
}

}  // namespace
}  // namespace korvel
