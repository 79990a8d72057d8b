// The ADO data source on small tables made in the test: how it finds its
// geometry, its field descriptions, attribute reads, the region-search
// cursor's bookmarks, related-row lookups and what Close closes.
#include "datasources/SearchArgs.h"
#include "datasources/ado/CADODS.h"
#include "datasources/ado/CDataSource.h"
#include "datasources/regions/CRectangleSearchRegion.h"
#include "support/AdoSupport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "platform/comrt/WideString.h"

#include "AdodbDispatch.h"
#include "platform/comrt/ComObject.h"

namespace korvel {
namespace {

// A host's own recordset: every call goes to one of ours, but it calls
// itself dynamic, so the source may not keep what it read of its rows.
class DynamicRecordset final : public CDispatchObject<DynamicRecordset, _Recordset> {
public:
    // The wrapper keeps a counted reference to the inner recordset and no position of its own, so
    // moving either one moves both.
    explicit DynamicRecordset(_Recordset* inner) : inner_(inner) {}
    HRESULT get_CursorLocation(CursorLocationEnum* p) override { return inner_->get_CursorLocation(p); }
    HRESULT put_CursorLocation(CursorLocationEnum v) override { return inner_->put_CursorLocation(v); }
    // Apart from Clone this is the one answer that differs from the inner recordset's, and it is
    // what makes a source treat the rows as liable to change.
    HRESULT get_CursorType(CursorTypeEnum* p) override {
        *p = adOpenDynamic;
        return S_OK;
    }
    HRESULT get_LockType(LockTypeEnum* p) override { return inner_->get_LockType(p); }
    HRESULT get_State(int32_t* p) override { return inner_->get_State(p); }
    HRESULT Open(VARIANT a, VARIANT b, CursorTypeEnum c, LockTypeEnum d, int32_t e) override {
        return inner_->Open(a, b, c, d, e);
    }
    HRESULT Close() override { return inner_->Close(); }
    HRESULT get_ActiveConnection(VARIANT* p) override { return inner_->get_ActiveConnection(p); }
    HRESULT get_Source(BSTR* p) override { return inner_->get_Source(p); }
    HRESULT get_EOF(VARIANT_BOOL* p) override { return inner_->get_EOF(p); }
    HRESULT get_BOF(VARIANT_BOOL* p) override { return inner_->get_BOF(p); }
    HRESULT MoveFirst() override { return inner_->MoveFirst(); }
    HRESULT MoveNext() override { return inner_->MoveNext(); }
    HRESULT MovePrevious() override { return inner_->MovePrevious(); }
    HRESULT MoveLast() override { return inner_->MoveLast(); }
    HRESULT get_RecordCount(int32_t* p) override { return inner_->get_RecordCount(p); }
    HRESULT get_AbsolutePosition(int32_t* p) override { return inner_->get_AbsolutePosition(p); }
    HRESULT get_Bookmark(VARIANT* p) override { return inner_->get_Bookmark(p); }
    HRESULT put_Bookmark(VARIANT v) override { return inner_->put_Bookmark(v); }
    HRESULT Supports(CursorOptionEnum o, VARIANT_BOOL* p) override { return inner_->Supports(o, p); }
    HRESULT get_Index(BSTR* p) override { return inner_->get_Index(p); }
    HRESULT put_Index(BSTR v) override { return inner_->put_Index(v); }
    HRESULT Seek(VARIANT k, SeekEnum o) override { return inner_->Seek(k, o); }
    HRESULT Find(BSTR c, int32_t s, SearchDirectionEnum d, VARIANT st) override { return inner_->Find(c, s, d, st); }
    HRESULT get_Fields(Fields** p) override { return inner_->get_Fields(p); }
    // Refuses with a null result, so a source over this recordset cannot get a second cursor by
    // cloning and has to cope without one.
    HRESULT Clone(LockTypeEnum, _Recordset** p) override {
        *p = nullptr;
        return E_NOTIMPL;
    }

private:
    ComPtr<_Recordset> inner_;
};

using testsupport::ConnectionTo;
using testsupport::MakeDatabase;
using testsupport::OpenRecordset;
using testsupport::TempFolder;

// Bytes as an SQL blob literal.
std::string BlobLiteral(const std::string& bytes) {
    // Two hex digits per byte between x' and ', so the bytes 1, 0 become x'0100'. The loop
    // variable is unsigned because a negative char would widen to a negative int: byte 0x80 would
    // print as FFFFFF80 and be cut to FF in the three-character buffer.
    std::string hex = "x'";
    for (unsigned char b : bytes) {
        char two[3];
        std::snprintf(two, sizeof two, "%02X", b);
        hex += two;
    }
    return hex + "'";
}

// Copies the eight bytes of each double as they lie in memory. The shape formats built below are
// little-endian, so this relies on a little-endian host.
void AppendDoubles(std::string& bytes, std::initializer_list<double> values) {
    for (double v : values) bytes.append(reinterpret_cast<const char*>(&v), 8);
}

// A ShapeData point (type 1, x, y) as an SQL blob literal.
std::string PointBlob(double x, double y) {
    // The type is a four-byte little-endian integer, which makes the whole record 20 bytes with
    // the two doubles. The brace list keeps the zero bytes; a string literal passed as a C string
    // would end at the first one.
    std::string bytes = {1, 0, 0, 0};
    AppendDoubles(bytes, {x, y});
    return BlobLiteral(bytes);
}

// A WKB square (little-endian polygon, one closed ring) as an SQL blob
// literal.
std::string WkbSquareBlob(double x0, double y0, double size) {
    // One byte for the byte order, then three four-byte integers: type 3 (polygon), one ring, five
    // points. WKB repeats the first point to close the ring, hence five for a square: from 0, 0
    // with size 2 the corners are (0,0), (2,0), (2,2), (0,2), (0,0). Header and points come to 13
    // + 80 = 93 bytes.
    std::string bytes = {1, 3, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0};
    AppendDoubles(bytes, {x0, y0, x0 + size, y0, x0 + size, y0 + size, x0, y0 + size, x0, y0});
    return BlobLiteral(bytes);
}

// A WKB point (little-endian) as an SQL blob literal.
std::string WkbPointBlob(double x, double y) {
    // Byte order and type 1 (point), then the coordinates, 21 bytes in all. Unlike the ShapeData
    // form it starts with the byte-order mark.
    std::string bytes = {1, 1, 0, 0, 0};
    AppendDoubles(bytes, {x, y});
    return BlobLiteral(bytes);
}

// GoogleTest makes a new fixture object for each test, so each one builds its own database in its
// own folder and cannot disturb the rows another test counts on.
class AdoSourceTest : public ::testing::Test {
protected:
    // The tests address columns by position and rows by order, so both are part of the contract.
    // In pts, flag is field 3, label 4, amount 5, ratio 6 and seen 7. Feature ids count from 0, so
    // the row whose id column holds 1 is feature 0. Insert new columns and rows at the end, and
    // then look again at the expected counts, widths and extents.
    void SetUp() override {
        path_ = (folder_.Path() / "small.sqlite").string();
        MakeDatabase(path_, "CREATE TABLE pts (id INTEGER, x REAL, y REAL, flag BOOLEAN, label TEXT, "
                            "amount NUMERIC(10,3), ratio REAL, seen DATE);"
                            "INSERT INTO pts VALUES (1, 1, 1, 1, 'one', 1.5, 0.25, '2005-07-04');"
                            "INSERT INTO pts VALUES (2, 5, 5, 0, NULL, NULL, NULL, NULL);"
                            "INSERT INTO pts VALUES (3, 9, 9, 1, 'ABC', 2, 3, '2001-01-01');"
                            "CREATE TABLE shapes (name TEXT, shp_data BLOB);"
                            "INSERT INTO shapes VALUES ('a', " + PointBlob(2, 3) + ");"
                            "CREATE TABLE plain (name TEXT, other TEXT);"
                            "INSERT INTO plain VALUES ('ABC', 'x');"
                            "INSERT INTO plain VALUES ('Côte d''Ivoire', 'y');"
                            "INSERT INTO plain VALUES ('7/4/2005', 'z');"
                            "CREATE TABLE dated (seen DATE, what TEXT);"
                            "INSERT INTO dated VALUES ('2001-01-01', 'new year');"
                            "INSERT INTO dated VALUES ('2005-07-04', 'fourth');"
                            // Polygons with numeric X and Y fields, the geometry in a
                            // blob GDAL would name, no geometry_columns table.
                            "CREATE TABLE parcels (x REAL, y REAL, GEOMETRY BLOB);"
                            "INSERT INTO parcels VALUES (100, 100, " + WkbSquareBlob(0, 0, 2) + ");"
                            // A column named GEOMETRY that holds no blob is no geometry.
                            "CREATE TABLE noted (x REAL, y REAL, geometry TEXT);"
                            "INSERT INTO noted VALUES (4, 5, 'POINT (4 5)');"
                            // Rows without geometry, and rows whose geometry
                            // has no place on the map (9e999 is infinite).
                            "CREATE TABLE gaps (name TEXT, GEOMETRY BLOB);"
                            "INSERT INTO gaps VALUES ('square', " + WkbSquareBlob(0, 0, 2) + ");"
                            "INSERT INTO gaps VALUES ('null', NULL);"
                            "INSERT INTO gaps VALUES ('far', " + WkbPointBlob(std::numeric_limits<double>::infinity(), 1) + ");"
                            "INSERT INTO gaps VALUES ('small', " + WkbSquareBlob(5, 5, 1) + ");"
                            "CREATE TABLE gapped_xy (name TEXT, x REAL, y REAL);"
                            "INSERT INTO gapped_xy VALUES ('one', 1, 1);"
                            "INSERT INTO gapped_xy VALUES ('far', 9e999, 2);"
                            "INSERT INTO gapped_xy VALUES ('null', NULL, 3);"
                            "INSERT INTO gapped_xy VALUES ('four', 4, 1);");
        connection_ = ConnectionTo(path_);
    }

    // Gives null both when the query fails to open and when the layer is refused. It records no
    // failure itself, because some tests expect the refusal; callers that need a layer assert on
    // it. With closes set, the layer closes the recordset when it is closed.
    ComPtr<IGeoDS> Layer(const char16_t* sql, bool closes = false) {
        ComPtr<_Recordset> rs = OpenRecordset(sql, connection_);
        ComPtr<IGeoDS> source;
        if (rs) OpenAdoLayer(rs.get(), DRect(), closes, source.put());
        return source;
    }

    // The database file lies in this folder, so the folder has to last as long as the test.
    TempFolder folder_;
    std::string path_;
    std::u16string connection_;
};

// Goes through the ways a layer can get its geometry: X and Y fields, a ShapeData column, a WKB
// column, and none at all, where no layer is made.
TEST_F(AdoSourceTest, GeometryColumnsAreFoundByName) {
    ComPtr<IGeoDS> points = Layer(u"SELECT * FROM pts");
    ASSERT_TRUE(points);
    EXPECT_EQ(points->GetShapeKind(), ShapeKind::Point);
    ComPtr<IGeoDS> shapes = Layer(u"SELECT * FROM shapes");
    ASSERT_TRUE(shapes);
    EXPECT_EQ(shapes->GetShapeKind(), ShapeKind::Point);
    EXPECT_FALSE(Layer(u"SELECT * FROM plain"));

    // A GDAL geometry blob wins over X and Y fields, which stay attributes.
    ComPtr<IGeoDS> parcels = Layer(u"SELECT * FROM parcels");
    ASSERT_TRUE(parcels);
    EXPECT_EQ(parcels->GetShapeKind(), ShapeKind::Polygon);
    ComPtr<IRecset> parcel;
    ASSERT_EQ(parcels->GetAllRecords(parcel.put()), 1);
    ASSERT_EQ(parcel->MoveFirst(), 1);
    DRect bounds;
    ASSERT_EQ(parcel->GetBounds(&bounds), 1);
    // The box of the square at 0, 0 with size 2. Had the x and y fields been used, it would be the
    // single point 100, 100.
    EXPECT_EQ(bounds, DRect(0, 2, 2, 0));
    // The geometry column counts as a field too: x, y and GEOMETRY.
    EXPECT_EQ(parcels->GetFieldCount(), 3);
    // Without the geometry selected, the X and Y fields make points.
    ComPtr<IGeoDS> centres = Layer(u"SELECT x, y FROM parcels");
    ASSERT_TRUE(centres);
    EXPECT_EQ(centres->GetShapeKind(), ShapeKind::Point);
    // Here the text column is passed over and the x and y fields, 4 and 5, make the point.
    ComPtr<IGeoDS> noted = Layer(u"SELECT * FROM noted");
    ASSERT_TRUE(noted);
    EXPECT_EQ(noted->GetShapeKind(), ShapeKind::Point);

    // Rows without a (placeable) shape tell no kind: the first row with one
    // does.
    ComPtr<IGeoDS> later = Layer(u"SELECT * FROM gaps WHERE name <> 'square'");
    ASSERT_TRUE(later);
    // The rows left are 'null', 'far' and 'small'. The first has no geometry and the second an
    // infinite x, so the answer comes from the square in the third.
    EXPECT_EQ(later->GetShapeKind(), ShapeKind::Polygon);

    // An empty shape-column source answers 0 and asks again next time.
    ComPtr<_Recordset> rs = OpenRecordset(u"SELECT * FROM shapes WHERE name = 'none'", connection_);
    ComPtr<IGeoDS> empty;
    // The shape column is enough to open the layer, even though there is no row to tell what kind
    // of shapes it holds.
    ASSERT_TRUE(OpenAdoLayer(rs.get(), DRect(), false, empty.put()));
    EXPECT_EQ(empty->GetShapeKind(), 0);
    ComPtr<IRecset> all;
    ASSERT_EQ(empty->GetAllRecords(all.put()), 1);
    // Getting all records of an empty table succeeds; the emptiness shows when MoveFirst returns
    // 0.
    EXPECT_EQ(all->MoveFirst(), 0);
    // An extent handed in at opening comes back from GetExtent as it was given. With no rows in
    // the recordset, there is nothing it could have been computed from.
    DRect extent(0, 10, 10, 0);
    ComPtr<IGeoDS> withExtent;
    ASSERT_TRUE(OpenAdoLayer(rs.get(), extent, false, withExtent.put()));
    DRect read;
    withExtent->GetExtent(&read);
    EXPECT_EQ(read, extent);
}

// A row without geometry reads as the null shape (as a shapefile's null
// record does), and so does a row with an infinite coordinate; neither has
// a box, so rectangle searches and extents leave both out.
TEST_F(AdoSourceTest, RowsWithoutGeometryOrBox) {
    // Both arrays go by row position, and both tables are laid out alike: rows 0 and 3 can be
    // placed, rows 1 and 2 cannot. The ids expected at the end of the loop rest on that pattern,
    // so a further case must follow it or bring its own ids.
    const struct {
        const char16_t* sql;
        int shapeKind;
        int rowShapeKinds[4];  // -2: the row has no shape
        bool boxed[4];
    } cases[] = {
        {u"SELECT * FROM gaps", ShapeKind::Polygon,
         {ShapeKind::Polygon, ShapeKind::Null, ShapeKind::Null, ShapeKind::Polygon}, {true, false, false, true}},
        {u"SELECT * FROM gapped_xy", ShapeKind::Point,
         {ShapeKind::Point, ShapeKind::Null, ShapeKind::Null, ShapeKind::Point}, {true, false, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.sql));
        ComPtr<IGeoDS> source = Layer(c.sql);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->GetShapeKind(), c.shapeKind);
        ComPtr<IRecset> all;
        ASSERT_EQ(source->GetAllRecords(all.put()), 1);
        int row = 0;
        DRect extent;
        for (int more = all->MoveFirst(); more; more = all->MoveNext(), ++row) {
            ASSERT_LT(row, 4);
            ComPtr<IShape> shape;
            // The call succeeds for a row without geometry as well and gives a shape object of
            // type Null, so callers tell such rows by the type and not by the return value.
            ASSERT_EQ(all->GetShape(shape.put(), 1), 1) << row;
            EXPECT_EQ(shape->GetShapeType(), c.rowShapeKinds[row]) << row;
            DRect bounds;
            // GetBounds, by contrast, does not return 1 for these rows. The rectangle is added to
            // the extent just for rows that should have a box.
            EXPECT_EQ(all->GetBounds(&bounds) == 1, c.boxed[row]) << row;
            if (c.boxed[row]) extent.Union(bounds);
        }
        EXPECT_EQ(row, 4);
        EXPECT_TRUE(std::isfinite(extent.xmin) && std::isfinite(extent.xmax));
        ComPtr<IRecset> everywhere;
        // Large but finite limits, which take in all the coordinates in the tables except the
        // infinite ones.
        ASSERT_EQ(source->SearchRect(DRect(-1e300, 1e300, 1e300, -1e300), everywhere.put()), 1);
        std::vector<int32_t> ids;
        // No MoveFirst here: SearchRect hands back the cursor already on its first match, so that
        // row is read before the first MoveNext. This works because the search is known to find
        // something.
        for (int more = 1; more; more = everywhere->MoveNext()) {
            Variant id;
            ASSERT_EQ(everywhere->GetFeatureID(id.ptr()), 1);
            ids.push_back(id.ToInt32());
        }
        EXPECT_EQ(ids, (std::vector<int32_t>{0, 3}));
    }
}

TEST_F(AdoSourceTest, FieldDescriptionsOfSourceAndAttributes) {
    ComPtr<IGeoDS> source = Layer(u"SELECT * FROM pts");
    ASSERT_TRUE(source);
    ComPtr<IRecset> all;
    source->GetAllRecords(all.put());
    ComPtr<IShapeAttr> attributes;
    // GetAllRecords leaves the cursor on the first row, so attributes can be read without a
    // MoveFirst.
    ASSERT_EQ(all->GetAttributes(attributes.put()), 1);
    // The source and the attribute object describe some fields differently, hence two pairs of
    // numbers. For the boolean field the source gives 1 decimal and the attributes 0; for the date
    // field the widths are 1 and 16.
    struct Case {
        int field;
        int type, width, decimals, attributeWidth, attributeDecimals;
    };
    // The width of the text field is that of its longest value, three letters in 'one' and 'ABC';
    // the NULL adds nothing. NUMERIC(10,3) keeps its scale of 3 as the decimals but reports width
    // 16, not its precision of 10.
    const Case cases[] = {
        {0, FieldType::Integer, 11, 0, 11, 0},
        {1, FieldType::Double, 16, 6, 16, 6},   // REAL: scale 255
        {3, FieldType::Boolean, 1, 1, 1, 0},
        {4, FieldType::Char, 3, 0, 3, 0},       // longest value
        {5, FieldType::Double, 16, 3, 16, 3},   // NUMERIC(10,3)
        {7, FieldType::Date, 1, 1, 16, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(source->GetFieldType(c.field), c.type);
        EXPECT_EQ(source->GetFieldWidth(c.field), c.width);
        EXPECT_EQ(source->GetFieldDecimals(c.field), c.decimals);
        EXPECT_EQ(attributes->GetFieldWidth(c.field), c.attributeWidth);
        EXPECT_EQ(attributes->GetFieldDecimals(c.field), c.attributeDecimals);
    }
}

TEST_F(AdoSourceTest, AttributeReads) {
    ComPtr<IGeoDS> source = Layer(u"SELECT * FROM pts");
    ComPtr<IRecset> all;
    source->GetAllRecords(all.put());
    // Made while the cursor is on the first row. The rest of the test keeps using this one object
    // after the cursor has moved on.
    ComPtr<IShapeAttr> first;
    all->GetAttributes(first.put());
    CIStr text;
    EXPECT_EQ(first->GetString(3, &text), 1);
    // A boolean reads as the text T or F, whatever number the table stores.
    EXPECT_EQ(text.Text(), u"T");
    all->MoveNext();
    // The attribute object reads live: it now answers for the second row.
    EXPECT_EQ(first->GetString(3, &text), 1);
    EXPECT_EQ(text.Text(), u"F");
    // Both start at -1 so that the zeros checked below must have been written by the calls. A NULL
    // reads as a success with an empty string or 0, so a caller cannot tell it from a real empty
    // value or zero this way.
    int32_t number = -1;
    double real = -1;
    EXPECT_EQ(first->GetString(4, &text), 1);
    EXPECT_EQ(text.Text(), u"");
    EXPECT_EQ(first->GetInteger(5, &number), 1);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(first->GetDouble(6, &real), 1);
    EXPECT_EQ(real, 0.0);
    Variant id;
    // The values have followed the cursor to the second row, but the id has not: it is still 0,
    // the first row.
    EXPECT_EQ(first->GetFeatureID(id.ptr()), 1);
    EXPECT_EQ(id.vt(), VT_R8);  // the bookmark of the row it was made on
    EXPECT_EQ(id.get().dblVal, 0.0);
    // Editing an ADO layer is refused.
    EXPECT_EQ(all->SetFieldValue(0, &id.get()), 0);
    EXPECT_EQ(all->Delete(), 0);
}

TEST_F(AdoSourceTest, RectangleSearchCountsEveryRow) {
    ComPtr<IGeoDS> source = Layer(u"SELECT * FROM pts");
    ComPtr<IRecset> cursor;
    // Of the points (1,1), (5,5) and (9,9), just the middle one lies in this rectangle.
    ASSERT_EQ(source->SearchRect(DRect(4, 6, 6, 4), cursor.put()), 1);
    // The count of a rectangle search is that of the whole recordset, not of the matches. To learn
    // how many rows match, walk the cursor, as the two moves below do: one match, then the end.
    EXPECT_EQ(cursor->GetRecordCount(), 3);
    Variant id;
    ASSERT_EQ(cursor->GetFeatureID(id.ptr()), 1);
    EXPECT_EQ(id.ToInt32(), 1);
    EXPECT_EQ(cursor->MoveNext(), 0);
}

// Runs the same searches over a plain recordset and over one that calls itself dynamic. The ids
// are compared with each other and not with fixed lists, so the test holds the two ways of
// searching to the same answer.
TEST_F(AdoSourceTest, RectangleSearchesOfStaticAndDynamicRecordsetsAgree) {
    ComPtr<IGeoDS> fixed = Layer(u"SELECT * FROM pts");
    ComPtr<_Recordset> inner = OpenRecordset(u"SELECT * FROM pts", connection_);
    ComPtr<_Recordset> dynamic = ComPtr<_Recordset>::Adopt(NewObject<DynamicRecordset>(inner.get()));
    ComPtr<IGeoDS> live;
    ASSERT_TRUE(OpenAdoLayer(dynamic.get(), DRect(), false, live.put()));
    // The whole table; the middle point alone; a box whose top reaches y = 9 but whose right side
    // stops at 8.9, short of the third point; a box of no size exactly on that point; and one
    // clear of all three.
    const DRect rects[] = {DRect(0, 10, 10, 0), DRect(4, 6, 6, 4), DRect(0.5, 9, 8.9, 0.5), DRect(9, 9, 9, 9),
                           DRect(20, 30, 30, 20)};
    for (const DRect& rect : rects) {
        std::vector<int32_t> ids[2];
        for (int k = 0; k < 2; ++k) {
            ComPtr<IRecset> cursor;
            // Must return 1 for the last rectangle too, where nothing matches; the walk below is
            // then empty.
            ASSERT_EQ((k ? live : fixed)->SearchRect(rect, cursor.put()), 1);
            for (int more = cursor->MoveFirst(); more; more = cursor->MoveNext()) {
                Variant id;
                cursor->GetFeatureID(id.ptr());
                ids[k].push_back(id.ToInt32());
            }
            // Moving again past the end keeps giving 0 and does not start over.
            EXPECT_EQ(cursor->MoveNext(), 0);
        }
        EXPECT_EQ(ids[0], ids[1]);
    }
    // A walk over every row is unfiltered either way.
    ComPtr<IRecset> all;
    ASSERT_EQ(live->GetAllRecords(all.put()), 1);
    EXPECT_EQ(all->GetRecordCount(), 3);
}

TEST_F(AdoSourceTest, RegionSearchCursorMovesByBookmark) {
    ComPtr<IGeoDS> source = Layer(u"SELECT * FROM pts");
    ComPtr<CRectangleSearchRegion> region(new CRectangleSearchRegion);
    // Takes in (1,1) and (5,5) and leaves out (9,9).
    region->Init(DRect(0, 6, 6, 0));
    ComPtr<IRecset> found;
    ASSERT_EQ(source->SearchRegion(SearchArgs(region.get(), SearchArgs::kIntersect), found.put()), 1);
    // Unlike a rectangle search, a region search counts the rows it kept, and its extent covers
    // those rows alone: from 1, 1 to 5, 5.
    EXPECT_EQ(found->GetRecordCount(), 2);
    DRect extent;
    found->GetExtent(&extent);
    EXPECT_EQ(extent, DRect(1, 5, 5, 1));
    // A kept row, given as another type, is found; a row the search did
    // not keep is a miss that leaves the position alone.
    const Variant second(int32_t{1});
    // Bookmarks here are doubles, yet the integer 1 finds the row with bookmark 1.0; the id read
    // back is the double.
    EXPECT_EQ(found->MoveToFeature(&second.get()), 1);
    Variant id;
    found->GetFeatureID(id.ptr());
    EXPECT_EQ(id.get().dblVal, 1.0);
    // Bookmark 2.0 is a real row of the table, the point (9,9), but lies outside the region.
    const Variant third(2.0);
    EXPECT_EQ(found->MoveToFeature(&third.get()), 0);
    found->GetFeatureID(id.ptr());
    EXPECT_EQ(id.get().dblVal, 1.0);
    DRect bounds;
    // The cursor still reads the second row's shape after the miss, so its bounds are the single
    // point 5, 5.
    ASSERT_EQ(found->GetBounds(&bounds), 1);
    EXPECT_EQ(bounds, DRect(5, 5, 5, 5));
    // Sorted by distance from (9, 9): row 2 first.
    ASSERT_EQ(found->SortByDistance(9, 9), 1);
    found->GetFeatureID(id.ptr());
    EXPECT_EQ(id.get().dblVal, 1.0);

    region->Init(DRect(20, 30, 30, 20));
    ComPtr<IRecset> none;
    // With no match the region search returns 0 and leaves the result null, so there is no empty
    // cursor to walk.
    EXPECT_EQ(source->SearchRegion(SearchArgs(region.get(), SearchArgs::kIntersect), none.put()), 0);
    EXPECT_FALSE(none);
}

// Looks up rows of one table by the values of another. The key is in the first column of both, and
// the second column of the found row shows which one was reached.
TEST_F(AdoSourceTest, RelatedRowsAreFoundByKey) {
    ComPtr<_Recordset> tableRs = OpenRecordset(u"SELECT * FROM plain", connection_);
    ComPtr<CADODS> table;
    // This way of opening accepts a table without geometry, which Layer refuses, as the dated
    // table shows just below.
    ASSERT_TRUE(OpenAdoLayerFromObject(tableRs.get(), table.put()));
    ComPtr<IGeoDS> dated = Layer(u"SELECT * FROM dated");  // no geometry: refused as a layer
    EXPECT_FALSE(dated);
    // The first key has trailing blanks and must still match 'ABC'. The second holds an accented
    // letter and an apostrophe, written doubled in SQL, which must not upset the lookup. The third
    // matches nothing.
    ComPtr<_Recordset> keysRs = OpenRecordset(
        u"SELECT 'ABC  ' AS k UNION ALL SELECT 'Côte d''Ivoire' UNION ALL SELECT 'nothing'", connection_);
    ComPtr<CADODS> keys;
    ASSERT_TRUE(OpenAdoLayerFromObject(keysRs.get(), keys.put()));
    ComPtr<IRecset> walk;
    ASSERT_EQ(keys->GetAllRecords(walk.put()), 1);
    // The second column expected for each key in turn; a null pointer stands for a key that must
    // not be found.
    const char16_t* expected[] = {u"x", u"y", nullptr};
    int row = 0;
    for (int more = walk->MoveFirst(); more; more = walk->MoveNext(), ++row) {
        SCOPED_TRACE(row);
        ComPtr<IShapeAttr> key, found;
        ASSERT_EQ(walk->GetAttributes(key.put()), 1);
        const int ok = table->FindRelatedRow(key.get(), 0, 0, 0, found.put());
        ASSERT_EQ(ok == 1, expected[row] != nullptr);
        // A failed lookup gives no row to read, so the loop goes on to the next key.
        if (!ok) continue;
        CIStr other;
        found->GetString(1, &other);
        EXPECT_EQ(other.Text(), expected[row]);
    }
    EXPECT_EQ(row, 3);

    // A date key is looked up as month/day/year.
    ComPtr<_Recordset> datesRs = OpenRecordset(u"SELECT * FROM dated ORDER BY seen DESC", connection_);
    ComPtr<CADODS> dates;
    ASSERT_TRUE(OpenAdoLayerFromObject(datesRs.get(), dates.put()));
    ComPtr<IRecset> dateWalk;
    dates->GetAllRecords(dateWalk.put());
    ComPtr<IShapeAttr> dateKey, byDate;
    ASSERT_EQ(dateWalk->GetAttributes(dateKey.put()), 1);
    ASSERT_EQ(table->FindRelatedRow(dateKey.get(), 0, 0, 0, byDate.put()), 1);
    CIStr other;
    byDate->GetString(1, &other);
    EXPECT_EQ(other.Text(), u"z");
    EXPECT_EQ(table->HasOwnIndex(), 0);
}

// Two relate tables are opened on one host recordset. If they shared its cursor, a lookup in one
// would change what the other's found row reads.
TEST_F(AdoSourceTest, EachRelateTableHasItsOwnCursor) {
    ComPtr<_Recordset> shared = OpenRecordset(u"SELECT * FROM plain", connection_);
    ComPtr<CADODS> first, second;
    ASSERT_TRUE(OpenAdoLayerFromObject(shared.get(), first.put()));
    ASSERT_TRUE(OpenAdoLayerFromObject(shared.get(), second.put()));
    ComPtr<_Recordset> keysRs = OpenRecordset(u"SELECT 'ABC' AS k UNION ALL SELECT '7/4/2005'", connection_);
    ComPtr<CADODS> keys;
    ASSERT_TRUE(OpenAdoLayerFromObject(keysRs.get(), keys.put()));
    ComPtr<IRecset> walk;
    keys->GetAllRecords(walk.put());
    ComPtr<IShapeAttr> abc, date, inFirst, inSecond;
    // Made on the first key row, 'ABC', and used for both lookups.
    walk->GetAttributes(abc.put());
    ASSERT_EQ(first->FindRelatedRow(abc.get(), 0, 0, 0, inFirst.put()), 1);
    // Attribute objects read the cursor's current row, so after this move abc supplies the second
    // key, '7/4/2005'.
    walk->MoveNext();
    ASSERT_EQ(second->FindRelatedRow(abc.get(), 0, 0, 0, inSecond.put()), 1);
    // The second lookup did not move the first relate's row.
    CIStr text;
    // Read after the second lookup on purpose: a shared cursor would now stand on the third row
    // and give z here.
    inFirst->GetString(1, &text);
    EXPECT_EQ(text.Text(), u"x");
    inSecond->GetString(1, &text);
    EXPECT_EQ(text.Text(), u"z");
    // Nor the host's.
    Variant mark;
    // Bookmark 0 is the first row, where the host's recordset stood before the lookups.
    ASSERT_EQ(shared->get_Bookmark(mark.Out()), S_OK);
    EXPECT_EQ(mark.get().dblVal, 0.0);
}

// Opens one layer that leaves its recordset to the host and one that owns it; the flag given to
// OpenAdoLayer makes the difference.
TEST_F(AdoSourceTest, CloseClosesOnlyWhatTheLayerOpened) {
    ComPtr<_Recordset> hosts = OpenRecordset(u"SELECT * FROM pts", connection_);
    ComPtr<IGeoDS> source;
    ASSERT_TRUE(OpenAdoLayer(hosts.get(), DRect(), false, source.put()));
    // Taken before the close, to show what becomes of cursors already handed out.
    ComPtr<IRecset> before;
    ASSERT_EQ(source->GetAllRecords(before.put()), 1);
    source->Close();
    int32_t state = 0;
    hosts->get_State(&state);
    EXPECT_EQ(state, adStateOpen);
    ComPtr<IRecset> after;
    // The host's recordset is still open, but the closed source gives out no new cursors.
    EXPECT_EQ(source->GetAllRecords(after.put()), 0);
    // A cursor of the closed source reads nothing more, though it walks a
    // clone of its own.
    ComPtr<IShape> shape;
    EXPECT_EQ(before->GetShape(shape.put(), 1), 0);
    EXPECT_EQ(before->MoveNext(), 0);

    ComPtr<_Recordset> own = OpenRecordset(u"SELECT * FROM pts", connection_);
    ComPtr<IGeoDS> owning;
    ASSERT_TRUE(OpenAdoLayer(own.get(), DRect(), true, owning.put()));
    owning->Close();
    // The test keeps its own reference to the recordset, so the object outlives the layer's Close
    // and can still be asked for its state.
    own->get_State(&state);
    EXPECT_EQ(state, adStateClosed);
}

// The name is the word after " FROM ", up to the next blank and in upper case, so the WHERE part
// is dropped. Text without FROM is taken as the name itself, and an apostrophe stays part of the
// name.
TEST(DataSourceObjectTest, GeodatabaseTableNames) {
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"select * from Parcels where X > 0", u"PARCELS"},
        {u"Parcels", u"PARCELS"},
        {u"SELECT a FROM  roads", u""},  // two blanks: the word after " FROM " is empty
        {u"select * from o'hare", u"O'HARE"},
    };
    for (const auto& [text, name] : cases) EXPECT_EQ(GeodatabaseTableName(text), name) << ToUtf8(text);
}

}  // namespace
}  // namespace korvel
