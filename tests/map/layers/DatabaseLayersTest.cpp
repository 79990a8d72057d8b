// Database layers through the Map and the Layer object: a dataSource and a
// host-made recordset over tables made from real layers draw where their
// shapefile twins draw, take their extent from GDB_GeomColumns, and join
// attribute tables by relate so that a search over a related field selects
// what the SQL JOIN selects.
#include <korvel/ado.h>

#include "map/object/MapTestSupport.h"
#include "support/AdoSupport.h"
#include "support/GdalTablesDatabase.h"
#include "support/RealDatabase.h"
#include "support/SqliteReaders.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>

namespace korvel {
namespace {

using test::BStrOf;
using test::Create;
using test::Dispatch;
using test::HostBitmap;
using test::NewMap;
using test::NewRectangle;
using testsupport::ConnectionTo;
using testsupport::GdalTablesDatabase;
using testsupport::OpenRecordset;


// Only describes the layer: three properties are set and no row is read. The database is opened
// when the Map or a QueryInterface call asks for it, so a wrong path, table or command type shows
// up there and not in this helper.
ComPtr<IMyDataSource> NewDataSource(const std::string& db, const std::u16string& command, eCommandType type) {
    ComPtr<IMyDataSource> source = Create<IMyDataSource>(CLSID_dataSource, IID_IMyDataSource);
    const BStr connection = BStrOf(ConnectionTo(db));
    const BStr text = BStrOf(command);
    source->put_ConnectionString(connection.get());
    source->put_CommandText(text.get());
    source->put_CommandType(type);
    return source;
}

// Returns the Map's answer, not the HRESULT. A source the Map refuses still gives S_OK with the
// flag false, so tests for refusals look at this result and then at FileError.
bool Add(ICMap* map, IDispatch* object) {
    VARIANT_BOOL added = VARIANT_FALSE;
    EXPECT_EQ(map->AddLayer(Dispatch(object), &added), S_OK);
    return added != VARIANT_FALSE;
}

// Adds by path: a VT_BSTR makes the Map open a file, where Add hands it an object. The variant
// only borrows the string that `text` owns, so it must not be cleared here, or the string would be
// freed twice.
bool AddFile(ICMap* map, const std::string& path) {
    const BStr text = BStrOf(FromUtf8(path));
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = text.get();
    VARIANT_BOOL added = VARIANT_FALSE;
    EXPECT_EQ(map->AddLayer(v, &added), S_OK);
    return added != VARIANT_FALSE;
}

// Reads index 0. The tests call this while their map holds a single layer, so they don't depend on
// where the Map puts a second one.
ComPtr<ICLayer> TopLayer(ICMap* map) {
    ComPtr<ICLayer> layer;
    EXPECT_EQ(map->get_Layer(test::I4(0), layer.put()), S_OK);
    return layer;
}

// Walks from the current record to the end without a MoveFirst, so pass a recordset that has not
// been moved yet; it is at EOF afterwards. A set makes the comparison with SQL independent of row
// order.
std::set<int32_t> RecordsetIds(IRecordset* r) {
    std::set<int32_t> ids;
    VARIANT_BOOL eof = VARIANT_TRUE;
    // EOF is read once before the first record and again after each move, so an empty recordset
    // gives an empty set. `eof` starts true, so the loop doesn't run on a value that was never
    // written.
    for (r->get_EOF(&eof); !eof; r->MoveNext(), r->get_EOF(&eof)) {
        Variant id;
        r->get_FeatureID(id.ptr());
        ids.insert(id.ToInt32());
    }
    return ids;
}

// The pixels of a 300 x 150 map of one layer over `view`, filled red; an
// empty view leaves the Map to place the layer.
std::vector<uint32_t> Draw(const std::function<bool(ICMap*)>& add, const DRect& view) {
    ComPtr<ICMap> map = NewMap();
    map->put_Width(300);
    map->put_Height(150);
    map->put_BackColor(0xFFFFFF);
    // A refused layer gives an empty vector instead of a blank picture, so a caller that checks
    // for 300 * 150 pixels can tell the two apart.
    if (!add(map.get())) return {};
    ComPtr<ISymbol> symbol;
    TopLayer(map.get())->get_Symbol(symbol.put());
    // Red sits in the low byte of the colour. The fill has to differ from the white background,
    // because callers count every pixel other than 0xFFFFFF as drawn.
    symbol->put_FillColor(0x0000FF);
    if (!view.IsEmpty()) {
        // The corners go in as left, top, right, bottom with y growing upwards, so ymax comes
        // before ymin. The DRect values in this document are written in the same order.
        ComPtr<IRectangle> extent = NewRectangle(view.xmin, view.ymax, view.xmax, view.ymin);
        map->putref_FullExtent(extent.get());
        map->putref_Extent(extent.get());
    }
    HostBitmap bitmap(300, 150);
    EXPECT_EQ(map->DrawMapHdc(bitmap.Handle(), 0, 0, VARIANT_TRUE), S_OK);
    std::vector<uint32_t> pixels;
    // Row by row from the top: pixel (x, y) ends up at index y * 300 + x, so (10, 2) is at 610.
    // Two pictures can then be compared index by index.
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 300; ++x) pixels.push_back(bitmap.At(x, y));
    return pixels;
}

TEST(DatabaseLayersTest, DrawsWhereTheShapefileTwinDraws) {
    KORVEL_REQUIRE_DATABASE(db);
    struct Case {
        const char* name;
        std::string shapefile;
        std::u16string sql;
        bool viaDataSource;
        DRect view;
    };
    // The views fix the same window for both pictures, so a difference comes from the shapes and
    // not from the extent each layer reports. The three cases cover a host recordset with
    // geometry, a dataSource that names its columns, and points built from coordinate columns.
    const Case cases[] = {
        {"countries, host recordset", db.CountriesShp(), u"SELECT * FROM countries", false, DRect(-30, 75, 60, 30)},
        {"nc, dataSource over ShapeData", db.NcShp(), u"SELECT NAME, SHP_DATA FROM nc", true,
         DRect(-84.4, 36.7, -75.4, 33.8)},
        {"cities, X/Y", db.CitiesShp(), u"SELECT * FROM cities_xy", false, DRect(-20, 60, 40, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto twin = Draw([&](ICMap* map) { return AddFile(map, c.shapefile); }, c.view);
        const auto database = Draw(
            [&](ICMap* map) {
                if (c.viaDataSource) return Add(map, NewDataSource(db.Path(), c.sql, mcText).get());
                // `rs` is gone before Draw paints the map, so the layer has to keep the recordset
                // alive by itself. A recordset that failed to open counts as a refused add.
                ComPtr<_Recordset> rs = OpenRecordset(c.sql, ConnectionTo(db.Path()));
                return rs && Add(map, rs.get());
            },
            c.view);
        // Both sizes are checked before the loop, which indexes `database` by the length of
        // `twin`. After a refused add the vector is empty and the loop would read past its end.
        ASSERT_EQ(twin.size(), 300u * 150u);
        ASSERT_EQ(database.size(), twin.size());
        // Two blank pictures would be equal as well, so the number of drawn pixels is checked
        // along with the number that differ.
        size_t drawn = 0, differ = 0;
        for (size_t i = 0; i < twin.size(); ++i) {
            drawn += twin[i] != 0xFFFFFF;
            differ += twin[i] != database[i];
        }
        EXPECT_GT(drawn, 100u);
        EXPECT_EQ(differ, 0u);
    }
}

TEST(DatabaseLayersTest, DataSourceExtentComesFromTheGeodatabaseTable) {
    KORVEL_REQUIRE_DATABASE(db);
    ComPtr<ICMap> map = NewMap();
    map->put_Width(400);
    map->put_Height(200);
    // The statement carries a WHERE clause and lower-case keywords, so the table name has to be
    // picked out of the middle of the text before its extent can be looked up.
    ComPtr<IMyDataSource> countries = NewDataSource(db.Path(), u"select * from countries where pop_est > 0", mcText);
    ASSERT_TRUE(Add(map.get(), countries.get()));
    BStr name;
    TopLayer(map.get())->get_Name(name.Out());
    EXPECT_EQ(name.ToString(), u"DatabaseLayer");
    ComPtr<IRectangle> full;
    ASSERT_EQ(map->get_FullExtent(full.put()), S_OK);
    EXPECT_EQ(test::ReadRect(full.get()), DRect(-180, 83.64513, 180, -90));

    // Each request opens its own recordset: a second add of the object
    // works, and a table without a GDB_GeomColumns row opens without extent.
    ASSERT_TRUE(Add(map.get(), countries.get()));
    ComPtr<IMyDataSource> cities = NewDataSource(db.Path(), u"cities_xy", mcTableDirect);
    ComPtr<IRectangle> none;
    // Asking the dataSource for IRectangle is asking for its extent. E_OUTOFMEMORY is the answer
    // when there is none to give; the add that follows still succeeds. `none` stays null and is
    // used again for the quoted name below.
    EXPECT_EQ(cities->QueryInterface(IID_IRectangle, reinterpret_cast<void**>(none.put())), E_OUTOFMEMORY);
    ASSERT_TRUE(Add(map.get(), cities.get()));
    int32_t count = 0;
    map->get_LayerCount(&count);
    // The countries object counts twice, as each add makes a layer of its own, and cities_xy is
    // the third.
    EXPECT_EQ(count, 3);

    // A type out of range is kept and opens as text; a stored procedure
    // fails with the provider's reason, and no layer is added.
    ComPtr<IMyDataSource> odd = NewDataSource(db.Path(), u"SELECT * FROM nc", static_cast<eCommandType>(7));
    // Starts at zero, so reading 7 proves that the property stored the value and did not clamp or
    // drop it.
    eCommandType stored{};
    odd->get_CommandType(&stored);
    EXPECT_EQ(stored, 7);
    EXPECT_TRUE(Add(map.get(), odd.get()));
    ComPtr<IMyDataSource> procedure = NewDataSource(db.Path(), u"nc", mcStoredProcedure);
    ComPtr<IUnknown> refused;
    // Asked directly, the dataSource reports the failure as an HRESULT. The same object given to
    // the Map yields S_OK with a false flag, which the next line checks.
    EXPECT_TRUE(FAILED(procedure->QueryInterface(IID__Recordset, reinterpret_cast<void**>(refused.put()))));
    EXPECT_FALSE(Add(map.get(), procedure.get()));
    // Quotes in the table name are doubled in the extent query.
    ComPtr<IMyDataSource> quoted = NewDataSource(db.Path(), u"select * from o'hare", mcText);
    EXPECT_EQ(quoted->QueryInterface(IID_IRectangle, reinterpret_cast<void**>(none.put())), E_OUTOFMEMORY);
}

// A script host describes the layer by name through IDispatch.
TEST(DatabaseLayersTest, DataSourceByLateBinding) {
    KORVEL_REQUIRE_DATABASE(db);
    ComPtr<IMyDataSource> source = Create<IMyDataSource>(CLSID_dataSource, IID_IMyDataSource);
    test::ByName byName(source.get());
    const BStr connection = BStrOf(ConnectionTo(db.Path()));
    const BStr table(u"nc");
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = connection.get();
    // The name is spelled in lower case on purpose: lookup by name has to ignore case, as script
    // hosts expect.
    ASSERT_EQ(byName.Put(u"connectionstring", text), S_OK);
    // The same variant is pointed at the next string without being cleared, because `connection`
    // and `table` own the strings and free them.
    text.bstrVal = table.get();
    ASSERT_EQ(byName.Put(u"CommandText", text), S_OK);
    ASSERT_EQ(byName.Put(u"CommandType", test::I4(mcTableDirect)), S_OK);
    // mcTableDirect has the value 2; late binding hands it back as a plain number.
    EXPECT_EQ(byName.GetNumber(u"CommandType"), 2.0);
    ComPtr<ICMap> map = NewMap();
    ASSERT_TRUE(Add(map.get(), source.get()));
    ComPtr<IRectangle> full;
    map->get_FullExtent(full.put());
    EXPECT_EQ(test::ReadRect(full.get()), DRect(-84.32385, 36.58965, -75.45698, 33.88199));
    ComPtr<ISupportErrorInfo> support;
    ASSERT_EQ(source->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(support.put())), S_OK);
    // S_OK means the object supplies rich error information for that interface. It answers so for
    // its own interface and gives S_FALSE for one it does not implement.
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IMyDataSource), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ICMap), S_FALSE);
}

TEST(DatabaseLayersTest, DisposeLeavesTheHostsRecordsetOpen) {
    KORVEL_REQUIRE_DATABASE(db);
    ComPtr<_Recordset> rs = OpenRecordset(u"SELECT * FROM cities_xy", ConnectionTo(db.Path()));
    ASSERT_TRUE(rs);
    ComPtr<ICMap> map = NewMap();
    ASSERT_TRUE(Add(map.get(), rs.get()));
    // Dispose drops the layers while the host still holds `rs`. A recordset the host made belongs
    // to the host, so the Map may let go of it but must not close it.
    ASSERT_EQ(map->Dispose(), S_OK);
    int32_t state = 0, count = 0;
    rs->get_State(&state);
    EXPECT_EQ(state, adStateOpen);
    rs->get_RecordCount(&count);
    // The count shows that the recordset still answers, not just that its state flag says open.
    // Both variables start at 0, which is also adStateClosed, so values left unwritten could not
    // pass.
    EXPECT_EQ(count, 243);
}

// Read this right after the add it concerns. After an add that worked the text is empty, which the
// test below relies on.
std::u16string FileError(ICMap* map) {
    BStr text;
    EXPECT_EQ(map->get_FileError(text.Out()), S_OK);
    return text.ToString();
}

// Adds of database layers over tables ogr2ogr made and over small tables
// made here: each opens with GDAL's kind, count and extent, and every
// record's Shape reads (a record without geometry as an empty shape);
// a table the layer cannot read is refused, and FileError says why.
TEST(DatabaseLayersTest, AddsOpenGdalsGeometryOrSayWhyNot) {
    KORVEL_REQUIRE_GDAL_TABLES(gdal);
    testsupport::TempFolder temp;
    const std::string small = (temp.Path() / "small.sqlite").string();
    // A row without geometry (its blob NULL) first, then a unit square and
    // the point (2, 2), declared as polygons the way GDAL declares them.
    testsupport::MakeDatabase(small,
                              "CREATE TABLE geometry_columns (f_table_name TEXT, f_geometry_column TEXT, "
                              "geometry_type INTEGER, coord_dimension INTEGER, srid INTEGER, geometry_format TEXT);"
                              "INSERT INTO geometry_columns VALUES ('gaps', 'GEOMETRY', 3, 2, 0, 'WKB');"
                              "CREATE TABLE gaps (name TEXT, GEOMETRY BLOB);"
                              "INSERT INTO gaps VALUES ('none', NULL);"
                              "INSERT INTO gaps VALUES ('a', x'0103000000010000000500000000000000000000000000000000000000"
                              "000000000000F03F0000000000000000000000000000F03F000000000000F03F0000000000000000000000000000"
                              "F03F00000000000000000000000000000000');"
                              "INSERT INTO gaps VALUES ('b', x'010100000000000000000000400000000000000040');");
    // This path is only named and never created, so opening it has to fail without leaving a new
    // empty database behind as a success.
    const std::string missing = (temp.Path() / "absent.sqlite").string();
    const GdalTablesDatabase::Layer städte = GdalTablesDatabase::GdalLayer(gdal.Tables(), "städte");
    const GdalTablesDatabase::Layer tracts = GdalTablesDatabase::GdalLayer(gdal.Tables(), "ny8 tracts");
    const GdalTablesDatabase::Layer quote = GdalTablesDatabase::GdalLayer(gdal.Tables(), "q\"uote");
    struct Case {
        const char* name;
        std::string database;
        std::u16string command;
        // Counts only for cases that go through a dataSource. A host recordset is opened from the
        // command text alone.
        eCommandType type;
        bool viaDataSource;
        // Added: the layer's kind, record count and extent; refused: words
        // FileError holds.
        const GdalTablesDatabase::Layer* expected;
        std::vector<std::u16string> why;
    };
    // Three records, as the row without geometry counts too. The extent joins the unit square, 0
    // to 1 on both axes, with the point (2, 2), which gives left 0, top 2, right 2, bottom 0; the
    // NULL row adds nothing to it.
    const GdalTablesDatabase::Layer gaps{3, DRect(0, 2, 2, 0), ShapeKind::Polygon};
    // `expected` points at the Layer objects above, so they must outlive this array; null marks a
    // case that has to be refused. In the SQL text the name q"uote is written with its quote
    // doubled, while the lookup above uses the plain name.
    const Case cases[] = {
        {"non-ASCII name", gdal.Tables(), u"SELECT * FROM städte", mcText, true, &städte, {}},
        {"name with a blank, opened directly", gdal.Tables(), u"ny8 tracts", mcTableDirect, true, &tracts, {}},
        {"quote, schema and line break, host recordset", gdal.Tables(), u"SELECT *\nFROM main.\"q\"\"uote\"", mcText,
         false, &quote, {}},
        {"row without geometry", small, u"SELECT * FROM gaps", mcText, false, &gaps, {}},
        {"WKT", gdal.Tables(), u"nc_wkt", mcTableDirect, true, nullptr,
         {u"\"WKT_GEOMETRY\"", u"WKT geometry", u"ogr2ogr -lco FORMAT=WKB"}},
        {"SpatiaLite database", gdal.SpatiaLite(), u"SELECT * FROM nc", mcText, true, nullptr,
         {u"\"GEOMETRY\"", u"SpatiaLite geometry", u"ogr2ogr -lco FORMAT=WKB"}},
        {"missing table", small, u"SELECT * FROM \"no such\"", mcText, true, nullptr,
         {u"The table \"no such\" was not found", FromUtf8(small)}},
        {"missing table, opened directly", small, u"nowhere", mcTableDirect, true, nullptr,
         {u"The table \"nowhere\" was not found"}},
        {"missing database", missing, u"SELECT * FROM nc", mcText, true, nullptr,
         {u"The database file \"" + FromUtf8(missing) + u"\" was not found."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.database.empty()) continue;  // GDAL without SpatiaLite
        ComPtr<ICMap> map = NewMap();
        ComPtr<IDispatch> source;
        if (c.viaDataSource) {
            // `source` is used after the temporary dataSource, or `rs` in the other branch, has
            // gone out of scope, so it has to hold a reference of its own.
            source = ComPtr<IDispatch>(NewDataSource(c.database, c.command, c.type).get());
        } else {
            ComPtr<_Recordset> rs = OpenRecordset(c.command, ConnectionTo(c.database));
            ASSERT_TRUE(rs);
            source = ComPtr<IDispatch>(rs.get());
        }
        const bool added = Add(map.get(), source.get());
        // Taken before any other call on the map, so the text belongs to this add. It is also
        // printed with each failed check, where it usually tells more than the flag.
        const std::u16string why = FileError(map.get());
        ASSERT_EQ(added, c.expected != nullptr) << ToUtf8(why);
        // Only fragments are compared: the table or column concerned, the cause and the remedy.
        // The wording around them may change without breaking the test.
        for (const std::u16string& words : c.why) EXPECT_NE(why.find(words), std::u16string::npos) << ToUtf8(why);
        if (!added) continue;
        EXPECT_EQ(why, u"");
        ComPtr<ICLayer> layer = TopLayer(map.get());
        eLayerType type{};
        ASSERT_EQ(layer->get_LayerType(&type), S_OK);
        // The layer type and the kind stored with the expected layer share their numbers, so they
        // can be compared as integers.
        EXPECT_EQ(static_cast<int>(type), c.expected->shapeKind);
        ComPtr<IRectangle> extent;
        ASSERT_EQ(layer->get_Extent(extent.put()), S_OK);
        EXPECT_EQ(test::ReadRect(extent.get()), c.expected->extent);
        ComPtr<IRecordset> records;
        ASSERT_EQ(layer->get_Recordset(records.put()), S_OK);
        // The count starts at -1, which no real layer has. It is then checked twice, as reported
        // by RecordCount and as walked to EOF, because a provider can report a number that its
        // rows do not bear out.
        int32_t count = -1, walked = 0;
        records->get_RecordCount(&count);
        EXPECT_EQ(count, c.expected->count);
        VARIANT_BOOL eof = VARIANT_TRUE;
        for (records->get_EOF(&eof); !eof; records->MoveNext(), records->get_EOF(&eof), ++walked) {
            ComPtr<ICShape> shape;
            EXPECT_EQ(records->get_Shape(shape.put()), S_OK) << walked;
        }
        EXPECT_EQ(walked, c.expected->count);
    }
}

// Declared here because the table reader test below uses it before its definition.
std::set<int32_t> JoinIds(const std::string& db, const char* where);

// Packs a raw reader pointer into a variant under one of the library's own type codes. No
// reference is counted here: AddLayer takes the reader over, and the caller must neither delete it
// nor clear the variant. A null reader is allowed and adds nothing.
VARIANT Carrier(VARTYPE type, void* reader) {
    VARIANT v;
    VariantInit(&v);
    v.vt = type;
    v.byref = reader;
    return v;
}

TEST(DatabaseLayersTest, HostReadersBecomeLayersAndAreReleasedOnce) {
    KORVEL_REQUIRE_DATABASE(db);
    testsupport::ReaderLog log;
    const DRect view(-30, 75, 60, 30);
    // One twin serves both passes, since the spatial reader and the table reader bring the same
    // rows and must give the same picture.
    const auto twin = Draw([&](ICMap* map) { return AddFile(map, db.CountriesShp()); }, view);
    for (bool spatial : {false, true}) {
        SCOPED_TRACE(spatial ? "spatial reader" : "table reader");
        auto rows = std::make_shared<testsupport::SqliteRows>(
            testsupport::LoadRows(db.Path(), "SELECT * FROM countries ORDER BY ogc_fid", 1));
        const auto pixels = Draw(
            [&](ICMap* map) {
                VARIANT_BOOL added = VARIANT_FALSE;
                // Each pass makes a new reader, because the one before has been handed over and
                // released. The rows are shared through `rows`, so they live as long as any reader
                // needs them.
                const VARIANT carrier =
                    spatial ? Carrier(VT_SPATIALREADER, new testsupport::SqliteSpatial(rows, 1, ShapeKind::Polygon, &log))
                            : Carrier(VT_TABLEREADER,
                                      new testsupport::SqliteTable(rows, ReaderStorageWkb, 1, -1, -1, &log));
                EXPECT_EQ(map->AddLayer(carrier, &added), S_OK);
                // The name is read inside the callback because the map exists only within Draw.
                BStr name;
                TopLayer(map)->get_Name(name.Out());
                EXPECT_EQ(name.ToString(), u"DatabaseLayer");
                return added != VARIANT_FALSE;
            },
            view);
        EXPECT_EQ(pixels, twin);
        // Checked once Draw has returned and its map is gone. The log runs on across both passes,
        // so the counts stay equal only if every reader is released exactly once: a leak leaves
        // `released` too low, a double release makes it too high.
        EXPECT_EQ(log.released, log.created);
    }
    // A carrier without a reader adds nothing.
    ComPtr<ICMap> map = NewMap();
    // Starts true, so the false below must have been written by the call.
    VARIANT_BOOL added = VARIANT_TRUE;
    EXPECT_EQ(map->AddLayer(Carrier(VT_TABLEREADER, nullptr), &added), S_OK);
    EXPECT_EQ(added, VARIANT_FALSE);
}

TEST(DatabaseLayersTest, TableReaderRelatesThroughTheLayer) {
    KORVEL_REQUIRE_DATABASE(db);
    testsupport::ReaderLog log;
    {
        // The map, the layer and the recordsets live in this inner block. The relate may keep its
        // reader until they are destroyed, so the final count of releases is taken after the
        // block.
        ComPtr<ICMap> map = NewMap();
        ComPtr<_Recordset> countries =
            OpenRecordset(u"SELECT * FROM countries ORDER BY ogc_fid", ConnectionTo(db.Path()));
        ASSERT_TRUE(Add(map.get(), countries.get()));
        ComPtr<ICLayer> layer = TopLayer(map.get());
        // The statistics have no geometry: they are loaded with -1 and read with
        // ReaderStorageNone, and serve only as attributes for the join.
        auto stats = std::make_shared<testsupport::SqliteRows>(testsupport::LoadRows(db.Path(), "SELECT * FROM stats", -1));
        const BStr from(u"name"), to(u"name");
        VARIANT_BOOL ok = VARIANT_FALSE;
        auto* reader = new testsupport::SqliteTable(stats, ReaderStorageNone, -1, -1, -1, &log);
        // The reader travels as an integer that holds its address. From this call on it belongs to
        // the layer, whether the relate is accepted or not, so the test never deletes it.
        ASSERT_EQ(layer->AddRelateDT(from.get(), reinterpret_cast<intptr_t>(reader), to.get(), &ok), S_OK);
        ASSERT_EQ(ok, VARIANT_TRUE);
        const BStr rich(u"GDPPC > 20000");
        ComPtr<IRecordset> found;
        ASSERT_EQ(layer->SearchExpression(rich.get(), found.put()), S_OK);
        EXPECT_EQ(RecordsetIds(found.get()), JoinIds(db.Path(), "s.GDPPC > 20000"));
        // A refused relate still releases its reader.
        auto* refused = new testsupport::SqliteTable(stats, ReaderStorageNone, -1, -1, -1, &log);
        const BStr nowhere(u"nowhere");
        ASSERT_EQ(layer->AddRelateDT(nowhere.get(), reinterpret_cast<intptr_t>(refused), to.get(), &ok), S_OK);
        EXPECT_EQ(ok, VARIANT_FALSE);
        // Two readers exist by now, and only the refused one may be released. The first still
        // feeds the accepted relate; releasing it here would break later searches.
        EXPECT_EQ(log.released, 1);
        // The related layer still draws.
        map->put_Width(200);
        map->put_Height(100);
        ComPtr<IRectangle> extent = NewRectangle(-180, 90, 180, -90);
        map->putref_FullExtent(extent.get());
        map->putref_Extent(extent.get());
        HostBitmap bitmap(200, 100);
        ASSERT_EQ(map->DrawMapHdc(bitmap.Handle(), 0, 0, VARIANT_TRUE), S_OK);
        int drawn = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) drawn += bitmap.At(x, y) != 0xFFFFFF;
        // A low bar among the 20000 pixels: it tells a drawn world from a blank one without
        // depending on exact outlines.
        EXPECT_GT(drawn, 1000);
    }
    EXPECT_EQ(log.released, log.created);
}

// The ids of the countries (rows from 0) a JOIN with the statistics selects.
std::set<int32_t> JoinIds(const std::string& db, const char* where) {
    std::set<int32_t> ids;
    sqlite3* handle = nullptr;
    sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
    // Feature ids count from 0 and ogc_fid from 1, hence the subtraction: the row with ogc_fid 1
    // is feature 0. The condition is pasted in as it stands, with `c` for countries and `s` for
    // the statistics.
    const std::string sql =
        std::string("SELECT c.ogc_fid - 1 FROM countries c JOIN stats s ON c.name = s.NAME WHERE ") + where;
    sqlite3_stmt* statement = nullptr;
    // If the condition does not parse, `statement` stays null, the first step returns an error and
    // the result is an empty set rather than a failed call.
    sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) ids.insert(sqlite3_column_int(statement, 0));
    // The statement has to go first: sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    return ids;
}

TEST(DatabaseLayersTest, RelatedFieldsSearchLikeTheSqlJoin) {
    KORVEL_REQUIRE_DATABASE(db);
    ComPtr<ICMap> map = NewMap();
    // The order matters: ids follow the position in the recordset, and JoinIds derives them from
    // ogc_fid. Sorted otherwise, the same countries would have different numbers.
    ComPtr<_Recordset> countries = OpenRecordset(u"SELECT * FROM countries ORDER BY ogc_fid", ConnectionTo(db.Path()));
    ASSERT_TRUE(Add(map.get(), countries.get()));
    ComPtr<ICLayer> layer = TopLayer(map.get());
    ComPtr<_Recordset> stats = OpenRecordset(u"SELECT * FROM stats", ConnectionTo(db.Path()));
    const BStr from(u"name"), to(u"NAME");
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(layer->AddRelate(from.get(), Dispatch(stats.get()), to.get(), &ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);

    struct Case {
        const char16_t* expression;
        const char* where;
    };
    // Each pair says the same thing in two languages. The layer's expressions put strings in
    // double quotes and use * as wildcard, where SQL has single quotes and %. The cases cover a
    // joined field alone, then joined and own fields together.
    const Case cases[] = {
        {u"GDPPC > 20000", "s.GDPPC > 20000"},
        {u"GDPPC < 1000 And continent = \"Africa\"", "s.GDPPC < 1000 AND c.continent = 'Africa'"},
        {u"LIKE(NAME, \"C*\") And GDPPC > 0", "c.name LIKE 'C%' AND s.GDPPC > 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.expression));
        const BStr expression(c.expression);
        ComPtr<IRecordset> found;
        ASSERT_EQ(layer->SearchExpression(expression.get(), found.put()), S_OK);
        EXPECT_EQ(RecordsetIds(found.get()), JoinIds(db.Path(), c.where));
    }

    // Côte d'Ivoire joins although its key holds a quote.
    const BStr ivory(u"NAME = \"Côte d'Ivoire\" And GDPPC > 0");
    ComPtr<IRecordset> one;
    ASSERT_EQ(layer->SearchExpression(ivory.get(), one.put()), S_OK);
    // Exactly one: zero would mean the quote broke the lookup of the key, more would mean the
    // comparison let other names through.
    EXPECT_EQ(RecordsetIds(one.get()).size(), 1u);

    // The same recordset related again gets a cursor of its own, so the
    // first relate's rows still answer (it adds no field: its names are
    // joined already).
    ASSERT_EQ(layer->AddRelate(from.get(), Dispatch(stats.get()), to.get(), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    const BStr rich(u"GDPPC > 20000");
    ComPtr<IRecordset> again;
    ASSERT_EQ(layer->SearchExpression(rich.get(), again.put()), S_OK);
    EXPECT_EQ(RecordsetIds(again.get()), JoinIds(db.Path(), "s.GDPPC > 20000"));

    // The layer's own recordset may serve as a relate table too.
    const BStr iso(u"iso_a3");
    // The recordset is now both the layer's source and a relate table. Lookups in it must not move
    // the layer's own position; the search below would otherwise skip or repeat countries.
    ASSERT_EQ(layer->AddRelate(iso.get(), Dispatch(countries.get()), iso.get(), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    ComPtr<IRecordset> self;
    ASSERT_EQ(layer->SearchExpression(rich.get(), self.put()), S_OK);
    EXPECT_EQ(RecordsetIds(self.get()), JoinIds(db.Path(), "s.GDPPC > 20000"));

    // A string is no table; after RemoveRelates the joined field is gone.
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = const_cast<BSTR>(from.get());
    // As with AddLayer, an unsuitable argument gives S_OK and a false flag. `ok` is still true
    // from the relate before, so the call must have written it.
    ASSERT_EQ(layer->AddRelate(from.get(), text, to.get(), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    ASSERT_EQ(layer->RemoveRelates(), S_OK);
    ComPtr<IRecordset> gone;
    // GDPPC exists only in the statistics. Without the relate the expression names an unknown
    // field, and the search fails outright instead of returning an empty recordset.
    EXPECT_TRUE(FAILED(layer->SearchExpression(rich.get(), gone.put())));
}

// Counts the pixels that differ from the white background Draw sets; the empty vector of a refused
// add gives 0.
size_t Drawn(const std::vector<uint32_t>& pixels) {
    size_t drawn = 0;
    for (uint32_t p : pixels) drawn += p != 0xFFFFFF;
    return drawn;
}

// A table GDAL wrote has no GDB_GeomColumns row: the Map takes its full
// extent from the records, so the table alone draws what its shapefile
// twin draws, whether a dataSource, a host's recordset or a host's table
// reader brings it, and with Z and M values too.
TEST(DatabaseLayersTest, ATableAloneDrawsWhatItsShapefileTwinDraws) {
    KORVEL_REQUIRE_GDAL_TABLES(gdal);
    const std::string nc = testsupport::RealData("r-cran-sf/nc.shp");
    // The empty view leaves the placing to the Map, so the full extent it works out decides where
    // each pixel falls. A wrong extent shifts or scales the picture and the comparison fails.
    const auto twin = Draw([&](ICMap* map) { return AddFile(map, nc); }, DRect());
    ASSERT_GT(Drawn(twin), 10000u);
    // The table is compared with nc.shp although its name says otherwise: the pictures must match
    // pixel for pixel. Its extent also serves the nc_xyzm case.
    const GdalTablesDatabase::Layer tracts = GdalTablesDatabase::GdalLayer(gdal.Tables(), "ny8 tracts");
    struct Case {
        // `add` runs twice for each case, once inside Draw and once for the map checked
        // afterwards, so it has to build a new source on every call. A reader already handed over
        // could not be used again.
        const char* name;
        std::function<bool(ICMap*)> add;
    };
    testsupport::ReaderLog log;
    const Case cases[] = {
        {"dataSource",
         [&](ICMap* map) { return Add(map, NewDataSource(gdal.Tables(), u"ny8 tracts", mcTableDirect).get()); }},
        {"host recordset",
         [&](ICMap* map) {
             ComPtr<_Recordset> rs = OpenRecordset(u"SELECT * FROM \"ny8 tracts\"", ConnectionTo(gdal.Tables()));
             return rs && Add(map, rs.get());
         }},
        {"host table reader",
         [&](ICMap* map) {
             auto rows = std::make_shared<testsupport::SqliteRows>(
                 testsupport::LoadRows(gdal.Tables(), "SELECT * FROM \"ny8 tracts\"", 1));
             VARIANT_BOOL added = VARIANT_FALSE;
             VARIANT carrier =
                 Carrier(VT_TABLEREADER, new testsupport::SqliteTable(rows, ReaderStorageWkb, 1, -1, -1, &log));
             EXPECT_EQ(map->AddLayer(carrier, &added), S_OK);
             return added != VARIANT_FALSE;
         }},
        {"dataSource, XYZM",
         [&](ICMap* map) {
             return !gdal.Measured().empty() &&
                    Add(map, NewDataSource(gdal.Measured(), u"nc_xyzm", mcTableDirect).get());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case is found by its name, so renaming it in the table above means changing this
        // line too. Without the measured database its `add` returns false and the comparison would
        // fail.
        if (std::string(c.name) == "dataSource, XYZM" && gdal.Measured().empty()) continue;
        EXPECT_EQ(Draw(c.add, DRect()), twin);
        // The full extent, ZoomFull and the layer's own extent agree.
        ComPtr<ICMap> map = NewMap();
        ASSERT_TRUE(c.add(map.get()));
        ComPtr<IRectangle> full, layerExtent;
        ASSERT_EQ(map->get_FullExtent(full.put()), S_OK);
        EXPECT_EQ(test::ReadRect(full.get()), tracts.extent);
        ASSERT_EQ(TopLayer(map.get())->get_Extent(layerExtent.put()), S_OK);
        EXPECT_EQ(test::ReadRect(layerExtent.get()), tracts.extent);
        ASSERT_EQ(map->ZoomFull(), S_OK);
        ASSERT_EQ(map->putref_Extent(layerExtent.get()), S_OK);
        // Contains rather than equals: the Map may widen the extent it is given to fit the
        // proportions of its window.
        EXPECT_TRUE(test::Extent(map.get()).ContainsRect(tracts.extent));
    }
    EXPECT_EQ(log.released, log.created);
}

// Reads a field of the current record by name and does not move the recordset, so it can be called
// between moves to check the position.
std::u16string Text(IRecordset* records, const char16_t* field) {
    Variant value;
    const BStr name(field);
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_BSTR;
    index.bstrVal = name.get();
    EXPECT_EQ(records->get_Value(index, value.ptr()), S_OK);
    return value.ToText();
}

// Each Recordset of a database layer keeps its place while the Layer's
// extent is read, searches run, another Recordset walks the layer and the
// Map draws, and walks on to the end in GDAL's order.
TEST(DatabaseLayersTest, EachRecordsetKeepsItsPlace) {
    KORVEL_REQUIRE_GDAL_TABLES(gdal);
    // The expected order comes straight from the database, without the Map, so it is independent
    // of the cursors under test.
    std::vector<std::u16string> names;
    {
        ComPtr<_Recordset> rs =
            OpenRecordset(u"SELECT NAME FROM städte ORDER BY ogc_fid", ConnectionTo(gdal.Tables()));
        ASSERT_TRUE(rs);
        for (; !testsupport::AtEnd(rs.get()); rs->MoveNext())
            names.push_back(testsupport::ValueOf(rs.get(), u"NAME").ToText());
    }
    ASSERT_EQ(names.size(), 100u);
    ComPtr<ICMap> map = NewMap();
    map->put_Width(200);
    map->put_Height(100);
    ASSERT_TRUE(Add(map.get(), NewDataSource(gdal.Tables(), u"städte", mcTableDirect).get()));
    ComPtr<ICLayer> layer = TopLayer(map.get());
    ComPtr<IRecordset> first;
    ASSERT_EQ(layer->get_Recordset(first.put()), S_OK);
    first->MoveFirst();
    first->MoveNext();
    first->MoveNext();
    ASSERT_EQ(Text(first.get(), u"NAME"), names[2]);
    // Each entry disturbs the layer in one way. An ASSERT inside a lambda leaves only that lambda;
    // the failure is recorded and the loop below carries on with its own checks.
    const std::function<void()> interruptions[] = {
        [&] {
            ComPtr<IRectangle> extent;
            ASSERT_EQ(layer->get_Extent(extent.put()), S_OK);
        },
        [&] {
            const BStr expression(u"NAME = \"Ashe\"");
            ComPtr<IRecordset> found;
            ASSERT_EQ(layer->SearchExpression(expression.get(), found.put()), S_OK);
            EXPECT_EQ(Text(found.get(), u"NAME"), u"Ashe");
        },
        [&] {
            ComPtr<IRecordset> second;
            ASSERT_EQ(layer->get_Recordset(second.put()), S_OK);
            size_t walked = 0;
            VARIANT_BOOL eof = VARIANT_TRUE;
            for (second->get_EOF(&eof); !eof; second->MoveNext(), second->get_EOF(&eof)) ++walked;
            EXPECT_EQ(walked, names.size());
        },
        [&] {
            HostBitmap bitmap(200, 100);
            ASSERT_EQ(map->DrawMapHdc(bitmap.Handle(), 0, 0, VARIANT_TRUE), S_OK);
        },
    };
    // The index `first` should stand on. It starts at 2 after the two moves and grows by one per
    // interruption, so the four of them check records 2 to 5 and leave it at 6.
    size_t at = 2;
    for (const auto& interrupt : interruptions) {
        interrupt();
        VARIANT_BOOL eof = VARIANT_TRUE;
        first->get_EOF(&eof);
        ASSERT_FALSE(eof);
        EXPECT_EQ(Text(first.get(), u"NAME"), names[at]);
        ComPtr<ICShape> shape;
        // The shape is read as well as the name, since geometry and attributes must come from the
        // same undisturbed record.
        EXPECT_EQ(first->get_Shape(shape.put()), S_OK);
        first->MoveNext();
        ++at;
    }
    std::vector<std::u16string> rest;
    VARIANT_BOOL eof = VARIANT_TRUE;
    for (first->get_EOF(&eof); !eof; first->MoveNext(), first->get_EOF(&eof))
        rest.push_back(Text(first.get(), u"NAME"));
    // The remaining records must be names[6] to names[99], 94 in all, in order. A cursor that lost
    // its place would repeat, skip or end early here.
    EXPECT_EQ(rest, std::vector<std::u16string>(names.begin() + static_cast<long>(at), names.end()));
}

// A record whose geometry has an infinite or NaN coordinate reads as an
// empty shape, in a MIF table and in a database table alike: the
// Recordset reaches it and its Shape has no parts and an empty extent.
TEST(DatabaseLayersTest, RecordsWithNonFiniteCoordinatesReadAsEmptyShapes) {
    testsupport::TempFolder temp;
    // The line in the second record has two finite points before the infinite one. The whole
    // record must read as empty, not as a line shortened to the points that are usable.
    temp.Write("far.mif", "Version 300\nCharset \"Neutral\"\nDelimiter \",\"\nColumns 1\n  n Integer\nData\n\n"
                          "Point 1 2\nPline 3\n0 0\n1 1\n2 -inf\nPoint 4 1\n");
    temp.Write("far.mid", "1\n2\n3\n");
    const std::string db = (temp.Path() / "far.sqlite").string();
    // The points (1, 2), (NaN, 5) and (4, 1) as WKB.
    testsupport::MakeDatabase(db, "CREATE TABLE far (n INTEGER, GEOMETRY BLOB);"
                                  "INSERT INTO far VALUES (1, x'0101000000000000000000F03F0000000000000040');"
                                  "INSERT INTO far VALUES (2, x'0101000000000000000000F87F0000000000001440');"
                                  "INSERT INTO far VALUES (3, x'01010000000000000000001040000000000000F03F');");
    const struct {
        const char* name;
        std::function<bool(ICMap*)> add;
    } cases[] = {
        {"MIF", [&](ICMap* map) { return AddFile(map, (temp.Path() / "far.mif").string()); }},
        {"database", [&](ICMap* map) { return Add(map, NewDataSource(db, u"far", mcTableDirect).get()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<ICMap> map = NewMap();
        ASSERT_TRUE(c.add(map.get()));
        ComPtr<IRectangle> full;
        ASSERT_EQ(map->get_FullExtent(full.put()), S_OK);
        // Only the points (1, 2) and (4, 1) count, giving left 1, top 2, right 4, bottom 1. If
        // finite parts of the bad record leaked in, the line's (0, 0) would pull left and bottom
        // to 0, and the y of (NaN, 5) would raise the top to 5.
        EXPECT_EQ(test::ReadRect(full.get()), DRect(1, 2, 4, 1));
        ComPtr<IRecordset> records;
        ASSERT_EQ(TopLayer(map.get())->get_Recordset(records.put()), S_OK);
        VARIANT_BOOL moved = VARIANT_FALSE, eof = VARIANT_TRUE;
        // Index 1 is the second record, the one with the bad coordinate. It must be reachable by
        // index: dropping it would shift the records after it and part them from their attributes.
        ASSERT_EQ(records->MoveByIndex(1, &moved), S_OK);
        ASSERT_TRUE(moved);
        records->get_EOF(&eof);
        EXPECT_FALSE(eof);
        ComPtr<ICShape> shape;
        ASSERT_EQ(records->get_Shape(shape.put()), S_OK);
        // Starts at -1, so the 0 expected below has to come from the shape itself.
        int32_t parts = -1;
        shape->get_PartCount(&parts);
        EXPECT_EQ(parts, 0);
        ComPtr<IRectangle> extent;
        ASSERT_EQ(shape->get_Extent(extent.put()), S_OK);
        EXPECT_TRUE(test::ReadRect(extent.get()).IsEmpty());
    }
}

}  // namespace
}  // namespace korvel
