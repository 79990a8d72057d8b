// The CChartRenderer as a host sets it up (CreateUtil, the vtable and
// IDispatch) and as a render drives it through its internal interface:
// fields bound, charts collected, drawn on a surface that records the
// sectors and bars, and reset.
#include "../object/MapTestSupport.h"

#include "datasources/IGeoDS.h"
#include "datasources/IRecset.h"
#include "geometry/common/IString.h"
#include "drawing/CDrawDC.h"
#include "drawing/image/MapImage.h"
#include "map/IRenderer.h"
#include "platform/comrt/InternalObject.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korvel::test {
namespace {

// Drives one chart renderer through two interfaces of the same object: settings and items go in
// through ICChartRenderer, and Internal fetches the IChartRenderer that collects and draws.
// DrawRows runs a render in the order it needs: BindFields with the field names, AddChart per row,
// then DrawCharts onto a RecordingSurface whose lists the tests read. FakeRecord stands in for the
// data source. Items and settings outlast a draw while the collected charts do not, so the blocks
// inside a test build on the settings left by the block before.
ComPtr<ICChartRenderer> NewChartRenderer() {
    return Create<ICChartRenderer>(CLSID_CChartRenderer, IID_ICChartRenderer);
}

// The ComPtr takes the reference that QueryInterface hands out and releases it. If the interface
// is refused, the test is marked failed and the pointer returned is empty.
ComPtr<IChartRenderer> Internal(ICChartRenderer* renderer) {
    ComPtr<IChartRenderer> part;
    EXPECT_EQ(renderer->QueryInterface(IID_IChartRenderer, reinterpret_cast<void**>(part.put())), S_OK);
    return part;
}

// ASSERT_EQ needs a void function and returns only from this helper: after a failure the calling
// test goes on without the item.
void AddItem(ICChartRenderer* renderer, const char16_t* field, COLORREF colour) {
    BStr name(field);
    ASSERT_EQ(renderer->AddItem(name.get(), colour), S_OK);
}

// One record of double fields; a field listed in `unreadable` fails to
// read.
class FakeRecord final : public CInternalObject<IShapeAttr> {
public:
    // The default of -1 matches no field, since indexes start at 0. Names and values must be
    // equally long, because GetDouble checks the index against the number of names and then reads
    // the values.
    FakeRecord(std::vector<std::u16string> names, std::vector<double> values, int unreadable = -1)
        : names_(std::move(names)), values_(std::move(values)), unreadable_(unreadable) {}
    int GetString(int, IString*) override { return 0; }
    int GetInteger(int, int32_t*) override { return 0; }
    int GetDouble(int field, double* value) override {
        // Answering 0 means failure and leaves the out value untouched; the other value getters of
        // this record always fail that way.
        if (field < 0 || field >= GetFieldCount() || field == unreadable_) return 0;
        *value = values_[static_cast<size_t>(field)];
        return 1;
    }
    int GetValue(int, VARIANT*) override { return 0; }
    int GetFeatureID(VARIANT*) override { return 0; }
    int GetFieldCount() override { return static_cast<int>(names_.size()); }
    int GetFieldName(int index, IString* name) override { return name->SetText(names_[static_cast<size_t>(index)].c_str()); }
    int GetFieldWidth(int) override { return 19; }
    int GetFieldDecimals(int) override { return 6; }
    int GetFieldType(int) override { return 3; }

private:
    std::vector<std::u16string> names_;
    std::vector<double> values_;
    int unreadable_;
};

// A real surface that also notes every sector and rectangle drawn on it.
class RecordingSurface final : public CDrawDC {
public:
    // 200 pixels are wide enough for the three charts that DrawRows places at x = 20, 80 and 140,
    // and y = 100 is the middle.
    RecordingSurface() {
        image_.Create(200, 200);
        AttachImage(&image_);
    }
    struct PieCall {
        POINT centre;
        int radius;
        double start, sweep;
    };
    // Both lists are in drawing order, which the tests rely on: with two sectors per pie, index 2
    // is the first sector of the second chart.
    std::vector<PieCall> pies;
    std::vector<RECT> rectangles;

    BOOL Pie(POINT centre, int radius, double start, double sweep) override {
        // Noted before the call is passed on, so the list holds it whatever the real drawing
        // answers.
        pies.push_back({centre, radius, start, sweep});
        return CDrawDC::Pie(centre, radius, start, sweep);
    }
    BOOL Rectangle(const RECT* rect) override {
        rectangles.push_back(*rect);
        return CDrawDC::Rectangle(rect);
    }

private:
    MapImage image_{24};
};

// Adds one chart per row, draws them all and answers what was drawn.
std::unique_ptr<RecordingSurface> DrawRows(IChartRenderer* charts, const std::vector<std::u16string>& names,
                          const std::vector<std::vector<double>>& rows) {
    // The record used for binding holds only zeros, so the sizes drawn can come only from the rows
    // added below.
    ComPtr<FakeRecord> fields(new FakeRecord(names, std::vector<double>(names.size(), 0)));
    // Bound again for each render, because tests add and remove items between draws and the names
    // have to be matched with the fields anew.
    charts->BindFields(fields.get());
    int x = 20;
    for (const auto& row : rows) {
        ComPtr<FakeRecord> record(new FakeRecord(names, row));
        // A row is accepted even if nothing of it will be drawn: -4, 0 and NaN also answer 1. Only
        // a record that cannot supply its values is refused.
        EXPECT_EQ(charts->AddChart(POINT{x, 100}, record.get()), 1);
        x += 60;
    }
    auto surface = std::make_unique<RecordingSurface>();
    // Nothing can be sized before this point: the scale depends on the totals of the whole set, so
    // the charts are collected first and drawn together.
    charts->DrawCharts(surface.get());
    return surface;
}

TEST(ChartRenderer, SettingsThroughDispatchKeepOnlyAcceptedValues) {
    ComPtr<ICChartRenderer> renderer = NewChartRenderer();
    ASSERT_TRUE(renderer);
    ByName call(renderer.get());
    struct Case {
        const char16_t* name;
        // The rows share one renderer, so this is also what the row before left behind:
        // OutlineWidth starts at 1, is put to 0, and the next row begins at 0. Reordering the rows
        // for one name breaks them.
        double initial;
        double put;
        double after;  // what the get answers after the put
    };
    const Case cases[] = {
        {u"OutlineColor", 0, 0x123456, 0x123456},   {u"OutlineWidth", 1, 0, 0},
        {u"OutlineWidth", 0, -1, 0},                 {u"MinPieSize", 30, 0, 30},
        {u"MinPieSize", 30, 12, 12},                 {u"MaxPieSize", 30, -5, 30},
        {u"BarHeight", 30, 0, 30},                   {u"BarWidth", 30, 44, 44},
        {u"ChartType", 1, 2, 1},                     {u"ChartType", 1, 0, 0},
        {u"PieStartAngle", 0, 361, 0},               {u"PieStartAngle", 0, -1, 0},
        {u"PieStartAngle", 0, 45.75, 45},            {u"PieStartAngle", 45, 360, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.name));
        EXPECT_EQ(call.GetNumber(c.name), c.initial);
        EXPECT_EQ(call.Put(c.name, R8(c.put)), S_OK) << "refused values are ignored, not errors";
        // A fraction is cut, not rounded: 45.75 reads back as 45. The angle limits are inclusive,
        // so 360 is kept while 361 and -1 leave the old value.
        EXPECT_EQ(call.GetNumber(c.name), c.after);
    }
    EXPECT_EQ(call.GetNumber(u"Count"), 0);
}

TEST(ChartRenderer, ItemMembersAndTheirIndexes) {
    ComPtr<ICChartRenderer> renderer = NewChartRenderer();
    // The refused call adds nothing: after the two items below, index 0 is BIR74 and index 2 is
    // already invalid. An empty name, unlike a null one, is accepted.
    EXPECT_EQ(renderer->AddItem(nullptr, 0xFF), E_INVALIDARG);
    AddItem(renderer.get(), u"BIR74", 0x0000FF);
    AddItem(renderer.get(), u"", 0x00FF00);

    // Starts as a pointer that is not null, so the test can see that a failing get_Field clears
    // it. It must not reach SysFreeString.
    BSTR text = reinterpret_cast<BSTR>(0x1);
    EXPECT_EQ(renderer->get_Field(2, &text), E_INVALIDARG);
    EXPECT_EQ(text, nullptr);
    ASSERT_EQ(renderer->get_Field(0, &text), S_OK);
    EXPECT_EQ(std::u16string(text), u"BIR74");
    // The caller owns the returned string and frees it before the variable is used again.
    SysFreeString(text);
    // A null name and an index of -1 both answer S_OK; the second item still reads as empty at the
    // end of the test.
    EXPECT_EQ(renderer->put_Field(1, nullptr), S_OK);
    EXPECT_EQ(renderer->put_Field(-1, BStr(u"X").get()), S_OK);

    // A colour that neither item has, so an unwanted write would show.
    OLE_COLOR colour = 0xABCDEF;
    EXPECT_EQ(renderer->get_FillColor(5, &colour), S_OK);
    EXPECT_EQ(colour, 0xABCDEFu) << "an invalid index leaves the out value alone";
    EXPECT_EQ(renderer->get_FillColor(1, &colour), S_OK);
    EXPECT_EQ(colour, 0x00FF00u);
    EXPECT_EQ(renderer->get_FillColor(0, nullptr), E_POINTER);

    // With two items, index 7 removes nothing and is no error; the count of 1 below comes from
    // Remove(0) alone.
    EXPECT_EQ(renderer->Remove(7), S_OK);
    EXPECT_EQ(renderer->Remove(0), S_OK);
    int32_t count = 0;
    renderer->get_Count(&count);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(renderer->get_Field(0, &text), S_OK);
    EXPECT_EQ(std::u16string(text), u"") << "the second item moved up";
    SysFreeString(text);
    EXPECT_EQ(renderer->Clear(), S_OK);
    renderer->get_Count(&count);
    EXPECT_EQ(count, 0);
}

TEST(ChartRenderer, PieSectorsAndDiametersOfOneRender) {
    ComPtr<ICChartRenderer> renderer = NewChartRenderer();
    AddItem(renderer.get(), u"a", 0x0000FF);
    AddItem(renderer.get(), u"B", 0x00FF00);
    ComPtr<IChartRenderer> charts = Internal(renderer.get());

    {
        SCOPED_TRACE("1, 1, 2 at the default size; fields found without regard to case");
        // The third item serves this block only and is removed at its end, since the later rows
        // have just the fields A and B.
        AddItem(renderer.get(), u"c", 0xFF0000);
        const auto drawn = DrawRows(charts.get(), {u"A", u"b", u"C"}, {{1, 1, 2}});
        const RecordingSurface& s = *drawn;
        ASSERT_EQ(s.pies.size(), 3u);
        const double expected[3][2] = {{-90, 90}, {0, 90}, {90, 180}};
        for (int i = 0; i < 3; ++i) {
            // Both pie sizes are still at their default of 30 pixels across, so the radius is 15
            // whatever the total.
            EXPECT_EQ(s.pies[i].radius, 15);
            EXPECT_NEAR(s.pies[i].start, expected[i][0], 1e-9);
            EXPECT_NEAR(s.pies[i].sweep, expected[i][1], 1e-9);
        }
        renderer->Remove(2);
    }
    {
        // The first chart's first value is 30: seeded with it the smallest
        // total would never be reached and the small pie would be larger.
        SCOPED_TRACE("totals 100 and 500 of two items between 10 and 50 pixels");
        renderer->put_MinPieSize(10);
        renderer->put_MaxPieSize(50);
        const auto drawn = DrawRows(charts.get(), {u"A", u"B"}, {{30, 70}, {200, 300}});
        const RecordingSurface& s = *drawn;
        ASSERT_EQ(s.pies.size(), 4u);
        // The scale is (500 - 100) / (50 - 10) = 10 per pixel, so total 100 is 10 pixels across
        // and total 500 is 50. With 30 as the smallest total it would be 470 / 40 = 11.75 per
        // pixel, and the small pie about 16 across.
        EXPECT_EQ(s.pies[0].radius, 5);
        EXPECT_EQ(s.pies[2].radius, 25);
    }
    {
        SCOPED_TRACE("equal sizes: every pie that size");
        // Equal limits leave no range to scale over, so totals of 2 and 1000 give the same radius
        // of 20 / 2.
        renderer->put_MinPieSize(20);
        renderer->put_MaxPieSize(20);
        const auto drawn = DrawRows(charts.get(), {u"A", u"B"}, {{1, 1}, {500, 500}});
        const RecordingSurface& s = *drawn;
        ASSERT_EQ(s.pies.size(), 4u);
        for (const auto& pie : s.pies) EXPECT_EQ(pie.radius, 10);
    }
    {
        SCOPED_TRACE("drawing resets: a second draw has nothing to draw");
        RecordingSurface s;
        // Called without adding charts again; if the list were kept, the four sectors of the block
        // above would reappear.
        charts->DrawCharts(&s);
        EXPECT_TRUE(s.pies.empty());
    }
}

TEST(ChartRenderer, SwappedSizesAreSwappedForGoodWhenFieldsAreBound) {
    ComPtr<ICChartRenderer> renderer = NewChartRenderer();
    AddItem(renderer.get(), u"A", 0xFF);
    // The two puts are checked separately, so a largest size below the smallest is accepted for
    // the time being.
    renderer->put_MaxPieSize(10);
    renderer->put_MinPieSize(40);
    ComPtr<IChartRenderer> charts = Internal(renderer.get());
    SIZE size{0, 0};
    EXPECT_EQ(charts->GetChartSize(&size).cx, 10) << "the smaller of the two";
    ComPtr<FakeRecord> fields(new FakeRecord({u"A"}, {0}));
    // Binding exchanges the stored values themselves, as the getters then show. Left crossed, the
    // scale would turn negative and larger totals would give smaller pies.
    charts->BindFields(fields.get());
    int32_t minSize = 0, maxSize = 0;
    renderer->get_MinPieSize(&minSize);
    renderer->get_MaxPieSize(&maxSize);
    EXPECT_EQ(minSize, 10);
    EXPECT_EQ(maxSize, 40);

    // For bars the size comes from BarWidth and BarHeight instead of the pie sizes, and it follows
    // the puts without another BindFields.
    renderer->put_ChartType(mcBar);
    renderer->put_BarWidth(24);
    renderer->put_BarHeight(36);
    charts->GetChartSize(&size);
    EXPECT_EQ(size.cx, 24);
    EXPECT_EQ(size.cy, 36);
}

TEST(ChartRenderer, RecordsWithoutUsableValuesGiveNoChart) {
    ComPtr<ICChartRenderer> renderer = NewChartRenderer();
    ComPtr<IChartRenderer> charts = Internal(renderer.get());
    ComPtr<FakeRecord> record(new FakeRecord({u"A", u"B"}, {1, 2}));
    // The record itself is readable, so the missing items are the only cause of the 0.
    EXPECT_EQ(charts->AddChart(POINT{0, 0}, record.get()), 0) << "no items";

    AddItem(renderer.get(), u"A", 0xFF);
    AddItem(renderer.get(), u"B", 0xFF00);
    charts->BindFields(record.get());
    // Field 1 is B. One failed read refuses the whole chart, although A can still be read.
    ComPtr<FakeRecord> unreadable(new FakeRecord({u"A", u"B"}, {1, 2}, 1));
    EXPECT_EQ(charts->AddChart(POINT{0, 0}, unreadable.get()), 0) << "a value that cannot be read";
    EXPECT_EQ(charts->AddChart(POINT{0, 0}, nullptr), 0);
    // The counter-check: the same renderer accepts the readable record, so the refusals above were
    // due to their records.
    EXPECT_EQ(charts->AddChart(POINT{0, 0}, record.get()), 1);
}

// An item naming a field the records lack draws nothing; the other items
// of every chart still draw, with the totals of their own values.
TEST(ChartRenderer, AnItemWithoutItsFieldDrawsNothingAndTheOthersDraw) {
    ComPtr<ICChartRenderer> renderer = NewChartRenderer();
    AddItem(renderer.get(), u"A", 0xFF);
    AddItem(renderer.get(), u"MISSING", 0xFF00);
    AddItem(renderer.get(), u"B", 0xFF0000);
    ComPtr<IChartRenderer> charts = Internal(renderer.get());
    {
        SCOPED_TRACE("pie");
        // The total is 1 + 3 = 4, so A takes 90 degrees from -90 to 0 and B starts right there:
        // the missing item uses up no angle.
        const auto drawn = DrawRows(charts.get(), {u"A", u"B"}, {{1, 3}});
        ASSERT_EQ(drawn->pies.size(), 2u);
        EXPECT_NEAR(drawn->pies[0].sweep, 90, 1e-9);
        EXPECT_NEAR(drawn->pies[1].start, 0, 1e-9);
        EXPECT_NEAR(drawn->pies[1].sweep, 270, 1e-9);
    }
    {
        SCOPED_TRACE("no item's field: no chart, so labels keep no room for it");
        // A separate renderer, because here the item without a field has to be the only one.
        ComPtr<ICChartRenderer> lost = NewChartRenderer();
        AddItem(lost.get(), u"MISSING", 0xFF);
        ComPtr<IChartRenderer> none = Internal(lost.get());
        ComPtr<FakeRecord> record(new FakeRecord({u"A"}, {1}));
        none->BindFields(record.get());
        EXPECT_EQ(none->AddChart(POINT{0, 0}, record.get()), 0);
    }
    {
        SCOPED_TRACE("bars: the missing item keeps its place");
        renderer->put_ChartType(mcBar);
        const auto drawn = DrawRows(charts.get(), {u"A", u"B"}, {{1, 3}});
        ASSERT_EQ(drawn->rectangles.size(), 2u);
        EXPECT_EQ(drawn->rectangles[0].left, 20 - 15);
        // Three items share 30 pixels, so columns are 10 wide with a step of 9. B is the third, at
        // 5 + 18 = 23; closing the gap would put it at 14.
        EXPECT_EQ(drawn->rectangles[1].left, 20 - 15 + 2 * (10 - 1));
        // Only the order of the heights is checked, 3 / 4 against 1 / 4 of the bar height, which
        // keeps rounding out of the test.
        EXPECT_GT(drawn->rectangles[1].bottom - drawn->rectangles[1].top,
                  drawn->rectangles[0].bottom - drawn->rectangles[0].top);
    }
}

TEST(ChartRenderer, BarsOfOneRender) {
    ComPtr<ICChartRenderer> renderer = NewChartRenderer();
    renderer->put_ChartType(mcBar);
    AddItem(renderer.get(), u"A", 0xFF);
    ComPtr<IChartRenderer> charts = Internal(renderer.get());
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    {
        // The largest total is 0: dividing by it must not reach the device.
        SCOPED_TRACE("single bars, every value at most 0");
        const auto drawn = DrawRows(charts.get(), {u"A"}, {{-4}, {0}, {kNaN}});
        const RecordingSurface& s = *drawn;
        EXPECT_TRUE(s.rectangles.empty());
    }
    {
        SCOPED_TRACE("single bars compare across the layer");
        // The largest total is 20, so 10 is 10 / 20 of 30 = 15 pixels high and 20 the full 30. The
        // size of -10 also gives 15, and with no upward bar in that chart the baseline stays at y
        // = 100.
        const auto drawn = DrawRows(charts.get(), {u"A"}, {{10}, {20}, {-10}});
        const RecordingSurface& s = *drawn;
        ASSERT_EQ(s.rectangles.size(), 3u);
        EXPECT_EQ(s.rectangles[0].bottom - s.rectangles[0].top, 15);
        EXPECT_EQ(s.rectangles[1].bottom - s.rectangles[1].top, 30);
        EXPECT_EQ(s.rectangles[2].top, 100) << "a negative bar hangs from the chart's position";
        EXPECT_EQ(s.rectangles[2].bottom, 115);
    }
    {
        SCOPED_TRACE("two bars of 30 pixels: 15 wide, 14 apart");
        // With a second item the bars are measured against their own chart's total of 4 and no
        // longer across the layer.
        AddItem(renderer.get(), u"B", 0xFF00);
        const auto drawn = DrawRows(charts.get(), {u"A", u"B"}, {{3, 1}});
        const RecordingSurface& s = *drawn;
        ASSERT_EQ(s.rectangles.size(), 2u);
        EXPECT_EQ(s.rectangles[0].right - s.rectangles[0].left, 15);
        EXPECT_EQ(s.rectangles[1].left - s.rectangles[0].left, 14);
        // Comparing the bottoms works because both values are positive; a negative bar would have
        // its top on the baseline.
        EXPECT_EQ(s.rectangles[0].bottom, s.rectangles[1].bottom) << "one baseline";
    }
}

}  // namespace
}  // namespace korvel::test
