// Database layers: walking and rectangle-searching a 100,000-row SQLite
// table through the ADO data source, against SQLite itself (a plain scan,
// and its R*Tree module on the same rectangles), and a search over a
// related field against the equivalent SQL JOIN.
//
// The table holds uniformly spread points (X, Y) in 1000 x 1000 with an id;
// a second table holds a value per id. The layer walks every row and tests
// its bounds itself, as the ADO source does; the peer asks SQLite, which
// answers rectangles from its R*Tree. Data: made once in $KORVEL_BENCH_DIR
// (default /tmp/korvel-bench).
#include <korvel/ado.h>

#include "datasources/SearchArgs.h"
#include "datasources/ado/CADODS.h"
#include "datasources/expression/CExprProcessor.h"
#include "datasources/relate/CRelDS.h"
#include "platform/comrt/BStr.h"
#include "platform/comrt/WideString.h"

#include "BenchFiles.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <random>
#include <string>
#include <vector>

namespace korvel {
namespace {

// Rows get the ids 1 to kRows. The count only takes effect when Database() builds the file, so a
// new value needs the old file deleted first.
constexpr int kRows = 100000;
constexpr int kQueries = 100;
// Side of each query square in the table's units. A square covers 50 x 50 of 1000 x 1000, or
// 0.25%, so it meets about 250 of the 100,000 points, and the 100 queries together about 25,000 a
// pass.
constexpr double kQuerySize = 50;

// Returns the path of the SQLite file and builds it when no file of that name exists. An existing
// file is taken as it is, without a look at its contents, so a change to the schema, the seed or
// the row count shows only after the file is removed.
std::string Database() {
    const std::string path = (bench::WorkFolder() / "ado100k.sqlite").string();
    if (std::filesystem::exists(path)) return path;
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // BEGIN opens one transaction around all the inserts below. Without it SQLite would commit
    // each of the 300,000 inserts by itself.
    sqlite3_exec(db,
                 "BEGIN; CREATE TABLE pts (id INTEGER PRIMARY KEY, name TEXT, X REAL, Y REAL);"
                 "CREATE VIRTUAL TABLE pts_rtree USING rtree(id, minx, maxx, miny, maxy);"
                 "CREATE TABLE stats (id INTEGER PRIMARY KEY, value REAL);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* tree = nullptr;
    sqlite3_stmt* stats = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO pts VALUES (?, ?, ?, ?)", -1, &insert, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO pts_rtree VALUES (?, ?, ?, ?, ?)", -1, &tree, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO stats VALUES (?, ?)", -1, &stats, nullptr);
    // The fixed seed makes a rebuilt file hold the same data. The draws are taken in the order x,
    // y, value for each row, so another draw put between them would change every later row.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(0, 1000), value(0, 1);
    for (int i = 1; i <= kRows; ++i) {
        const double x = coordinate(random), y = coordinate(random);
        const std::string name = "point " + std::to_string(i);
        sqlite3_bind_int(insert, 1, i);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text: name ends with this pass of
        // the loop, while a binding survives sqlite3_reset.
        sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 3, x);
        sqlite3_bind_double(insert, 4, y);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        sqlite3_bind_int(tree, 1, i);
        // A point goes in as a box without extent, so minimum and maximum are equal on both axes.
        // The module stores coordinates as 32-bit floats rounded outwards, so a point very close
        // to a query's edge may be counted differently here than from the REAL columns.
        sqlite3_bind_double(tree, 2, x);
        sqlite3_bind_double(tree, 3, x);
        sqlite3_bind_double(tree, 4, y);
        sqlite3_bind_double(tree, 5, y);
        sqlite3_step(tree);
        sqlite3_reset(tree);
        // Each point gets exactly one stats row under the same id, which makes the later join one
        // to one.
        sqlite3_bind_int(stats, 1, i);
        sqlite3_bind_double(stats, 2, value(random));
        sqlite3_step(stats);
        sqlite3_reset(stats);
    }
    // The statements must be finalized before the close, because sqlite3_close refuses a
    // connection that still has open ones.
    sqlite3_finalize(insert);
    sqlite3_finalize(tree);
    sqlite3_finalize(stats);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

// Makes the same squares at every call from a fixed seed, so both rectangle benchmarks search the
// same places. Corners stop at 950, which keeps each square wholly inside the data.
std::vector<DRect> Queries() {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> corner(0, 1000 - kQuerySize);
    std::vector<DRect> out;
    for (int i = 0; i < kQueries; ++i) {
        const double x = corner(random), y = corner(random);
        // DRect takes left, top, right, bottom, with top the larger y. A corner of (100, 200)
        // gives xmin 100, ymax 250, xmax 150 and ymin 200.
        out.emplace_back(x, y + kQuerySize, x + kQuerySize, y);
    }
    return out;
}

// Opens a static, read-only recordset over the result of the SQL text, and returns null when Open
// fails.
ComPtr<_Recordset> OpenRecordset(const std::string& db, const char16_t* sql) {
    CLSID clsid{};
    CLSIDFromProgID(u"ADODB.Recordset", &clsid);
    ComPtr<_Recordset> rs;
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID__Recordset, reinterpret_cast<void**>(rs.put()));
    // This has to come before Open, since ADO lets the cursor location be changed only while the
    // recordset is closed.
    rs->put_CursorLocation(adUseClient);
    const BStr source(sql);
    const BStr connection{std::u16string_view(u"Data Source=" + FromUtf8(db))};
    VARIANT a, b;
    VariantInit(&a);
    VariantInit(&b);
    // The variants merely borrow the two strings, which source and connection own and free.
    // Calling VariantClear on them would free the strings a second time.
    a.vt = b.vt = VT_BSTR;
    a.bstrVal = source.get();
    b.bstrVal = connection.get();
    if (FAILED(rs->Open(a, b, adOpenStatic, adLockReadOnly, adCmdText))) return nullptr;
    return rs;
}

ComPtr<IGeoDS> PointLayer(const std::string& db) {
    ComPtr<_Recordset> rs = OpenRecordset(db, u"SELECT * FROM pts");
    ComPtr<IGeoDS> source;
    if (rs) OpenAdoLayer(rs.get(), DRect(), true, source.put());
    return source;
}

// Database() runs ahead of the loop, so building the file is never timed. Each pass opens a
// recordset of its own and releases it again.
void KorvelOpen(benchmark::State& state) {
    const std::string db = Database();
    for (auto _ : state) benchmark::DoNotOptimize(OpenRecordset(db, u"SELECT * FROM pts"));
}

// The layer is opened once, untimed; a pass takes a new cursor and asks for the bounds of every
// record. The sum gives the loop a result that the compiler cannot drop.
void KorvelWalk(benchmark::State& state) {
    ComPtr<IGeoDS> source = PointLayer(Database());
    for (auto _ : state) {
        ComPtr<IRecset> all;
        source->GetAllRecords(all.put());
        double sum = 0;
        for (int more = all->MoveFirst(); more; more = all->MoveNext()) {
            DRect bounds;
            all->GetBounds(&bounds);
            sum += bounds.xmin;
        }
        benchmark::DoNotOptimize(sum);
    }
}

void SqliteWalk(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(Database().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT X, Y FROM pts", -1, &st, nullptr);
    for (auto _ : state) {
        double sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW) sum += sqlite3_column_double(st, 0);
        // The reset rewinds the prepared statement, so that the next pass scans the table from its
        // first row again.
        sqlite3_reset(st);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

void KorvelRectangles(benchmark::State& state) {
    ComPtr<IGeoDS> source = PointLayer(Database());
    const auto queries = Queries();
    int64_t found = 0;
    for (auto _ : state) {
        for (const DRect& q : queries) {
            ComPtr<IRecset> cursor;
            source->SearchRect(q, cursor.put());
            // Rows are counted by walking the cursor, so the time covers stepping through the
            // answer as well as the search.
            for (int more = cursor->MoveFirst(); more; more = cursor->MoveNext()) ++found;
        }
    }
    // The total grows over all passes, so it is divided by their number to give the rows of one
    // pass, comparable with the peer's counter of the same name.
    state.counters["rows"] = double(found) / double(state.iterations());
}

void SqliteRTreeRectangles(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(Database().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    // Two boxes meet when, on both axes, each one's maximum reaches the other's minimum. The join
    // back to pts fetches the stored X and Y, so the peer pays for reading the rows too.
    sqlite3_prepare_v2(db,
                       "SELECT p.X, p.Y FROM pts_rtree r JOIN pts p ON p.id = r.id "
                       "WHERE r.maxx >= ?1 AND r.minx <= ?2 AND r.maxy >= ?3 AND r.miny <= ?4",
                       -1, &st, nullptr);
    const auto queries = Queries();
    int64_t found = 0;
    for (auto _ : state) {
        for (const DRect& q : queries) {
            sqlite3_bind_double(st, 1, q.xmin);
            sqlite3_bind_double(st, 2, q.xmax);
            sqlite3_bind_double(st, 3, q.ymin);
            sqlite3_bind_double(st, 4, q.ymax);
            while (sqlite3_step(st) == SQLITE_ROW) ++found;
            sqlite3_reset(st);
        }
    }
    state.counters["rows"] = double(found) / double(state.iterations());
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Joins stats to the point layer by id and filters on a field that only stats has. The relation
// must therefore be added before the expression is compiled, and compiled against the relating
// source rather than the base layer. Values are uniform in 0 to 1, so about 1,000 of the 100,000
// rows pass 0.99.
void KorvelRelatedSearch(benchmark::State& state) {
    const std::string db = Database();
    ComPtr<IGeoDS> base = PointLayer(db);
    ComPtr<CRelDS> relates;
    CreateRelateSource(base.get(), relates.put());
    ComPtr<_Recordset> stats = OpenRecordset(db, u"SELECT * FROM stats");
    ComPtr<CADODS> table;
    OpenAdoLayerFromObject(stats.get(), table.put());
    if (!relates->AddRelate(u"id", u"id", table.get())) {
        state.SkipWithError("relate refused");
        return;
    }
    ComPtr<IExpression> expression(new CExprProcessor);
    if (expression->Compile(relates.get(), u"value > 0.99") != S_OK) {
        state.SkipWithError("expression refused");
        return;
    }
    int64_t found = 0;
    for (auto _ : state) {
        // The region is null, so the expression is the only condition given to the search.
        SearchArgs args(nullptr, SearchArgs::kIntersect, expression.get());
        ComPtr<IRecset> cursor;
        if (relates->SearchRegion(args, cursor.put())) found += cursor->GetRecordCount();
    }
    state.counters["rows"] = double(found) / double(state.iterations());
}

void SqliteJoin(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(Database().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    // The key and the 0.99 limit must stay the same as in KorvelRelatedSearch, or the two row
    // counters no longer describe the same question.
    sqlite3_prepare_v2(db, "SELECT p.id FROM pts p JOIN stats s ON p.id = s.id WHERE s.value > 0.99", -1, &st, nullptr);
    int64_t found = 0;
    for (auto _ : state) {
        while (sqlite3_step(st) == SQLITE_ROW) ++found;
        sqlite3_reset(st);
    }
    state.counters["rows"] = double(found) / double(state.iterations());
    sqlite3_finalize(st);
    sqlite3_close(db);
}

BENCHMARK(KorvelOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(KorvelWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(KorvelRectangles)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteRTreeRectangles)->Unit(benchmark::kMillisecond);
// Iterations(3) fixes the number of passes instead of letting the library choose one from the
// running time.
BENCHMARK(KorvelRelatedSearch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SqliteJoin)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvel

BENCHMARK_MAIN();
