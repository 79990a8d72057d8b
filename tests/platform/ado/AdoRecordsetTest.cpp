// The ADO-style objects over SQLite: opening, types, navigation, bookmarks,
// Find with and without the Optimize index, connections, late binding.
#include <korvel/ado.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ado/AdoErrors.h"
#include "support/AdoSupport.h"
#include "support/TempFolder.h"

namespace korvel {
namespace {

using testsupport::AtEnd;
using testsupport::ConnectionTo;
using testsupport::FieldOf;
using testsupport::LastErrorDescription;
using testsupport::MakeDatabase;
using testsupport::OpenRecordset;
using testsupport::TempFolder;
using testsupport::TextArg;
using testsupport::ValueOf;

// GoogleTest builds a new fixture for each test, so each gets its own folder and database and may
// change them without disturbing the others. Recordsets local to a test are released before the
// fixture's folder goes.
class AdoTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = (folder_.Path() / "test.sqlite").string();
        // The rows are picked for the edge cases below: two names that differ in case only, a
        // quote and a non-ASCII letter, NULL in several columns, one integer beyond 32 bits, one
        // date with a time of day, an empty blob and a column with no declared type.
        MakeDatabase(path_, R"sql(
            CREATE TABLE countries (id INTEGER, name VARCHAR(40), pop REAL, area NUMERIC(12,3),
                                    member BOOLEAN, joined DATE, code TEXT, big INTEGER, shape BLOB, loose);
            INSERT INTO countries VALUES (1, 'Canada', 38.2, 9984670.5, 1, '2005-07-04', 'CA', 5, x'0102', 7);
            INSERT INTO countries VALUES (2, 'Côte d''Ivoire', 26.4, 322463.25, 0, '1960-08-07', 'CI', 3000000000, x'03', 'x');
            INSERT INTO countries VALUES (3, 'Cameroon', NULL, 475442.0, 1, NULL, 'CM', 7, NULL, NULL);
            INSERT INTO countries VALUES (4, 'canada', 1.5, 1.0, 0, '2005-07-04 12:30:00', 'ca', 9, x'', 2.5);
            CREATE TABLE "odd""name" (v INTEGER);
            INSERT INTO "odd""name" VALUES (42);
            CREATE TABLE empty (v INTEGER);
        )sql");
        connection_ = ConnectionTo(path_);
    }

    // A failure is recorded here with the provider's description, but the pointer may still come
    // back empty, so tests assert on it before using it.
    ComPtr<_Recordset> Open(const std::u16string& sql, int32_t options = adCmdText) {
        HRESULT hr = S_OK;
        ComPtr<_Recordset> rs = OpenRecordset(sql, connection_, options, &hr);
        EXPECT_EQ(hr, S_OK) << ToUtf8(LastErrorDescription());
        return rs;
    }

    // The ids of the rows Find stops on, walking forward from the first row.
    std::vector<int32_t> FindAll(_Recordset* rs, const std::u16string& criteria) {
        // The id -1 occurs in no row and marks a Find that failed, which keeps a refused criterion
        // apart from one that matches nothing and gives an empty list.
        std::vector<int32_t> ids;
        if (FAILED(rs->MoveFirst())) return ids;
        const BStr text{std::u16string_view(criteria)};
        VARIANT start;
        // An empty start variant makes Find begin at the current row.
        VariantInit(&start);
        // The first search skips no row, so the first row itself can match. After a hit the search
        // must skip one, or it would stop on the same row for ever. For "id >= 2" it stops on 2, 3
        // and 4, and then reaches the end.
        for (int32_t skip = 0;; skip = 1) {
            if (FAILED(rs->Find(text.get(), skip, adSearchForward, start))) {
                ids.push_back(-1);
                break;
            }
            if (AtEnd(rs)) break;
            ids.push_back(ValueOf(rs, u"id").get().lVal);
        }
        return ids;
    }

    TempFolder folder_;
    std::string path_;
    std::u16string connection_;
};

TEST_F(AdoTest, ColumnTypesFollowTheDeclaredTypes) {
    // The order matters: the expected value types below are those of the row with id 1.
    ComPtr<_Recordset> rs = Open(u"SELECT *, id * 2 AS twice FROM countries ORDER BY id");
    ASSERT_TRUE(rs);
    // The type, size and scale describe the column; firstRow is the variant type of its value in
    // the first row. The two can differ: area is adNumeric, but its value arrives as a double.
    struct Case {
        const char16_t* name;
        DataTypeEnum type;
        int32_t definedSize;
        uint8_t scale;
        VARTYPE firstRow;
    };
    // Sizes come from the declaration where it gives one: name reports 40 although its longest
    // value has 13 characters. Without one the longest value counts, 2 for code and 2 bytes for
    // shape. In big, 3000000000 exceeds 2147483647, so the whole column becomes adBigInt and even
    // the 5 in the first row is a VT_DECIMAL, while id with the same declared type stays
    // adInteger. Scale is 255 except for area, which declares 3.
    const Case cases[] = {
        {u"id", adInteger, 4, 255, VT_I4},
        {u"name", adVarWChar, 40, 255, VT_BSTR},          // VARCHAR(40)
        {u"pop", adDouble, 8, 255, VT_R8},
        {u"area", adNumeric, 19, 3, VT_R8},               // NUMERIC(12,3)
        {u"member", adBoolean, 2, 255, VT_BOOL},
        {u"joined", adDBTimeStamp, 16, 255, VT_DATE},
        {u"code", adVarWChar, 2, 255, VT_BSTR},           // TEXT: longest value
        {u"big", adBigInt, 8, 255, VT_DECIMAL},           // one value beyond 32 bits
        {u"shape", adLongVarBinary, 2, 255, VT_ARRAY | VT_UI1},
        {u"loose", adInteger, 4, 255, VT_I4},             // undeclared: first value's class
        {u"twice", adInteger, 4, 255, VT_I4},             // expression
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.name));
        ComPtr<Field> field = FieldOf(rs.get(), c.name);
        ASSERT_TRUE(field);
        DataTypeEnum type{};
        int32_t size = 0;
        uint8_t scale = 0;
        EXPECT_EQ(field->get_Type(&type), S_OK);
        EXPECT_EQ(field->get_DefinedSize(&size), S_OK);
        EXPECT_EQ(field->get_NumericScale(&scale), S_OK);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(size, c.definedSize);
        EXPECT_EQ(scale, c.scale);
        EXPECT_EQ(ValueOf(rs.get(), c.name).vt(), c.firstRow);
    }
    // Automation dates count days from 30 December 1899; a date without a time is a whole number.
    EXPECT_EQ(ValueOf(rs.get(), u"joined").get().date, 38537.0);  // 4 July 2005
    EXPECT_EQ(ValueOf(rs.get(), u"member").get().boolVal, VARIANT_TRUE);
    rs->MoveNext();
    // The value lies beyond a signed 32-bit integer, so it is compared as text, not through lVal.
    EXPECT_EQ(ValueOf(rs.get(), u"big").ToText(), u"3000000000");
    EXPECT_EQ(ValueOf(rs.get(), u"name").ToText(), u"Côte d'Ivoire");
    rs->MoveNext();
    // NULL keeps its own variant type, whatever the type of the column.
    EXPECT_EQ(ValueOf(rs.get(), u"pop").vt(), VT_NULL);
    EXPECT_EQ(ValueOf(rs.get(), u"shape").vt(), VT_NULL);
}

TEST_F(AdoTest, StaticCursorCountsAndWalks) {
    ComPtr<_Recordset> rs = Open(u"SELECT id FROM countries ORDER BY id");
    ASSERT_TRUE(rs);
    int32_t count = 0;
    EXPECT_EQ(rs->get_RecordCount(&count), S_OK);
    EXPECT_EQ(count, 4);
    std::vector<int32_t> ids;
    EXPECT_EQ(rs->MoveFirst(), S_OK);
    // The MoveNext from the last row moves to the end without being an error; only the one after
    // it, tested below, is refused.
    for (; !AtEnd(rs.get()); rs->MoveNext()) ids.push_back(ValueOf(rs.get(), u"id").get().lVal);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(rs->MoveNext(), kAdoErrNoCurrentRecord);
    // With no current row, the variant that ValueOf returns carries the error code instead of a
    // value.
    EXPECT_EQ(ValueOf(rs.get(), u"id").get().scode, kAdoErrNoCurrentRecord);
    VARIANT bookmark;
    VariantInit(&bookmark);
    EXPECT_EQ(rs->get_Bookmark(&bookmark), kAdoErrNoCurrentRecord);

    ComPtr<_Recordset> none = Open(u"empty", adCmdTableDirect);
    ASSERT_TRUE(none);
    VARIANT_BOOL bof = 0;
    none->get_BOF(&bof);
    // With no rows, the recordset is at its beginning and its end at once, and even MoveFirst has
    // no row to go to.
    EXPECT_TRUE(bof && AtEnd(none.get()));
    EXPECT_EQ(none->MoveFirst(), kAdoErrNoCurrentRecord);
}

TEST_F(AdoTest, BookmarksAreRowNumbers) {
    ComPtr<_Recordset> rs = Open(u"SELECT id FROM countries ORDER BY id");
    ASSERT_TRUE(rs);
    rs->MoveNext();
    rs->MoveNext();
    Variant mark;
    ASSERT_EQ(rs->get_Bookmark(mark.Out()), S_OK);
    EXPECT_EQ(mark.vt(), VT_R8);
    // Rows count from 0, as a double: two steps from the first row give 2.0, the row with id 3.
    EXPECT_EQ(mark.get().dblVal, 2.0);
    rs->MoveFirst();
    EXPECT_EQ(rs->put_Bookmark(mark.get()), S_OK);
    EXPECT_EQ(ValueOf(rs.get(), u"id").get().lVal, 3);
    // Another type converts; a bookmark outside the rows is refused.
    EXPECT_EQ(rs->put_Bookmark(Variant(int32_t{1}).get()), S_OK);
    EXPECT_EQ(ValueOf(rs.get(), u"id").get().lVal, 2);
    // Four rows have the bookmarks 0 to 3, so 4.0 is one too far, and 1.5 is refused rather than
    // rounded. The position stays at bookmark 1, id 2, after both.
    EXPECT_EQ(rs->put_Bookmark(Variant(4.0).get()), kAdoErrInvalidArgument);
    EXPECT_EQ(rs->put_Bookmark(Variant(1.5).get()), kAdoErrInvalidArgument);
    EXPECT_EQ(ValueOf(rs.get(), u"id").get().lVal, 2);
    // A clone walks the same rows on its own.
    ComPtr<_Recordset> clone;
    ASSERT_EQ(rs->Clone(adLockReadOnly, clone.put()), S_OK);
    // The clone starts on the first row, not on the row where the original stands.
    EXPECT_EQ(ValueOf(clone.get(), u"id").get().lVal, 1);
    clone->MoveNext();
    EXPECT_EQ(ValueOf(rs.get(), u"id").get().lVal, 2);
    rs->Close();
    // Closing the original does not take the rows away from the clone, which keeps its own
    // position too.
    EXPECT_EQ(ValueOf(clone.get(), u"id").get().lVal, 2);
    rs = Open(u"SELECT id FROM countries ORDER BY id");
    VARIANT_BOOL yes = 0;
    rs->Supports(adBookmark, &yes);
    EXPECT_EQ(yes, VARIANT_TRUE);
    rs->Supports(adIndex, &yes);
    EXPECT_EQ(yes, VARIANT_FALSE);
}

TEST_F(AdoTest, OpenForms) {
    // The table's name holds a quotation mark and is passed just as it is; with adCmdTableDirect
    // the quoting that SQL needs is not the caller's task.
    ComPtr<_Recordset> table = Open(u"odd\"name", adCmdTableDirect);
    ASSERT_TRUE(table);
    EXPECT_EQ(ValueOf(table.get(), u"v").get().lVal, 42);

    struct Case {
        const char16_t* source;
        std::u16string connection;
        int32_t options;
        HRESULT hr;
        const char* why;
    };
    // The cases separate the error codes: what the provider can't find or open, what is no query,
    // and what is malformed before it gets that far. In the case with a comment, the line break
    // ends the comment, so the DELETE after it is a second statement.
    const Case cases[] = {
        {u"countries", connection_, adCmdStoredProc, kAdoErrFeatureNotAvailable, "stored procedures"},
        {u"SELECT * FROM nowhere", connection_, adCmdText, kAdoErrProvider, "unknown table"},
        {u"DELETE FROM countries", connection_, adCmdText, kAdoErrIllegalOperation, "only queries"},
        {u"SELECT 1; SELECT 2", connection_, adCmdText, kAdoErrInvalidArgument, "two statements"},
        {u"SELECT 1; -- one\nDELETE FROM countries", connection_, adCmdText, kAdoErrInvalidArgument,
         "a statement after a comment"},
        {u"SELECT 1", u"Provider=SQLite", adCmdText, kAdoErrInvalidArgument, "no Data Source"},
        {u"SELECT 1", ConnectionTo((folder_.Path() / "missing.sqlite").string()), adCmdText, kAdoErrProvider,
         "missing file"},
        {u"", connection_, adCmdText, kAdoErrInvalidArgument, "no command"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The code starts at S_OK, so an open that fails without reporting why does not pass.
        HRESULT hr = S_OK;
        EXPECT_FALSE(OpenRecordset(c.source, c.connection, c.options, &hr));
        EXPECT_EQ(hr, c.hr);
        EXPECT_FALSE(LastErrorDescription().empty());
    }
    // SQLite opens a file without looking at its content and notices that it is no database only
    // when it first reads it. Such a file must end in the same provider error as a missing one.
    folder_.Write("not-a-database.sqlite", std::string(4096, 'x'));
    HRESULT hr = S_OK;
    EXPECT_FALSE(OpenRecordset(u"SELECT 1", ConnectionTo((folder_.Path() / "not-a-database.sqlite").string()),
                               adCmdText, &hr));
    EXPECT_EQ(hr, kAdoErrProvider);
    // Semicolons, blanks and comments after the one statement are none.
    for (const char16_t* text : {u"SELECT * FROM countries; -- all rows", u"SELECT * FROM countries;\n/* done */ ;",
                                 u"SELECT * FROM countries -- no semicolon", u"SELECT * FROM countries; /* open"}) {
        SCOPED_TRACE(ToUtf8(text));
        // The last text leaves its block comment open; SQLite lets such a comment run to the end
        // of the text, so it is still a single statement.
        ComPtr<_Recordset> all = Open(text);
        ASSERT_TRUE(all);
        int32_t count = 0;
        all->get_RecordCount(&count);
        EXPECT_EQ(count, 4);
    }
    // Nothing was deleted, and the file the opener refused was not created.
    ComPtr<_Recordset> rs = Open(u"SELECT count(*) AS n FROM countries");
    EXPECT_EQ(ValueOf(rs.get(), u"n").get().lVal, 4);
    // By default SQLite creates a database that does not exist, so a refused open could otherwise
    // leave an empty file behind.
    EXPECT_FALSE(folder_.Has("missing.sqlite"));
}

TEST_F(AdoTest, FindCriteriaWithAndWithoutTheOptimizeIndex) {
    struct Case {
        const char16_t* criteria;
        std::vector<int32_t> ids;
    };
    // The same lists must come out with and without the index. 'CANADA' finds both spellings, and
    // so <> leaves out both. "pop < 30" finds 26.4 and 1.5 but not the NULL of row 3. Dates are
    // written month first and compare with their time: row 4 is also 4 July 2005, but at 12:30, so
    // only row 1 matches. Both * and % serve as wildcards.
    const Case cases[] = {
        {u"name = 'Côte d''Ivoire'", {2}},
        {u"name = 'CANADA'", {1, 4}},           // text without regard to case
        {u"[name] <> 'Canada'", {2, 3}},
        {u"id = 3", {3}},
        {u"id = '3'", {3}},
        {u"id >= 2", {2, 3, 4}},
        {u"pop < 30", {2, 4}},                  // NULL meets nothing
        {u"name LIKE 'Ca*'", {1, 3, 4}},
        {u"name like '%roo%'", {3}},
        {u"joined = #7/4/2005#", {1}},
        {u"joined = '7/4/2005'", {1}},
        {u"big = 3000000000", {2}},
        {u"member = True", {-1}},               // a bare word is no literal: Find fails
        {u"id = 99", {}},
    };
    for (bool optimized : {false, true}) {
        ComPtr<_Recordset> rs = Open(u"SELECT * FROM countries ORDER BY id");
        ASSERT_TRUE(rs);
        if (optimized) {
            // The indexed columns cover text, integers, dates and the column with a value beyond
            // 32 bits. The criteria on pop and member run without an index in both passes.
            for (const char16_t* name : {u"name", u"id", u"joined", u"big"}) {
                ComPtr<Field> field = FieldOf(rs.get(), name);
                ComPtr<Properties> properties;
                ASSERT_EQ(field->get_Properties(properties.put()), S_OK);
                ComPtr<Property> optimize;
                const BStr key(u"optimize");
                ASSERT_EQ(properties->get_Item(TextArg(key), optimize.put()), S_OK);
                ASSERT_EQ(optimize->put_Value(Variant(true).get()), S_OK);
            }
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(ToUtf8(c.criteria) + (optimized ? " (optimized)" : ""));
            // FindAll returns to the first row each time, so a case does not depend on where the
            // one before it stopped.
            EXPECT_EQ(FindAll(rs.get(), c.criteria), c.ids);
        }
    }
}

TEST_F(AdoTest, FindStartsFromTheCurrentRowOrTheStartBookmark) {
    ComPtr<_Recordset> rs = Open(u"SELECT * FROM countries ORDER BY id");
    ASSERT_TRUE(rs);
    const BStr criteria(u"code LIKE 'C*'");
    rs->MoveNext();
    rs->MoveNext();
    VARIANT none;
    VariantInit(&none);
    // Rows 1 and 2 match as well, so staying on id 3 shows that the search begins at the current
    // row and, with a skip of 0, includes it.
    ASSERT_EQ(rs->Find(criteria.get(), 0, adSearchForward, none), S_OK);
    EXPECT_EQ(ValueOf(rs.get(), u"id").get().lVal, 3);
    // The bookmark overrides the current row: the search begins at row number 1, which is id 2 and
    // matches at once. From the current row it would have stopped on id 3.
    ASSERT_EQ(rs->Find(criteria.get(), 0, adSearchBackward, Variant(1.0).get()), S_OK);
    EXPECT_EQ(ValueOf(rs.get(), u"id").get().lVal, 2);
    // An unknown column has its own error code; an unknown operator and an unclosed string are
    // both invalid arguments.
    EXPECT_EQ(rs->Find(BStr(u"nosuch = 1").get(), 0, adSearchForward, none), kAdoErrItemNotFound);
    EXPECT_EQ(rs->Find(BStr(u"id == 1").get(), 0, adSearchForward, none), kAdoErrInvalidArgument);
    EXPECT_EQ(rs->Find(BStr(u"name = 'open").get(), 0, adSearchForward, none), kAdoErrInvalidArgument);
}

TEST_F(AdoTest, OptimizeIsAClientCursorProperty) {
    // The recordset is opened by hand here with no cursor location set, and its fields then lack
    // the Optimize property that the Find test sets on recordsets from OpenRecordset.
    ComPtr<_Recordset> rs = testsupport::NewRecordset();
    const BStr sql(u"SELECT * FROM countries");
    const BStr connection{std::u16string_view(connection_)};
    ASSERT_EQ(rs->Open(TextArg(sql), TextArg(connection), adOpenStatic, adLockReadOnly, adCmdText), S_OK);
    ComPtr<Properties> properties;
    ASSERT_EQ(FieldOf(rs.get(), u"id")->get_Properties(properties.put()), S_OK);
    ComPtr<Property> optimize;
    const BStr key(u"Optimize");
    EXPECT_EQ(properties->get_Item(TextArg(key), optimize.put()), kAdoErrItemNotFound);
}

// A field names the database, table and column its values come from, as
// SQLite traces them through aliases, sub-queries, views and WITH clauses;
// an expression names none. The names are read-only.
TEST_F(AdoTest, FieldsNameTheirBaseTableAndColumn) {
    // The script runs on the database that SetUp made, so the view is added beside the existing
    // tables.
    MakeDatabase(path_, "CREATE VIEW coded AS SELECT id AS key, code FROM countries;");
    const struct {
        const char16_t* sql;
        const char16_t* field;
        const char16_t* column;  // null: an expression
    } cases[] = {
        {u"SELECT name AS n FROM countries", u"n", u"name"},
        {u"SELECT * FROM (SELECT code AS c FROM countries WHERE id > 1)", u"c", u"code"},
        {u"WITH w AS (SELECT pop FROM countries) SELECT pop AS p FROM w", u"p", u"pop"},
        {u"SELECT * FROM coded", u"key", u"id"},
        {u"SELECT c.name, o.v FROM countries c JOIN \"odd\"\"name\" o", u"name", u"name"},
        {u"SELECT pop * 2 AS twice FROM countries", u"twice", nullptr},
    };
    // Returns the result of the lookup, so a case can expect a property to be missing; value is
    // filled only when the property is found.
    auto property = [](Field* field, const char16_t* name, Variant* value) {
        ComPtr<Properties> properties;
        EXPECT_EQ(field->get_Properties(properties.put()), S_OK);
        const BStr key(name);
        ComPtr<Property> found;
        const HRESULT hr = properties->get_Item(TextArg(key), found.put());
        if (SUCCEEDED(hr)) {
            EXPECT_EQ(found->get_Value(value->Out()), S_OK);
        }
        return hr;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.sql));
        ComPtr<_Recordset> rs = Open(c.sql);
        ASSERT_TRUE(rs);
        ComPtr<Field> field = FieldOf(rs.get(), c.field);
        ASSERT_TRUE(field);
        Variant schema, table, column;
        if (!c.column) {
            // For an expression the property does not exist at all, rather than being there with
            // an empty value.
            EXPECT_EQ(property(field.get(), u"BASETABLENAME", &table), kAdoErrItemNotFound);
            continue;
        }
        ASSERT_EQ(property(field.get(), u"BASESCHEMANAME", &schema), S_OK);
        // The lower-case spelling is deliberate: properties are found by name without regard to
        // case.
        ASSERT_EQ(property(field.get(), u"basetablename", &table), S_OK);
        ASSERT_EQ(property(field.get(), u"BASECOLUMNNAME", &column), S_OK);
        EXPECT_EQ(schema.ToText(), u"main");
        // Even the column read through the view names the table beneath it, countries, and not
        // coded. The schema main is SQLite's own name for the database opened first.
        EXPECT_EQ(table.ToText(), u"countries");
        EXPECT_EQ(column.ToText(), c.column);
    }
    ComPtr<_Recordset> rs = Open(u"SELECT name FROM countries");
    ComPtr<Properties> properties;
    ASSERT_EQ(FieldOf(rs.get(), u"name")->get_Properties(properties.put()), S_OK);
    int32_t count = 0;
    properties->get_Count(&count);
    EXPECT_EQ(count, 4);  // Optimize and the three names
    const BStr key(u"BASETABLENAME");
    ComPtr<Property> table;
    ASSERT_EQ(properties->get_Item(TextArg(key), table.put()), S_OK);
    EXPECT_TRUE(FAILED(table->put_Value(TextArg(key))));
}

TEST_F(AdoTest, ClosingLeavesAHostConnectionOpen) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"ADODB.Connection.6.0", &clsid), S_OK);
    ComPtr<_Connection> connection;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID__Connection,
                               reinterpret_cast<void**>(connection.put())),
              S_OK);
    const BStr text{std::u16string_view(connection_)};
    ASSERT_EQ(connection->Open(text.get(), nullptr, nullptr, -1), S_OK);

    ComPtr<_Recordset> rs = testsupport::NewRecordset();
    VARIANT active;
    VariantInit(&active);
    active.vt = VT_DISPATCH;
    // The variant borrows the pointer without adding a reference, so it must not be cleared.
    active.pdispVal = connection.get();
    const BStr sql(u"SELECT id FROM countries");
    ASSERT_EQ(rs->Open(TextArg(sql), active, adOpenStatic, adLockReadOnly, adCmdText), S_OK);
    // The field is fetched before the close and held past it, so that the test below can read
    // through a recordset that is already closed.
    ComPtr<Field> field = FieldOf(rs.get(), u"id");
    ASSERT_EQ(rs->Close(), S_OK);
    int32_t state = 0;
    connection->get_State(&state);
    EXPECT_EQ(state, adStateOpen);
    // A Field of the closed recordset no longer reads.
    Variant value;
    EXPECT_EQ(field->get_Value(value.Out()), kAdoErrObjectClosed);
    // Closing twice is an error, not a call without effect.
    EXPECT_EQ(rs->Close(), kAdoErrObjectClosed);

    // A recordset's own connection closes with it.
    ComPtr<_Recordset> own = Open(u"SELECT id FROM countries");
    Variant ownConnection;
    // This recordset was opened from a connection string, yet the property returns a connection
    // object: the one that the recordset made for itself.
    ASSERT_EQ(own->get_ActiveConnection(ownConnection.Out()), S_OK);
    ASSERT_EQ(ownConnection.vt(), VT_DISPATCH);
    ComPtr<_Connection> implicit;
    // The extra reference keeps the connection object alive after the recordset closes, so its
    // state can still be asked for.
    ownConnection.get().pdispVal->QueryInterface(IID__Connection, reinterpret_cast<void**>(implicit.put()));
    ASSERT_TRUE(implicit);
    own->Close();
    implicit->get_State(&state);
    EXPECT_EQ(state, adStateClosed);
}

TEST_F(AdoTest, FactoryRefusesOtherClasses) {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"ADODB.Command", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromProgID(u"adodb.recordset", &clsid), S_OK);
    // The pointer starts out non-null, so the last check shows that a refused creation clears it.
    void* object = reinterpret_cast<void*>(1);
    // The id of an interface stands in the place of a class id, and the factory knows no such
    // class.
    EXPECT_EQ(CoCreateInstance(IID__Recordset, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
}

// A script host drives the objects by name through IDispatch.
TEST_F(AdoTest, LateBinding) {
    ComPtr<_Recordset> rs = testsupport::NewRecordset();
    IDispatch* dispatch = rs.get();
    // GetIDsOfNames takes pointers to writable text, hence the copy of the name. The result starts
    // at -1, which stands for an unknown name.
    auto id = [&](IDispatch* object, const char16_t* name) {
        std::u16string text(name);
        LPOLESTR names[] = {text.data()};
        DISPID result = -1;
        EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &result), S_OK);
        return result;
    };
    const BStr sql(u"SELECT name FROM countries ORDER BY id");
    const BStr connection{std::u16string_view(connection_)};
    VARIANT args[2];
    // DISPPARAMS holds the arguments in reverse, so the first parameter, the SQL text, goes into
    // the last slot. The cursor type, lock type and options are left out.
    args[1] = TextArg(sql);
    args[0] = TextArg(connection);
    DISPPARAMS params{args, nullptr, 2, 0};
    ASSERT_EQ(dispatch->Invoke(id(dispatch, u"open"), IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
              S_OK);
    DISPPARAMS noArgs{nullptr, nullptr, 0, 0};
    Variant count;
    ASSERT_EQ(dispatch->Invoke(id(dispatch, u"RecordCount"), IID_NULL, 0, DISPATCH_PROPERTYGET, &noArgs, count.ptr(),
                               nullptr, nullptr),
              S_OK);
    EXPECT_EQ(count.get().lVal, 4);
    Variant fields;
    ASSERT_EQ(dispatch->Invoke(id(dispatch, u"Fields"), IID_NULL, 0, DISPATCH_PROPERTYGET, &noArgs, fields.ptr(),
                               nullptr, nullptr),
              S_OK);
    ASSERT_EQ(fields.vt(), VT_DISPATCH);
    // The pointer is borrowed from fields, which must stay alive while the collection is in use.
    IDispatch* collection = fields.get().pdispVal;
    // Detach gives up a plain VARIANT; it holds an integer, so there is nothing to clear. Item
    // counts from 0.
    VARIANT index = Variant(int32_t{0}).Detach();
    DISPPARAMS itemArgs{&index, nullptr, 1, 0};
    Variant field;
    ASSERT_EQ(collection->Invoke(id(collection, u"Item"), IID_NULL, 0, DISPATCH_PROPERTYGET, &itemArgs, field.ptr(),
                                 nullptr, nullptr),
              S_OK);
    Variant value;
    ASSERT_EQ(field.get().pdispVal->Invoke(id(field.get().pdispVal, u"Value"), IID_NULL, 0, DISPATCH_PROPERTYGET,
                                           &noArgs, value.ptr(), nullptr, nullptr),
              S_OK);
    // Opening leaves the recordset on its first row, so the value reads without any move.
    EXPECT_EQ(value.ToText(), u"Canada");
    // A failing member comes back as an exception with ADO's description.
    EXCEPINFO info{};
    // Invoke reports a failing member with the general code DISP_E_EXCEPTION; the member's own
    // error code stands in the scode of the EXCEPINFO. The argument list of the Item call is
    // simply used again.
    ASSERT_EQ(dispatch->Invoke(id(dispatch, u"Seek"), IID_NULL, 0, DISPATCH_METHOD, &itemArgs, nullptr, &info, nullptr),
              DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, kAdoErrFeatureNotAvailable);
    // The caller owns the three strings of an EXCEPINFO. SysFreeString accepts null, so those left
    // unset need no check.
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
}

}  // namespace
}  // namespace korvel
