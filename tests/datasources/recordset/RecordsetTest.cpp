// The Recordset object's states and its answers: HRESULTs and the error
// texts hosts read through error info.
#include "datasources/cursors/CShapeRecset.h"
#include "datasources/cursors/FakeSource.h"
#include "datasources/recordset/CCRecordset.h"
#include "datasources/shape/OpenVectorDataSource.h"
#include "datasources/support/DataSourceTestSupport.h"
#include "geometry/objects/CMyRectangleObj.h"
#include "platform/comrt/BStr.h"
#include "platform/comrt/VariantValue.h"
#include "datasources/recordset/ValueCursor.h"
#include "support/ErrorText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <unistd.h>

namespace korvel {
namespace {

using testsupport::FakeSource;

// Points (0, 0), (1, 1), ... so that a record shows which it is through
// its extent, also after deletions renumber the source.
ComPtr<FakeSource> Points(int count) {
    // Record i lies at (i, i), so the coordinate keeps telling which record it was even when a
    // deletion changes its index.
    std::vector<std::optional<CPointFloat64>> points;
    for (int i = 0; i < count; ++i) points.push_back(CPointFloat64{double(i), double(i)});
    return ComPtr<FakeSource>(new FakeSource(points));
}

// Puts a Recordset on a cursor over all of the source's records. The tests hold the source in a
// variable of their own, so they can also look at what reached it.
ComPtr<IRecordset> Over(FakeSource* source) {
    ComPtr<IRecset> cursor(new CShapeRecset(0, DRect(), source->Access()));
    ComPtr<IRecordset> r;
    *r.put() = NewRecordsetObject(cursor.get(), nullptr);
    return r;
}

// The factory returns a plain IDispatch, and the interface is asked for as a host would do it. The
// HRESULT isn't checked here; if the query fails, the pointer stays null.
ComPtr<IRecordset> FromFactory() {
    ComPtr<IDispatch> object;
    *object.put() = CreateRecordsetObject();
    ComPtr<IRecordset> r;
    object->QueryInterface(IID_IRecordset, reinterpret_cast<void**>(r.put()));
    return r;
}

using testsupport::ErrorText;

// Error info is kept per thread until it is replaced. Without clearing it, a text left by an
// earlier call could satisfy a check although the call under test set none.
void ClearError() { SetErrorInfo(0, nullptr); }

bool Eof(IRecordset* r) {
    VARIANT_BOOL eof = VARIANT_FALSE;
    EXPECT_EQ(r->get_EOF(&eof), S_OK);
    return eof == VARIANT_TRUE;
}

// The x of the current record's point, or NaN when it cannot be read.
double CurrentX(IRecordset* r) {
    ComPtr<IRectangle> extent;
    // NaN equals nothing, not even itself, so an unreadable record fails any EXPECT_EQ on the
    // result.
    if (FAILED(r->get_RecordExtent(extent.put())) || !extent) return std::nan("");
    double left = 0;
    extent->get_Left(&left);
    return left;
}

// Returns the VARIANT by value as a shallow copy: a string in it still belongs to v. Taking v by
// reference keeps temporaries out, whose string would be freed too early.
VARIANT Index(Variant& v) { return v.get(); }

// Hosts see these texts, so the tests compare them character by character.
const char16_t kNoRecords[] = u"Recordset does not contain records.";
const char16_t kAfterLast[] = u"The current record position is after the last record.";
const char16_t kDeleted[] = u"The current record has been deleted.";
const char16_t kNoEditing[] = u"An error occured or the data source does not support record editing.";

TEST(RecordsetTest, FactoryObjectHasNoRecords) {
    auto r = FromFactory();
    ASSERT_TRUE(r);
    EXPECT_TRUE(Eof(r.get()));
    int32_t n = 0;
    EXPECT_EQ(r->get_RecordCount(&n), S_OK);
    // Without a cursor the count is -1 and the call still succeeds; 0 would mean a selection that
    // is known to be empty.
    EXPECT_EQ(n, -1);
    EXPECT_EQ(r->get_FieldCount(&n), S_OK);
    EXPECT_EQ(n, 0);
    Variant index(int32_t{0});
    VARIANT value;
    VariantInit(&value);
    // Reading a value without a cursor succeeds with an empty result, unlike the members in the
    // table below, which fail.
    EXPECT_EQ(r->get_Value(Index(index), &value), S_OK);
    EXPECT_EQ(value.vt, VT_EMPTY);

    // Members that need a cursor: HRESULT and message.
    struct Case {
        const char* member;
        HRESULT hr;
    };
    ClearError();
    ComPtr<IRectangle> rect;
    VARIANT_BOOL done = VARIANT_FALSE;
    // All the calls run here, from top to bottom, while the array is built; the loop only compares
    // their results.
    const Case cases[] = {
        {"MoveFirst", r->MoveFirst()},
        {"MoveNext", r->MoveNext()},
        {"Delete", r->Delete()},
        {"Update", r->Update()},
        {"FullExtent", r->get_FullExtent(rect.put())},
        {"MoveByIndex", r->MoveByIndex(0, &done)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        EXPECT_EQ(c.hr, E_INVALIDARG);
    }
    // Called again on its own, so that the error text checked next surely belongs to this call and
    // not to the last one in the table.
    r->MoveFirst();
    EXPECT_EQ(ErrorText(), kNoRecords);
    int32_t fieldIndex = 0;
    EXPECT_EQ(r->GetFieldIndex(Index(index), &fieldIndex), E_INVALIDARG);
    // A failed calculation still hands out zeros.
    ComPtr<IStatistics> statistics;
    EXPECT_EQ(r->CalculateStatistics(nullptr, statistics.put()), S_OK);
    ASSERT_TRUE(statistics);
    // A null result pointer is refused with E_POINTER, even when there is no cursor.
    EXPECT_EQ(r->get_EOF(nullptr), E_POINTER);
}

TEST(RecordsetTest, WalksToTheEndAndThenReports524) {
    auto source = Points(3);
    auto r = Over(source.get());
    std::vector<double> seen;
    // The usual host loop: the Recordset stands on its first record from the start, so there is no
    // MoveFirst, and the end is tested before each read.
    for (; !Eof(r.get()); r->MoveNext()) seen.push_back(CurrentX(r.get()));
    EXPECT_EQ(seen, (std::vector<double>{0, 1, 2}));

    ClearError();
    Variant index(u"n");
    VARIANT value;
    VariantInit(&value);
    // The field name is valid, so the failure can only come from the position after the last
    // record.
    EXPECT_EQ(r->get_FieldValue(Index(index), &value), E_INVALIDARG);
    EXPECT_EQ(ErrorText(), kAfterLast);
    // MoveFirst comes back.
    EXPECT_EQ(r->MoveFirst(), S_OK);
    EXPECT_FALSE(Eof(r.get()));
    EXPECT_EQ(CurrentX(r.get()), 0);
}

TEST(RecordsetTest, SearchWithoutCursorIsAtEnd) {
    ComPtr<IRecordset> r;
    *r.put() = NewRecordsetObject(nullptr, nullptr);
    EXPECT_TRUE(Eof(r.get()));
    // The failed move must leave the end flag set, or a host loop that ignores the HRESULT would
    // never stop.
    EXPECT_EQ(r->MoveNext(), E_INVALIDARG);
    EXPECT_TRUE(Eof(r.get()));
}

TEST(RecordsetTest, EmptySelectionIsAtEndAndReports525) {
    auto source = Points(0);
    // There is a cursor here, though without records. That changes the answer of Delete: E_FAIL,
    // where a Recordset without a cursor gives E_INVALIDARG. The text is the same for both.
    auto r = Over(source.get());
    EXPECT_TRUE(Eof(r.get()));
    ClearError();
    BSTR name = nullptr;
    EXPECT_EQ(r->get_FieldName(0, &name), E_INVALIDARG);
    EXPECT_EQ(ErrorText(), kNoRecords);
    EXPECT_EQ(r->Delete(), E_FAIL);
    EXPECT_EQ(ErrorText(), kNoRecords);
}

TEST(RecordsetTest, FieldIndexes) {
    auto source = Points(3);
    auto r = Over(source.get());
    // On record 1 the field holds 1, so a correct read can't be confused with a zero from an
    // untouched result.
    r->MoveNext();  // record 1: field N holds 1
    struct Case {
        Variant index;
        HRESULT hr;
        int32_t value;  // of field N when read
        const char* reason;
    };
    Variant byRef(int32_t{0});
    Variant refToI4;
    int32_t zero = 0;
    // Host scripts may pass variables by reference. The VARIANT then holds only the address of
    // zero, which has to stay alive while it is used.
    refToI4.ptr()->vt = VT_BYREF | VT_I4;
    refToI4.ptr()->plVal = &zero;
    Case cases[] = {
        {Variant(u"N"), S_OK, 1, "name"},
        {Variant(u"n"), S_OK, 1, "name in another case"},
        {Variant(int32_t{0}), S_OK, 1, "number"},
        {Variant(), E_INVALIDARG, 0, "empty is no index"},
        {Variant(2.0), E_INVALIDARG, 0, "a double is no index"},
        {Variant(int32_t{1}), E_INVALIDARG, 0, "past the last field"},
        {Variant(int32_t{-1}), E_INVALIDARG, 0, "negative"},
        {Variant(u"missing"), E_INVALIDARG, 0, "unknown name"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.reason);
        VARIANT value;
        VariantInit(&value);
        EXPECT_EQ(r->get_Value(Index(c.index), &value), c.hr);
        if (c.hr == S_OK) {
            EXPECT_EQ(value.vt, VT_I4);
            EXPECT_EQ(value.lVal, c.value);
        }
        VariantClear(&value);
    }
    VARIANT value;
    VariantInit(&value);
    // The index is followed through the reference to 0 and so reads the only field.
    EXPECT_EQ(r->get_Value(refToI4.get(), &value), S_OK);
    // Field name lookups.
    int32_t index = 0;
    Variant missing(u"missing"), seven(int32_t{7}), name(u"n");
    // A lookup by name doesn't treat an unknown name as an error: it succeeds with -1. Reading a
    // value by the same name fails with E_INVALIDARG.
    EXPECT_EQ(r->GetFieldIndex(Index(missing), &index), S_OK);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(r->GetFieldIndex(Index(seven), &index), S_OK);
    // Numbers aren't checked against the field count here; 7 comes back although there is one
    // field. The range is checked when the field is read.
    EXPECT_EQ(index, 7) << "numbers come back unchanged";
    EXPECT_EQ(r->GetFieldIndex(Index(name), &index), S_OK);
    EXPECT_EQ(index, 0);
    int32_t count = 0;
    r->get_FieldCount(&count);
    BSTR text = nullptr;
    // The count is itself the first index past the end, here 1, as the fields are numbered from 0.
    EXPECT_EQ(r->get_FieldName(count, &text), E_INVALIDARG);
    EXPECT_EQ(r->get_FieldName(0, &text), S_OK);
    // Attach takes over the string the getter allocated, so it is freed at the end of the
    // statement.
    EXPECT_EQ(BStr::Attach(text).View(), u"N");
    eFieldType type{};
    EXPECT_EQ(r->get_FieldType(0, &type), S_OK);
    EXPECT_EQ(type, static_cast<eFieldType>(FieldType::Integer));
    EXPECT_EQ(r->get_FieldType(1, &type), E_INVALIDARG);
}

TEST(RecordsetTest, DeleteInTheMiddleThenMoveNextShowsTheFollowingRecord) {
    auto source = Points(3);
    auto r = Over(source.get());
    r->MoveNext();
    ASSERT_EQ(CurrentX(r.get()), 1);
    ASSERT_EQ(r->Delete(), S_OK);
    EXPECT_EQ(source->deletes, 1);

    ClearError();
    Variant index(int32_t{0});
    VARIANT value;
    VariantInit(&value);
    // A deleted record answers E_FAIL, while a position after the last one answers E_INVALIDARG,
    // so hosts can tell the two apart by the code as well.
    EXPECT_EQ(r->get_FieldValue(Index(index), &value), E_FAIL);
    EXPECT_EQ(ErrorText(), kDeleted);
    EXPECT_EQ(r->Delete(), E_FAIL) << "nothing to delete twice";
    EXPECT_EQ(ErrorText(), kDeleted);

    // The deletion moves old record 2 down to index 1, where the cursor already stands. MoveNext
    // must therefore stay at that index; stepping to 2 would pass over the record and reach the
    // end.
    EXPECT_EQ(r->MoveNext(), S_OK);
    EXPECT_FALSE(Eof(r.get()));
    EXPECT_EQ(CurrentX(r.get()), 2) << "the record after the deleted one, not one past it";
    r->MoveNext();
    EXPECT_TRUE(Eof(r.get()));
}

TEST(RecordsetTest, DeletingTheLastRecordThenMoveNextReachesTheEnd) {
    auto source = Points(3);
    auto r = Over(source.get());
    r->MoveNext();
    r->MoveNext();
    ASSERT_EQ(CurrentX(r.get()), 2);
    // Records 0 and 1 remain and the deleted index 2 no longer exists, so the next move has
    // nothing to show.
    ASSERT_EQ(r->Delete(), S_OK);
    EXPECT_EQ(r->MoveNext(), S_OK);
    EXPECT_TRUE(Eof(r.get())) << "the record before the deleted one must not come again";

    // Deleting everything from the front ends the walk as well.
    auto all = Points(2);
    auto q = Over(all.get());
    // Deleting at the front moves old record 1 to index 0, and the next move shows it there. After
    // the second deletion nothing is left and the move ends the walk.
    ASSERT_EQ(q->Delete(), S_OK);
    q->MoveNext();
    EXPECT_FALSE(Eof(q.get()));
    EXPECT_EQ(CurrentX(q.get()), 1);
    ASSERT_EQ(q->Delete(), S_OK);
    q->MoveNext();
    EXPECT_TRUE(Eof(q.get()));
}

TEST(RecordsetTest, RefusedEditsReport528) {
    auto source = Points(2);
    auto r = Over(source.get());
    ClearError();
    Variant index(int32_t{0});
    Variant value(int32_t{5});
    // The index and the value are both valid, so the refusal comes from the source, which doesn't
    // take edits.
    EXPECT_EQ(r->put_FieldValue(Index(index), value.get()), E_FAIL);
    EXPECT_EQ(ErrorText(), kNoEditing);
    EXPECT_EQ(r->Update(), E_FAIL);
    EXPECT_EQ(ErrorText(), kNoEditing);
    // A shape from a rectangle object goes to the cursor, which refuses it.
    ComPtr<IRectangle> rectangle;
    *rectangle.put() = NewRectangleObject(DRect(0, 1, 1, 0));
    EXPECT_EQ(r->SetShape(rectangle.get()), E_FAIL);
    EXPECT_EQ(ErrorText(), kNoEditing);
    // Null is an invalid argument and gives E_INVALIDARG, unlike the valid shape above, which the
    // data refuses with E_FAIL.
    EXPECT_EQ(r->putref_Shape(nullptr), E_INVALIDARG);
    // An object without an internal shape is refused before the cursor.
    ComPtr<IRecordset> other = FromFactory();
    EXPECT_EQ(r->SetShape(other.get()), E_INVALIDARG);
}

TEST(RecordsetTest, ShapeOfTheCurrentRecord) {
    auto source = Points(3);
    auto r = Over(source.get());
    auto pointOf = [](ICShape* shape) {
        ComPtr<IPoint> point;
        EXPECT_EQ(shape->GetPoint(0, point.put()), S_OK);
        // The -1 values match none of the test's points, so a point that wasn't read can't pass as
        // (0, 0).
        double x = -1, y = -1;
        if (point) point->get_X(&x), point->get_Y(&y);
        return CPointFloat64{x, y};
    };
    ComPtr<ICShape> first;
    ASSERT_EQ(r->get_Shape(first.put()), S_OK);
    ASSERT_TRUE(first);
    // Starts with another type than the expected one, to show that the getter wrote its answer.
    eShapeType type = mcLineShape;
    first->get_ShapeType(&type);
    EXPECT_EQ(type, mcPointShape);
    r->MoveNext();
    ComPtr<ICShape> second;
    ASSERT_EQ(r->get_Shape(second.put()), S_OK);
    EXPECT_EQ(pointOf(second.get()), (CPointFloat64{1, 1}));
    // Moving on must not change a shape handed out earlier: the first one still gives (0, 0) after
    // the second was fetched from record 1.
    EXPECT_EQ(pointOf(first.get()), (CPointFloat64{0, 0})) << "each Shape keeps its own record";

    ClearError();
    ASSERT_EQ(r->Delete(), S_OK);
    EXPECT_EQ(r->get_Shape(second.put()), E_FAIL);
    EXPECT_EQ(ErrorText(), kDeleted);
    // A failed call leaves null in the result, not the shape from before.
    EXPECT_FALSE(second);
    // Record 1 was deleted, so the first move shows old record 2 and the second one reaches the
    // end.
    r->MoveNext();
    r->MoveNext();
    ASSERT_TRUE(Eof(r.get()));
    EXPECT_EQ(r->get_Shape(second.put()), E_INVALIDARG);
    EXPECT_EQ(ErrorText(), kAfterLast);
    EXPECT_EQ(r->get_Shape(nullptr), E_POINTER);
    EXPECT_EQ(FromFactory()->get_Shape(second.put()), E_INVALIDARG);
    EXPECT_EQ(ErrorText(), kNoRecords);
}

TEST(RecordsetTest, MovesByIdAndIndexKeepTheEndFlag) {
    auto source = Points(3);
    auto r = Over(source.get());
    VARIANT_BOOL moved = VARIANT_TRUE;
    Variant missing(int32_t{99});
    // An unknown id is no error: the call succeeds and reports through its second argument that it
    // didn't move. The Recordset must not count as being at its end because of it.
    EXPECT_EQ(r->Move(missing.get(), &moved), S_OK);
    EXPECT_EQ(moved, VARIANT_FALSE);
    EXPECT_FALSE(Eof(r.get()));
    Variant two(int32_t{2});
    EXPECT_EQ(r->Move(two.get(), &moved), S_OK);
    EXPECT_EQ(moved, VARIANT_TRUE);
    EXPECT_EQ(CurrentX(r.get()), 2);
    VARIANT id;
    VariantInit(&id);
    EXPECT_EQ(r->get_FeatureID(&id), S_OK);
    EXPECT_EQ(id.lVal, 2);
    // An index can also lead backwards, here from record 2 to record 1.
    EXPECT_EQ(r->MoveByIndex(1, &moved), S_OK);
    EXPECT_EQ(CurrentX(r.get()), 1);
}

TEST(RecordsetTest, StatisticsOverTheCursor) {
    std::vector<Variant> values;
    // The mean is 40 / 8 = 5 and the squared differences add up to 32. The expected deviation is
    // the sample one, the root of 32 / 7, about 2.138; dividing by 8 would give exactly 2.
    for (double v : {2.0, 4.0, 4.0, 4.0, 5.0, 5.0, 7.0, 9.0}) values.emplace_back(v);
    ComPtr<IRecset> cursor(new testsupport::ValueCursor(values, FieldType::Double));
    ComPtr<IRecordset> r;
    *r.put() = NewRecordsetObject(cursor.get(), nullptr);
    BStr field(u"value");
    ComPtr<IStatistics> statistics;
    ASSERT_EQ(r->CalculateStatistics(field.get(), statistics.put()), S_OK);
    double deviation = 0;
    int32_t count = 0;
    statistics->get_StDev(&deviation);
    statistics->get_Count(&count);
    EXPECT_EQ(count, 8);
    EXPECT_NEAR(deviation, 2.138089935299395, 1e-12);
}

TEST(RecordsetTest, ExportWritesEveryRecordWithTheCodePage) {
    KORVEL_REQUIRE_DATA(path, "r-cran-sf/nc.shp");
    ComPtr<IGeoDS> source;
    ASSERT_EQ(CreateShapefileSource(FromUtf8(path), u"", source.put(), nullptr), 1);
    ComPtr<IRecset> cursor;
    ASSERT_EQ(source->GetAllRecords(cursor.put()), 1);
    ComPtr<IRecordset> r;
    *r.put() = NewRecordsetObject(cursor.get(), nullptr);
    r->MoveNext();  // the export starts from the first record wherever the Recordset stands
    // The process id in the name keeps test runs at the same time from writing to one folder.
    const auto dir = std::filesystem::temp_directory_path() / ("korvel-recordset-export-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    struct Case {
        const char* name;
        int32_t charset;  // -2: Export, which has no layer to ask
        const char* cpg;
    };
    for (const Case& c : {Case{"plain", -2, "UTF-8"}, Case{"latin", 1252, "1252"}, Case{"cyrillic", 1251, "1251"}}) {
        SCOPED_TRACE(c.name);
        BStr target(FromUtf8((dir / (std::string(c.name) + ".shp")).string()));
        VARIANT_BOOL ok = VARIANT_FALSE;
        // Export takes no charset and is expected to write UTF-8. ExportEx gets a code page
        // number, which must appear as it is in the .cpg file.
        ASSERT_EQ(c.charset == -2 ? r->Export(target.get(), &ok) : r->ExportEx(target.get(), c.charset, &ok), S_OK);
        EXPECT_EQ(ok, VARIANT_TRUE);
        EXPECT_EQ(testsupport::ReadFile(dir / (std::string(c.name) + ".cpg")), c.cpg);
        ComPtr<IGeoDS> copy;
        ASSERT_EQ(CreateShapefileSource(target.View(), u"", copy.put(), nullptr), 1);
        ComPtr<IRecset> all;
        ASSERT_EQ(copy->GetAllRecords(all.put()), 1);
        // Reading the copy back and counting 100 records shows that the one the Recordset had
        // already moved past was exported too.
        EXPECT_EQ(testsupport::WalkIds(all.get()).size(), 100u);
    }
    std::filesystem::remove_all(dir);
    // Nothing to export from a Recordset without records.
    ComPtr<IRecordset> empty = FromFactory();
    BStr target(u"/nonexistent/x.shp");
    VARIANT_BOOL ok = VARIANT_TRUE;
    // A Recordset without a cursor is refused with E_INVALIDARG, as its other members that need
    // one are.
    EXPECT_EQ(empty->Export(target.get(), &ok), E_INVALIDARG);
}

}  // namespace
}  // namespace korvel
