// The capitals of naturalearth_cities labelled on a 1024 x 512 world map
// with text measured by the font that draws it: no two labels overlap, every
// label lies on the image and clear of every city's marker.
#include "datasources/shape/CShpDS.h"
#include "datasources/shape/OpenVectorDataSource.h"
#include "datasources/support/DataSourceTestSupport.h"
#include "drawing/CDrawDC.h"
#include "drawing/image/MapImage.h"
#include "drawing/scaler/CScaler.h"
#include "drawing/screen/CShape32scr.h"
#include "drawing/text/CTrueFont.h"
#include "geometry/shape/CShapeImpl.h"
#include "labels/CLabeler.h"
#include "labels/SLABEL.h"
#include "labels/placer/LabelRect.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

using namespace testsupport;

TEST(RealPointsTest, CitiesPlaceWithoutOverlap) {
    KORVEL_REQUIRE_DATA(path, "python3-geopandas/naturalearth_cities/naturalearth_cities.shp");
    ComPtr<IGeoDS> source;
    char16_t error[kOpenErrorCapacity] = {};
    ASSERT_EQ(CreateShapefileSource(FromUtf8(path), u"", source.put(), error), 1) << ToUtf8(error);
    // The cast goes through the concrete class, which is valid only because the source was made by
    // CreateShapefileSource. It takes no reference, so access must not be used after source is
    // gone.
    IDirectAccess* access = static_cast<CShpDS*>(source.get());

    const RECT screen{0, 0, 1024, 512};
    CScaler scaler;
    // 360 degrees over 1024 pixels and 180 over 512 give the same scale on both axes; longitude 0,
    // latitude 0 falls at (512, 256).
    scaler.SetView(screen, DRect(-180, 90, 180, -90));
    MapImage image;
    ASSERT_EQ(image.Create(1024, 512), 1);
    CDrawDC surface;
    surface.AttachImage(&image);
    CTrueFont* font = new CTrueFont();
    font->AddRef();
    // Attached once for all the measuring in the loop and detached before the labels are drawn.
    ASSERT_TRUE(font->Attach(&surface));

    CLabeler labeler;
    ASSERT_TRUE(labeler.Init(screen, 512));
    ASSERT_TRUE(labeler.BeginLayer(ShapeKind::Point, 1, 256));
    std::vector<RECT> markers;
    int requested = 0;
    for (int32_t i = 0; i < access->GetRecordCount(); ++i) {
        ComPtr<CShapeImpl> shape(new CShapeImpl());
        ASSERT_EQ(access->ReadShape(i, shape.get()), 1);
        CPointFloat64 world{};
        ASSERT_EQ(shape->GetCenter(&world), 1);
        POINT p{};
        scaler.WorldToDevice(&world, &p, 1);
        ComPtr<IShapeAttr> attributes;
        ASSERT_EQ(access->GetAttributes(i, attributes.put()), 1);
        CIStr name;
        attributes->GetString(0, &name);
        const std::u16string text(name.Text());
        // The labeler refuses an empty text, which would fail the expectation below.
        if (text.empty()) continue;
        const SIZE box = font->GetTextSize(&surface, text);
        CShape32scr* screenShape = new CShape32scr();
        screenShape->AddRef();
        screenShape->SetKind(ShapeKind::Point);
        screenShape->SetPart(screenShape->BeginPart(), &p, 1);
        // A 6 x 6 marker under each city.
        EXPECT_TRUE(labeler.AddLabel(screenShape, text.c_str(), &box, font, 6, 6, nullptr));
        // The test drops its reference right after the request, long before EndLayer solves the
        // last batch.
        screenShape->Release();
        // Half of the 6 pixel marker less one on each side, the same shrunken box that the labeler
        // keeps free.
        markers.push_back({p.x - 2, p.y - 2, p.x + 2, p.y + 2});
        ++requested;
    }
    font->Detach(&surface);
    ILabelArray* labels = nullptr;
    ASSERT_TRUE(labeler.EndLayer(&labels));
    std::vector<RECT> placed;
    for (int i = 0; i < labels->GetCount(); ++i) {
        const SLABEL& l = *labels->GetAt(i);
        if (!l.visible) continue;
        const RECT box{l.x, l.y, l.x + l.width, l.y + l.height};
        EXPECT_TRUE(RectInside(box, screen)) << i;
        for (const RECT& other : placed) EXPECT_FALSE(RectsMeet(box, other)) << i;
        for (const RECT& marker : markers) EXPECT_FALSE(RectsMeet(box, marker)) << i;
        // Added after the comparison, so a box is never compared with itself and each pair is
        // compared once.
        placed.push_back(box);
    }
    // Without this, a source that yielded few names would let the overlap checks pass with little
    // to compare.
    EXPECT_GT(requested, 200);
    // Europe is crowded at this scale; most of the world is not.
    EXPECT_GT(placed.size() * 2, static_cast<size_t>(requested));
    labels->Draw(&surface);
    labels->Release();
    font->Release();
}

}  // namespace
}  // namespace korvel
