// The three cursors over a direct-access source and the region search that
// fills the search cursor.
#include "datasources/cursors/CQuickRecset.h"
#include "datasources/cursors/CSearchRecset.h"
#include "datasources/cursors/CShapeRecset.h"
#include "datasources/cursors/FakeSource.h"
#include "datasources/support/DataSourceTestSupport.h"
#include "geometry/common/Exceptions.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

using testsupport::FakeSource;
using testsupport::WalkIds;
using testsupport::WalkIdsFromCurrent;

// Ten points on the diagonal; record 4 has no shape.
ComPtr<FakeSource> Diagonal() {
    // Record i lies at (i, i), so a record's number can be read off its coordinates and the
    // expected ids follow directly from a query rectangle.
    std::vector<std::optional<CPointFloat64>> points;
    for (int i = 0; i < 10; ++i) {
        if (i == 4)
            points.push_back(std::nullopt);
        else
            points.push_back(CPointFloat64{double(i), double(i)});
    }
    return ComPtr<FakeSource>(new FakeSource(points));
}

// A VT_I4 variant owns no memory, so callers need no VariantClear for the result.
VARIANT I4(int32_t v) {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_I4;
    r.lVal = v;
    return r;
}

// Gives -1 when the cursor has no record to name, which no record number here can equal. It reads
// lVal without converting, so it suits ids stored as VT_I4.
int32_t CurrentId(IRecset* cursor) {
    VARIANT id;
    VariantInit(&id);
    if (!cursor->GetFeatureID(&id)) return -1;
    return id.lVal;
}

// The first constructor argument selects the walk: 0 visits each record, even record 4 without a
// shape, and 1 tests the records against the rectangle. DRect takes left, top, right, bottom, with
// top the larger y, so (2, 6, 6, 2) spans 2 to 6 on both axes.
TEST(ShapeRecsetTest, WalksAllOrFiltered) {
    auto source = Diagonal();
    ComPtr<IRecset> all(new CShapeRecset(0, DRect(0, 9, 9, 0), source->Access()));
    EXPECT_EQ(WalkIds(all.get()), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Filtered: the null shape is skipped, a point on the edge is kept.
    ComPtr<IRecset> some(new CShapeRecset(1, DRect(2, 6, 6, 2), source->Access()));
    EXPECT_EQ(WalkIds(some.get()), (std::vector<int32_t>{2, 3, 5, 6}));
    EXPECT_EQ(some->GetRecordCount(), 10) << "the source's count, also when filtering";
    DRect extent;
    some->GetExtent(&extent);
    EXPECT_EQ(extent, DRect(2, 6, 6, 2));
    // Past the end everything answers 0.
    EXPECT_EQ(some->MoveNext(), 0);
    DRect bounds;
    EXPECT_EQ(some->GetBounds(&bounds), 0);
    VARIANT id;
    VariantInit(&id);
    EXPECT_EQ(some->GetFeatureID(&id), 0);
}

TEST(ShapeRecsetTest, EmptySource) {
    ComPtr<FakeSource> source(new FakeSource({}));
    ComPtr<IRecset> cursor(new CShapeRecset(0, DRect(), source->Access()));
    EXPECT_EQ(cursor->MoveFirst(), 0);
    EXPECT_EQ(cursor->GetRecordCount(), 0);
    // The pointer starts as a non-null marker that is never dereferenced, so finding null
    // afterwards proves that the failed GetShape wrote it.
    IShape* shape = reinterpret_cast<IShape*>(1);
    EXPECT_EQ(cursor->GetShape(&shape, 1), 0);
    EXPECT_EQ(shape, nullptr);
}

// With 0 as its second argument GetShape hands out one shape object that the next such call
// overwrites; with 1 it makes a new one. The pointer taken at record 1 therefore reads (2, 2) once
// record 2 is fetched, so a caller that keeps shapes must pass 1.
TEST(ShapeRecsetTest, ReusedShapeIsOverwritten) {
    auto source = Diagonal();
    ComPtr<IRecset> cursor(new CShapeRecset(0, DRect(0, 9, 9, 0), source->Access()));
    ASSERT_EQ(cursor->MoveFirst(), 1);
    ASSERT_EQ(cursor->MoveNext(), 1);
    ComPtr<IShape> first, second, fresh;
    ASSERT_EQ(cursor->GetShape(first.put(), 0), 1);
    ASSERT_EQ(cursor->MoveNext(), 1);
    ASSERT_EQ(cursor->GetShape(second.put(), 0), 1);
    EXPECT_EQ(first.get(), second.get());
    CPointFloat64 p;
    first->GetCenter(&p);
    EXPECT_EQ(p, (CPointFloat64{2, 2}));
    ASSERT_EQ(cursor->GetShape(fresh.put(), 1), 1);
    EXPECT_NE(fresh.get(), first.get());
    // Moving onto record 4 succeeds because a record without a shape is still a position; it is
    // the read that fails.
    ASSERT_EQ(cursor->MoveToIndex(4), 1);
    ComPtr<IShape> none;
    EXPECT_EQ(cursor->GetShape(none.put(), 1), 0) << "a null shape cannot be read";
}

// Deleting record 9 of ten leaves 0 to 8, so the position drops to 8. Deleting record 0 leaves the
// position alone, and the former record 1 is now record 0.
TEST(ShapeRecsetTest, DeleteStaysInRange) {
    auto source = Diagonal();
    ComPtr<IRecset> cursor(new CShapeRecset(0, DRect(0, 9, 9, 0), source->Access()));
    ASSERT_EQ(cursor->MoveToIndex(9), 1);
    ASSERT_EQ(cursor->Delete(), 1);
    EXPECT_EQ(CurrentId(cursor.get()), 8) << "moved back onto the new last record";
    ASSERT_EQ(cursor->MoveToIndex(0), 1);
    ASSERT_EQ(cursor->Delete(), 1);
    EXPECT_EQ(CurrentId(cursor.get()), 0) << "the next record took its number";
    EXPECT_EQ(source->GetRecordCount(), 8);
}

// Each cursor looks an id up in its own way: the shape cursor against the record count, the quick
// cursor in its bits, the search cursor in its list. For the search cursor a place and an id
// differ: place 1 of 7, 3, 5 holds id 3.
TEST(CursorTest, PositionsByIdAndIndex) {
    auto source = Diagonal();
    ComPtr<CQuickRecset> quick(new CQuickRecset(source->Access(), DRect(0, 5, 5, 0)));
    quick->Bits().Resize(10);
    for (int b : {1, 5, 8}) quick->Bits().Set(static_cast<uint32_t>(b), 1);
    ComPtr<CSearchRecset> search(new CSearchRecset(source->Access()));
    for (int id : {7, 3, 5}) search->Append(id, DRect());
    search->SetPosition(0);
    ComPtr<IRecset> shape(new CShapeRecset(0, DRect(0, 9, 9, 0), source->Access()));

    struct Case {
        const char* why;
        IRecset* cursor;
        bool byIndex;
        int32_t argument;
        int answer;
        // The value -2 means the id is not checked after the move; -1 would not do, as CurrentId
        // returns it for a cursor without a record.
        int32_t idAfter;
    };
    const Case cases[] = {
        {"shape: record number", shape.get(), false, 6, 1, 6},
        {"shape: past the count", shape.get(), false, 10, 0, -2},
        {"shape: index -1", shape.get(), true, -1, 0, -2},
        {"quick: a set bit", quick.get(), false, 5, 1, 5},
        {"quick: a clear bit", quick.get(), false, 2, 0, -2},
        {"quick: index -1", quick.get(), true, -1, 0, -2},
        {"search: an id in the list", search.get(), false, 5, 1, 5},
        {"search: an id not in the list", search.get(), false, 6, 0, -2},
        {"search: by place", search.get(), true, 1, 1, 3},
        {"search: index -1", search.get(), true, -1, 0, -2},
        {"search: index past the list", search.get(), true, 3, 0, -2},
    };
    // The rows share the three cursors, but each row moves to an absolute target, so no row
    // depends on where the one before it stopped.
    for (const Case& c : cases) {
        VARIANT id = I4(c.argument);
        const int answer = c.byIndex ? c.cursor->MoveToIndex(c.argument) : c.cursor->MoveToFeature(&id);
        EXPECT_EQ(answer, c.answer) << c.why;
        if (c.idAfter != -2) { EXPECT_EQ(CurrentId(c.cursor), c.idAfter) << c.why; }
    }
    // Ids that are not VT_I4 convert; ids that do not convert move nowhere.
    VARIANT text;
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"8");
    EXPECT_EQ(shape->MoveToFeature(&text), 1);
    EXPECT_EQ(CurrentId(shape.get()), 8);
    // Clearing frees the string and resets the type to VT_EMPTY, so the type must be set again
    // before the next string is stored.
    VariantClear(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"eight");
    EXPECT_EQ(shape->MoveToFeature(&text), 0);
    VariantClear(&text);
}

// Bit n stands for record n. Record 4 is visited although it has no shape, because the walk goes
// by the bits alone.
TEST(QuickRecsetTest, WalksTheSetBits) {
    auto source = Diagonal();
    ComPtr<CQuickRecset> quick(new CQuickRecset(source->Access(), DRect(0, 5, 5, 0)));
    quick->Bits().Resize(10);
    for (int b : {0, 4, 9}) quick->Bits().Set(static_cast<uint32_t>(b), 1);
    EXPECT_EQ(WalkIds(quick.get()), (std::vector<int32_t>{0, 4, 9}));
    // The count is -1, not 3, so callers cannot use it to size a buffer or bound a loop.
    EXPECT_EQ(quick->GetRecordCount(), -1);
    // The cursor refuses to delete. In this source a deletion renumbers the later records, which
    // would leave the bits above it naming the wrong ones.
    EXPECT_EQ(quick->Delete(), 0);
    EXPECT_EQ(quick->Update(), 0);
    DRect bounds;
    EXPECT_EQ(quick->GetBounds(&bounds), 0) << "past the end";
    // An empty bit set walks nothing.
    ComPtr<CQuickRecset> none(new CQuickRecset(source->Access(), DRect()));
    EXPECT_EQ(none->MoveFirst(), 0);
}

// The entry for record 9 is deleted first, so the renumbering in the source does not touch record
// 2, and the remaining id still names the same record.
TEST(SearchRecsetTest, DeletingEveryEntryLeavesNoPositionToRead) {
    auto source = Diagonal();
    ComPtr<CSearchRecset> search(new CSearchRecset(source->Access()));
    for (int id : {2, 9}) search->Append(id, DRect(id, id, id, id));
    search->SetPosition(1);
    ASSERT_EQ(search->Delete(), 1);
    EXPECT_EQ(search->Position(), 0) << "back on the new last entry";
    EXPECT_EQ(CurrentId(search.get()), 2);
    ASSERT_EQ(search->Delete(), 1);
    // The source's own counter shows that both deletions reached it and did not just shorten the
    // cursor's list.
    EXPECT_EQ(source->deletes, 2);
    EXPECT_EQ(search->GetRecordCount(), 0);
    // Nothing is left: every read answers 0 or refuses, none reads ids[-1].
    VARIANT id;
    VariantInit(&id);
    EXPECT_EQ(search->GetFeatureID(&id), 0);
    ComPtr<IShape> shape;
    EXPECT_EQ(search->GetShape(shape.put(), 1), 0);
    EXPECT_EQ(search->Delete(), 0);
    EXPECT_EQ(search->MoveFirst(), 0);
    EXPECT_EQ(search->MoveNext(), 0);
    DRect bounds;
    // Without a current entry these three calls throw, while GetFeatureID and GetShape above
    // answer 0, so a caller has to be ready for both.
    EXPECT_THROW(search->GetBounds(&bounds), CInvalidArgException);
    ComPtr<IShapeAttr> attributes;
    EXPECT_THROW(search->GetAttributes(attributes.put()), CInvalidArgException);
    EXPECT_THROW(search->SetFieldValue(0, &id), CInvalidArgException);
}

// The distances from (0, 0) are 10, 1, none, 5 and 1 for records 0 to 4. Records 1 and 4 tie and
// stay in that order, then come 3 and 0, and record 2 has no distance to sort by.
TEST(SearchRecsetTest, SortsByDistance) {
    std::vector<std::optional<CPointFloat64>> points = {
        CPointFloat64{10, 0}, CPointFloat64{1, 0}, std::nullopt, CPointFloat64{0, 5}, CPointFloat64{0, 1}};
    ComPtr<FakeSource> source(new FakeSource(points));
    ComPtr<CSearchRecset> search(new CSearchRecset(source->Access()));
    for (int id : {0, 1, 2, 3, 4}) search->Append(id, DRect());
    search->SetPosition(3);
    ASSERT_EQ(search->SortByDistance(0, 0), 1);
    // Equal distances keep their order; the unreadable shape goes last.
    EXPECT_EQ(search->Ids(), (std::vector<int32_t>{1, 4, 3, 0, 2}));
    // The position is a place in the list and does not follow the record: place 3 held id 3 before
    // the sort and holds id 0 after it.
    EXPECT_EQ(search->Position(), 3);
}

// A region that passes the records listed for each test, and a filter that
// passes even record numbers.
class ListRegion final : public CInternalObject<ISearchRegion> {
public:
    // Both sets hold x coordinates, which in the diagonal source are also the record numbers.
    ListRegion(DRect bounds, std::set<int> inside, std::set<int> meeting)
        : bounds_(bounds), inside_(std::move(inside)), meeting_(std::move(meeting)) {}
    int GetBounds(DRect* b) override {
        *b = bounds_;
        return 1;
    }
    int IntersectsShape(IShape* shape) override { return meeting_.count(X(shape)) ? 1 : 0; }
    // The rectangle and point tests pass whatever they are given, so the sets are consulted in the
    // two shape tests alone.
    int IntersectsRect(const DRect&) override { return 1; }
    int ContainsPoint(const CPointFloat64&) override { return 1; }
    int ContainsShape(IShape* shape) override { return inside_.count(X(shape)) ? 1 : 0; }
    int ContainsRect(const DRect&) override { return 1; }
    int ContainsPointInterior(const CPointFloat64&) override { return 1; }

private:
    // The cast loses nothing here because the diagonal points have whole coordinates.
    static int X(IShape* shape) {
        CPointFloat64 p;
        shape->GetCenter(&p);
        return static_cast<int>(p.x);
    }
    DRect bounds_;
    std::set<int> inside_, meeting_;
};

class EvenFilter final : public CInternalObject<IExpression> {
public:
    HRESULT Compile(IFieldDesc*, const char16_t*) override { return S_OK; }
    // The return value says that the evaluation worked; the verdict goes into result. Field 0 of
    // the fake attributes is the record number, so its parity decides.
    int EvaluateBool(IShapeAttr* record, int* result) override {
        int32_t n = 0;
        record->GetInteger(0, &n);
        *result = n % 2 == 0;
        return 1;
    }
    int GetErrorText(IString*) override { return 0; }
    int EvaluateString(IShapeAttr*, IString*) override { return 0; }
};

// Record 9 is in the meeting set but lies outside the region's bounds of 1 to 6, so it is never
// found; 2, 3 and 5 remain, and the filter cuts them to 2. The filter alone reads attributes and
// no shape, which is why it keeps record 4.
TEST(RegionSearchTest, RegionAndFilterDecideOnce) {
    auto source = Diagonal();
    struct Case {
        const char* why;
        bool region;
        int method;
        bool filter;
        std::vector<int32_t> ids;
    };
    const Case cases[] = {
        {"neither: every record with an id, null shapes included", false, 1, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"inside", true, SearchArgs::kInside, false, {2, 3}},
        {"intersect", true, SearchArgs::kIntersect, false, {2, 3, 5}},
        {"any non-zero method intersects", true, 7, false, {2, 3, 5}},
        {"filter alone", false, 1, true, {0, 2, 4, 6, 8}},
        {"region and filter", true, SearchArgs::kIntersect, true, {2}},
    };
    for (const Case& c : cases) {
        SearchArgs args;
        if (c.region) args.region = ComPtr<ISearchRegion>(new ListRegion(DRect(1, 6, 6, 1), {2, 3}, {2, 3, 5, 9}));
        args.method = c.method;
        if (c.filter) args.filter = ComPtr<IExpression>(new EvenFilter());
        ComPtr<IRecset> found;
        ASSERT_EQ(source->SearchRegion(args, found.put()), 1) << c.why;
        EXPECT_EQ(WalkIdsFromCurrent(found.get()), c.ids) << c.why;
    }
}

TEST(RegionSearchTest, NothingPassingGivesNoCursor) {
    auto source = Diagonal();
    SearchArgs args(new ListRegion(DRect(1, 6, 6, 1), {}, {}), SearchArgs::kIntersect);
    // The non-null marker shows that a search without results sets the pointer to null as well as
    // answering 0.
    IRecset* found = reinterpret_cast<IRecset*>(1);
    EXPECT_EQ(source->SearchRegion(args, &found), 0);
    EXPECT_EQ(found, nullptr);
}

// The region's bounds run from 0 to 9, but the cursor reports (1, 7, 7, 1), the box around points
// 1 and 7. Its count is the number of entries found, unlike the shape cursor's count of the whole
// source.
TEST(RegionSearchTest, ExtentIsTheUnionOfTheFoundShapes) {
    auto source = Diagonal();
    SearchArgs args(new ListRegion(DRect(0, 9, 9, 0), {}, {1, 7}), SearchArgs::kIntersect);
    ComPtr<IRecset> found;
    ASSERT_EQ(source->SearchRegion(args, found.put()), 1);
    DRect extent;
    found->GetExtent(&extent);
    EXPECT_EQ(extent, DRect(1, 7, 7, 1));
    EXPECT_EQ(found->GetRecordCount(), 2);
}

TEST(BaseGeoDSTest, CodePageAndReferences) {
    auto source = Diagonal();
    EXPECT_EQ(source->GetCodePage(), 0);
    source->SetCodePage(1251);
    source->SetCodePage(-1);
    // A negative page is ignored and 1251 stays, whereas 0 is a valid value and replaces it.
    EXPECT_EQ(source->GetCodePage(), 1251);
    source->SetCodePage(0);
    EXPECT_EQ(source->GetCodePage(), 0);
    EXPECT_EQ(source->GetCoordSys(), nullptr);
    EXPECT_EQ(source->SetCoordSys(nullptr), 1);
    ComPtr<IRecset> table;
    EXPECT_EQ(source->GetTableRecords(table.put()), 0);
    void* object = reinterpret_cast<void*>(1);
    // Even IID_IUnknown is refused, so callers cannot use QueryInterface to compare object
    // identity or reach another interface.
    EXPECT_EQ(source->QueryInterface(IID_IUnknown, &object), E_ABORT);
    // A cursor keeps its source alive through the direct-access interface.
    ComPtr<IRecset> cursor;
    ASSERT_EQ(source->GetAllRecords(cursor.put()), 1);
    // With the test's own reference gone, a cursor that held none would walk a destroyed source.
    source = nullptr;
    EXPECT_EQ(WalkIds(cursor.get()).size(), 10u);
}

}  // namespace
}  // namespace korvel
