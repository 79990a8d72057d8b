// Filter expressions over a million records: an expression compiled once
// and evaluated record by record (each field read as a VARIANT, as a data
// source hands it over), against SQLite evaluating the equivalent WHERE
// clause over the same rows in an in-memory table. Both count the matches;
// the counts must agree. After the runs, the ratio of the two times is
// printed per expression.
//
// Beside them, the LIKE matcher alone over the same million names against
// glibc's fnmatch with case folding.
#include "datasources/IGeoDS.h"
#include "datasources/IRecset.h"
#include "datasources/expression/CExprProcessor.h"
#include "datasources/expression/WildcardMatch.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/WideString.h"

#include <benchmark/benchmark.h>
#include <fnmatch.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace korvel {
namespace {

constexpr int kRows = 1000000;

// The table held by columns: the same index in all four vectors makes one row, so they must stay
// equally long.
struct Rows {
    std::vector<std::string> name, continent;
    std::vector<int32_t> pop;
    std::vector<double> area;
};

// Builds the rows on first use and keeps them until the program exits. RowRecord and the SQLite
// bindings hold references into them and depend on that lifetime. The fixed seed gives every run
// the same rows.
const Rows& TheRows() {
    static const Rows rows = [] {
        Rows r;
        const char* continents[] = {"Africa", "Asia", "Europe", "Oceania", "North America", "South America",
                                    "Antarctica"};
        const char* syllables[] = {"San", "ta", "Ko", "rel", "mi", "Vo", "ba", "ne", "Lu", "sk"};
        std::mt19937 random(11);
        std::uniform_int_distribution<int> pick(0, 9), continent(0, 6), length(2, 4);
        std::uniform_int_distribution<int32_t> pop(0, 2000000);
        std::uniform_real_distribution<double> area(0.5, 100.0);
        for (int i = 0; i < kRows; ++i) {
            std::string name;
            // A name is two to four syllables run together, such as "San" and "ta" for "Santa",
            // which the queries look for.
            for (int k = length(random); k > 0; --k) name += syllables[pick(random)];
            r.name.push_back(name);
            r.continent.push_back(continents[continent(random)]);
            r.pop.push_back(pop(random));
            r.area.push_back(area(random));
        }
        return r;
    }();
    return rows;
}

// One row of TheRows() at a time, read as a source's record is.
class RowRecord final : public IShapeAttr {
public:
    // The texts are converted to UTF-16 here, once, so that the timed loop does not pay for it.
    // Numbers are read in place from the shared rows.
    explicit RowRecord(const Rows& rows) : rows_(rows) {
        for (const auto& n : rows.name) names_.push_back(FromUtf8(n));
        for (const auto& c : rows.continent) continents_.push_back(FromUtf8(c));
    }
    // Selects the row that the getters answer for. The caller sets it before each evaluation and
    // keeps it within the table, as the getters do not check it.
    int row = 0;

    HRESULT QueryInterface(REFIID, void**) override { return E_ABORT; }
    // The counts are fixed and Release destroys nothing, because the record lives on the
    // benchmark's stack and not under its references.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    // The typed getters report no value; a field's content is handed out only through GetValue.
    int GetString(int, IString*) override { return 0; }
    int GetInteger(int, int32_t*) override { return 0; }
    int GetDouble(int, double*) override { return 0; }
    // Returns 1 with the value filled in, or 0 with an empty VARIANT for an unknown field number.
    // The case numbers must follow the order of the names in GetFieldName: 1 is POP here and
    // there.
    int GetValue(int field, VARIANT* value) override {
        VariantInit(value);
        const size_t r = static_cast<size_t>(row);
        switch (field) {
            case 0: return Text(names_[r], value);
            case 1: value->vt = VT_I4, value->lVal = rows_.pop[r]; return 1;
            case 2: value->vt = VT_R8, value->dblVal = rows_.area[r]; return 1;
            case 3: return Text(continents_[r], value);
            default: return 0;
        }
    }
    // Feature ids count from 0, whereas SQLite's rowids for the same rows count from 1.
    int GetFeatureID(VARIANT* value) override {
        VariantInit(value);
        value->vt = VT_I4;
        value->lVal = row;
        return 1;
    }
    int GetFieldCount() override { return 4; }
    int GetFieldName(int field, IString* name) override {
        static const char16_t* names[] = {u"NAME", u"POP", u"AREA", u"CONTINENT"};
        return field >= 0 && field < 4 ? name->SetText(names[field]) : 0;
    }
    int GetFieldWidth(int) override { return 10; }
    int GetFieldDecimals(int) override { return 0; }
    int GetFieldType(int) override { return FieldType::Unknown; }

private:
    // Every read allocates a new BSTR, which passes to the receiver to free. The cost of that
    // allocation belongs to the time measured for text fields.
    static int Text(const std::u16string& s, VARIANT* value) {
        value->bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
        value->vt = VT_BSTR;
        return 1;
    }
    const Rows& rows_;
    std::vector<std::u16string> names_, continents_;
};

// One question in both languages. The label joins the two results in PrintRatios, so it must be
// unique, and both forms must select the same rows.
struct Query {
    const char* label;
    const char16_t* expression;
    const char* where;
};

// In "arithmetic" the parity tests differ because the ids start at different numbers: row index 4
// has FEATUREID 4, with 4 Mod 2 = 0, and rowid 5, with 5 % 2 = 1.
const Query kQueries[] = {
    {"numbers", u"POP > 500000 And AREA < 50", "pop > 500000 AND area < 50"},
    {"text", u"CONTINENT = \"Africa\" Or LIKE(NAME, \"San*\")", "continent = 'Africa' OR name LIKE 'San%'"},
    {"arithmetic", u"POP / AREA > 20000 And FEATUREID Mod 2 = 0", "pop / area > 20000 AND rowid % 2 = 1"},
    // PCase is a script function that builds its result a character at a
    // time; names have no blanks, so SQLite's form is the same test.
    {"pcase", u"PCase(NAME) = \"Santa\" Or PCase(CONTINENT) = \"North America\"",
     "upper(substr(name, 1, 1)) || lower(substr(name, 2)) = 'Santa' OR continent = 'North America'"},
};

struct Result {
    double seconds = 0;
    int64_t matches = -1;
};
// Seconds per pass and matches, by label; the peer is SQLite, or fnmatch
// for "wildcard".
std::map<std::string, Result> korvelResults, peerResults;

// Compiles the expression once, outside the timing, then evaluates it for every row. It keeps its
// own clock beside the library's so that PrintRatios has the seconds after the runs.
void KorvelFilter(benchmark::State& state, const Query& query) {
    RowRecord record(TheRows());
    ComPtr<IExpression> expression(new CExprProcessor);
    if (expression->Compile(&record, query.expression) != S_OK) {
        state.SkipWithError("the expression does not compile");
        return;
    }
    int64_t matches = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Starting again at zero in each pass makes the reported number the matches of one pass
        // and not a running total.
        matches = 0;
        for (int i = 0; i < kRows; ++i) {
            record.row = i;
            int value = 0;
            // A row counts only if the evaluation succeeds and gives a nonzero value, so a failed
            // evaluation is treated as no match.
            if (expression->EvaluateBool(&record, &value) && value) ++matches;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // This kind of counter is multiplied by the iterations and divided by the time, which turns
    // the rows of one pass into rows per second.
    state.counters["rows"] = benchmark::Counter(static_cast<double>(kRows), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["matches"] = static_cast<double>(matches);
    // The library may call this function several times while it settles the number of iterations.
    // The assignment replaces the earlier entry, so the last call's figures remain.
    korvelResults[query.label] = {seconds / static_cast<double>(state.iterations()), matches};
}

// Loads the shared rows into an in-memory table, in order and in one transaction. With no key
// column declared, SQLite numbers them from 1, so row index i becomes rowid i + 1, which the
// "arithmetic" query relies on.
struct Database {
    sqlite3* db = nullptr;
    Database() {
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, "CREATE TABLE t(name TEXT, pop INTEGER, area REAL, continent TEXT); BEGIN", nullptr, nullptr,
                     nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?, ?)", -1, &insert, nullptr);
        const Rows& rows = TheRows();
        for (size_t i = 0; i < rows.pop.size(); ++i) {
            // SQLITE_STATIC lets the binding point at the string without copying it. That holds
            // because TheRows() finishes building before this constructor does, so at exit its
            // rows are destroyed after the static database.
            sqlite3_bind_text(insert, 1, rows.name[i].c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int(insert, 2, rows.pop[i]);
            sqlite3_bind_double(insert, 3, rows.area[i]);
            sqlite3_bind_text(insert, 4, rows.continent[i].c_str(), -1, SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    ~Database() { sqlite3_close(db); }
};

void SqliteFilter(benchmark::State& state, const Query& query) {
    // Loaded at the first call, ahead of any timed loop, and then shared by all the SQLite
    // queries.
    static Database database;
    sqlite3_stmt* statement = nullptr;
    const std::string sql = std::string("SELECT count(*) FROM t WHERE ") + query.where;
    if (sqlite3_prepare_v2(database.db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(database.db));
        return;
    }
    int64_t matches = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        sqlite3_reset(statement);
        // count(*) yields a single row, so this one step does the whole scan. The reset before it
        // lets the statement run again in the next pass.
        if (sqlite3_step(statement) == SQLITE_ROW) matches = sqlite3_column_int64(statement, 0);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    sqlite3_finalize(statement);
    state.counters["rows"] = benchmark::Counter(static_cast<double>(kRows), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["matches"] = static_cast<double>(matches);
    peerResults[query.label] = {seconds / static_cast<double>(state.iterations()), matches};
}

// Asks for an a, later an n, and an e at the very end: "tane" matches, "neta" does not. Both
// matchers take this same pattern.
const char* const kPattern = "*a*n*e";

// Names and pattern are converted to UTF-16 before the clock starts, so only the matching is
// timed; fnmatch reads the narrow strings as they are.
void KorvelWildcard(benchmark::State& state) {
    std::vector<std::u16string> names;
    for (const auto& n : TheRows().name) names.push_back(FromUtf8(n));
    const std::u16string pattern = FromUtf8(kPattern);
    int64_t matches = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        matches = 0;
        for (const auto& n : names) matches += WildcardMatch(n.c_str(), pattern.c_str()) ? 1 : 0;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["matches"] = static_cast<double>(matches);
    korvelResults["wildcard"] = {seconds / static_cast<double>(state.iterations()), matches};
}

void FnmatchWildcard(benchmark::State& state) {
    const auto& names = TheRows().name;
    int64_t matches = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        matches = 0;
        // fnmatch returns 0 for a match, hence the comparison.
        for (const auto& n : names) matches += fnmatch(kPattern, n.c_str(), FNM_CASEFOLD) == 0 ? 1 : 0;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["matches"] = static_cast<double>(matches);
    peerResults["wildcard"] = {seconds / static_cast<double>(state.iterations()), matches};
}

// Registers at run time because each benchmark's name and argument come from kQueries, so a new
// entry there gets both its runs without further code.
void RegisterAll() {
    for (const Query& q : kQueries) {
        benchmark::RegisterBenchmark((std::string("Korvel/") + q.label).c_str(), KorvelFilter, q)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("SQLite/") + q.label).c_str(), SqliteFilter, q)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("Korvel/wildcard", KorvelWildcard)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("fnmatch/wildcard", FnmatchWildcard)->Unit(benchmark::kMillisecond);
}

// Prints one line for each label that has results from both sides; a label is passed over if
// either run was filtered out or stopped with an error. The ratio is Korvel's time over the
// peer's, so 150 ms against 100 ms prints 1.50. Differing counts are marked in the line but do not
// change the exit code.
void PrintRatios() {
    std::printf("\n%-12s %12s %12s %8s  %s\n", "expression", "korvel ms", "peer ms", "ratio", "matches");
    std::vector<std::string> labels;
    for (const Query& q : kQueries) labels.push_back(q.label);
    labels.push_back("wildcard");  // the peer is fnmatch
    for (const std::string& label : labels) {
        const auto k = korvelResults.find(label), s = peerResults.find(label);
        if (k == korvelResults.end() || s == peerResults.end()) continue;
        std::printf("%-12s %12.1f %12.1f %8.2f  %lld%s\n", label.c_str(), k->second.seconds * 1e3, s->second.seconds * 1e3,
                    k->second.seconds / s->second.seconds, static_cast<long long>(k->second.matches),
                    k->second.matches == s->second.matches ? "" : "  (the peer disagrees!)");
    }
}

}  // namespace
}  // namespace korvel

// The order matters: Initialize takes the library's own flags out of argv, registration must
// precede the run, and the ratios can be printed only once the runs have filled the result maps.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    korvel::RegisterAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    korvel::PrintRatios();
    return 0;
}
