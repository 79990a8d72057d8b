// What a vector layer hands to the labeler while it draws the North
// Carolina counties: one request per county with its label text, none
// without a label field, texts from a label expression, polygon centres
// for style 16, and records left out by a filter expression.
#include "datasources/IGeoDS.h"
#include "datasources/shape/OpenVectorDataSource.h"
#include "drawing/CDrawDC.h"
#include "drawing/drawers/CPolygonDrawer.h"
#include "drawing/image/MapImage.h"
#include "drawing/scaler/CScaler.h"
#include "drawing/screen/CShape32scr.h"
#include "drawing/text/CTrueFont.h"
#include "labels/ILabeler.h"
#include "map/CLayerImp.h"
#include "map/IRenderer.h"
#include "platform/comrt/WideString.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace korvel {
namespace {

// Records the requests; places nothing.
class RecordingLabeler final : public ILabeler {
public:
    BOOL Init(const RECT&, int) override { return 1; }
    void SetAllowDuplicates(int) override {}
    void SetAvoidMarkers(int) override {}
    void SetLabelStyle(int) override {}
    void AddObstacle(const RECT*) override {}
    BOOL BeginLayer(int, int, int) override { return 1; }
    void SetMarkerSize(const POINT*) override {}
    void SetHorizontal(int) override {}
    // Only the text is kept here, while AddLabelAtPoint keeps text and point. The two vectors are
    // thus equally long exactly when every request came with a point, which the style 16 test
    // relies on.
    BOOL AddLabel(CShape32scr*, const char16_t* text, const SIZE*, ITrueFontOut*, int, int, IDrawer*) override {
        texts.emplace_back(text);
        return 1;
    }
    BOOL AddLabelAtPoint(const POINT* point, const char16_t* text, const SIZE*, ITrueFontOut*, int, int,
                         IDrawer*) override {
        texts.emplace_back(text);
        points.push_back(*point);
        return 1;
    }
    BOOL EndLayer(ILabelArray** labels) override {
        *labels = nullptr;
        return 1;
    }
    std::vector<std::u16string> texts;
    std::vector<POINT> points;
};

// Every record drawn with one font and no drawer of its own: a drawer is
// needed for labels, so a plain polygon drawer is handed out.
class PlainRenderer final : public IRenderer {
public:
    explicit PlainRenderer(IDrawer* drawer) : drawer_(drawer) {}
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The counts are constant because the renderer is a plain member of the fixture, so Release
    // must never delete it.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    // Each record gets the same drawer and font, whatever its attributes. A reference is added to
    // both before they are stored, so the style holds its own.
    HRESULT GetFeatureStyle(IShapeAttr*, int, double, SFeatureStyle* style) override {
        drawer_->AddRef();
        style->drawer = drawer_;
        font_->AddRef();
        style->labelFont = font_.get();
        return S_OK;
    }
    void ClearStyleCache() override {}
    int HasStyleRules() override { return 0; }

private:
    // Borrowed without a reference; the fixture declares its drawer before the renderer, so the
    // drawer is destroyed after it.
    IDrawer* drawer_;
    ComPtr<CTrueFont> font_{new CTrueFont};
};

class VectorLayerLabels : public ::testing::Test {
protected:
    void SetUp() override {
        const char* root = std::getenv("KORVEL_TEST_DATA");
        // getenv gives null for an unset variable, and std::string must not be built from null, so
        // empty text stands in and the existence check below decides.
        const std::string path = std::string(root ? root : "") + "/r-cran-sf/nc.shp";
        if (!std::filesystem::exists(path)) KORVEL_DATA_SKIP() << "no test data";
        ComPtr<IGeoDS> source;
        ASSERT_TRUE(OpenVectorDataSource(FromUtf8(path), u"", source.put(), nullptr));
        layer = ComPtr<ILayer>::Adopt(CreateVectorLayer(source.get(), 1));
        ASSERT_TRUE(image.Create(600, 300));
        surface.AttachImage(&image);
        DRect extent;
        layer->GetExtent(&extent);
        scaler.SetView(RECT{0, 0, 600, 300}, extent);
        context.surface = &surface;
        context.deviceRect = RECT{0, 0, 600, 300};
        // Read only after SetView, which gives the scaler its device size and the layer's extent.
        context.drawExtent = scaler.GetFittedExtent();
        context.scaler = &scaler;
        context.renderer = &renderer;
    }
    // A new labeler for each call keeps the counts of successive draws from adding up. The points
    // are copied to the fixture because the labeler is gone on return. The layer must report 1
    // even where a test expects no labels.
    std::vector<std::u16string> Draw() {
        RecordingLabeler labeler;
        EXPECT_EQ(layer->Draw(&context, &labeler), 1);
        points = labeler.points;
        return labeler.texts;
    }

    ComPtr<ILayer> layer;
    MapImage image{24};
    CDrawDC surface;
    CScaler scaler;
    ComPtr<CPolygonDrawer> drawer{new CPolygonDrawer};
    PlainRenderer renderer{drawer.get()};
    // Points at the surface, scaler and renderer above, and keeps changes such as drawFeatures for
    // later Draw calls within the same test.
    SLayerDrawContext context;
    std::vector<POINT> points;
};

TEST_F(VectorLayerLabels, OneLabelPerCountyFromTheField) {
    layer->SetShowLabels(1);
    layer->SetLabelField(u"name");  // any case
    const std::vector<std::u16string> texts = Draw();
    EXPECT_EQ(texts.size(), 100u);
    EXPECT_NE(std::find(texts.begin(), texts.end(), u"Wake"), texts.end());

    // Labels off, or no field: nothing; draw-features 0 then does nothing.
    layer->SetShowLabels(0);
    EXPECT_TRUE(Draw().empty());
    layer->SetShowLabels(1);
    // A field the source lacks is no failure: the layer asks for no labels, and Draw still expects
    // its result to be 1.
    layer->SetLabelField(u"NO_SUCH_FIELD");
    EXPECT_TRUE(Draw().empty());
    context.drawFeatures = 0;
    EXPECT_TRUE(Draw().empty());
}

TEST_F(VectorLayerLabels, ExpressionLabelsAndFilters) {
    layer->SetShowLabels(1);
    // No label field is set, so the text comes from the expression alone: Wake becomes Wake!.
    layer->SetLabelExpression(u"NAME & \"!\"");
    layer->SetFilterExpression(u"BIR74 > 14000");
    const std::vector<std::u16string> texts = Draw();
    // ogrinfo nc.shp -where "BIR74 > 14000": Guilford, Wake, Mecklenburg,
    // Cumberland.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_NE(std::find(texts.begin(), texts.end(), u"Wake!"), texts.end());
    layer->SetFilterExpression(nullptr);
    EXPECT_EQ(Draw().size(), 100u);
    // Set again first, so that the empty string has an active filter to remove; straight after the
    // null above, all 100 labels would prove nothing.
    layer->SetFilterExpression(u"BIR74 > 14000");
    layer->SetFilterExpression(u"");
    EXPECT_EQ(Draw().size(), 100u) << "an empty filter shows every feature";
}

TEST_F(VectorLayerLabels, StyleSixteenLabelsAtShapeCentresInView) {
    layer->SetShowLabels(1);
    layer->SetLabelField(u"NAME");
    layer->SetLabelStyle(16);
    const std::vector<std::u16string> texts = Draw();
    EXPECT_EQ(points.size(), texts.size());
    // The bound lies below the 100 counties, which leaves room for a few without a centre in view.
    // The loop then holds each x to the device columns 0 to 599.
    EXPECT_GT(points.size(), 90u);
    for (const POINT& p : points) {
        EXPECT_GE(p.x, 0);
        EXPECT_LT(p.x, 600);
    }
}

}  // namespace
}  // namespace korvel
