// The expression examples of README.md, read from the README itself, run on
// the countries of Natural Earth: every condition compiles and selects some
// records but not all, every text expression gives a text for every record,
// and where the table below knows the answer (counted by OGR's SQLite
// dialect over the same file) it is that answer. The forms the README calls
// refused are refused.
#include "datasources/IRecset.h"
#include "datasources/SearchArgs.h"
#include "datasources/expression/CExprProcessor.h"
#include "datasources/shape/OpenVectorDataSource.h"
#include "datasources/recordset/CStatistics.h"
#include "datasources/support/DataSourceTestSupport.h"
#include "support/TempFolder.h"
#include "support/TestData.h"

#include <shapefil.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace korvel {
namespace {

using namespace testsupport;

const char* const kCountries = "python3-geopandas/naturalearth_lowres/naturalearth_lowres.shp";

// The lines of the README's fenced block whose info string is `info`.
std::vector<std::string> ReadmeBlock(const std::string& info) {
    std::ifstream readme(std::string(KORVEL_SOURCE_DIR) + "/README.md");
    std::vector<std::string> lines;
    std::string line;
    bool inside = false;
    while (std::getline(readme, line)) {
        if (!inside) {
            inside = line == "```" + info;
        } else if (line.rfind("```", 0) == 0) {
            break;
        } else if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

// `SELECT count(*) ... WHERE` with OGR's SQLite dialect, for the README's conditions.
const std::map<std::string, size_t> kSelected = {
    {"continent = \"Europe\" And pop_est > 10000000", 15},     // continent = 'Europe' AND pop_est > 10000000
    {"Like(name, \"F*\") Or Like(name, \"?ran*\")", 6},         // name LIKE 'F%' OR name LIKE '_ran%'
    {"Not (continent = \"Africa\" Or continent = \"Asia\") And Len(name) > 10", 16},
    {"FEATUREID < 10", 10},
};

// Brazil's row: name Brazil, iso_a3 BRA, pop_est 211049527.
const std::map<std::string, std::string> kBrazil = {
    {"UCase(name) & \" (\" & iso_a3 & \")\"", "BRAZIL (BRA)"},
    {"PCase(LCase(name)) & IIf(pop_est > 100000000, \" *\", \"\")", "Brazil *"},
    {"Left(name, 3) & \": \" & FormatNumber(pop_est / 1000000, 1) & \" M\"", "Bra: 211.0 M"},
};

class ReadmeExpressions : public ::testing::Test {
protected:
    void SetUp() override {
        path = RealData(kCountries);
        if (path.empty()) KORVEL_DATA_SKIP() << kCountries << " missing: run scripts/fetch-test-data";
        char16_t error[kOpenErrorCapacity] = {};
        ASSERT_EQ(CreateShapefileSource(FromUtf8(path), u"", source.put(), error), 1) << ToUtf8(error);
    }

    ComPtr<IExpression> Compiled(const std::string& text) {
        ComPtr<IExpression> e(new CExprProcessor);
        if (e->Compile(source->GetFieldDesc(), FromUtf8(text).c_str()) != S_OK) return nullptr;
        return e;
    }

    // Calls `visit` with the attributes of every record.
    template <typename Visit>
    size_t EachRecord(Visit visit) {
        SearchArgs all;
        ComPtr<IRecset> cursor;
        if (!source->SearchRegion(all, cursor.put()) || !cursor) return 0;
        size_t records = 0;
        do {
            ComPtr<IShapeAttr> attributes;
            if (!cursor->GetAttributes(attributes.put())) return records;
            visit(attributes.get());
            ++records;
        } while (cursor->MoveNext());
        return records;
    }

    std::string path;
    ComPtr<IGeoDS> source;
};

TEST_F(ReadmeExpressions, ConditionsSelectSomeRecords) {
    const std::vector<std::string> conditions = ReadmeBlock("vb filter");
    ASSERT_FALSE(conditions.empty()) << "README has no ```vb filter block";
    for (const std::string& text : conditions) {
        SCOPED_TRACE(text);
        ComPtr<IExpression> filter = Compiled(text);
        ASSERT_TRUE(filter) << "does not compile";
        size_t selected = 0;
        bool allEvaluated = true;
        const size_t records = EachRecord([&](IShapeAttr* record) {
            int value = -1;
            if (!filter->EvaluateBool(record, &value)) allEvaluated = false;
            if (value == 1) ++selected;
        });
        EXPECT_TRUE(allEvaluated);
        EXPECT_GT(selected, 0u);
        EXPECT_LT(selected, records);
        if (const auto known = kSelected.find(text); known != kSelected.end()) {
            EXPECT_EQ(selected, known->second);
        }
    }
}

TEST_F(ReadmeExpressions, TextsGiveATextForEveryRecord) {
    const std::vector<std::string> texts = ReadmeBlock("vb text");
    ASSERT_FALSE(texts.empty()) << "README has no ```vb text block";
    ComPtr<IExpression> name = Compiled("name");
    ASSERT_TRUE(name);
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        ComPtr<IExpression> label = Compiled(text);
        ASSERT_TRUE(label) << "does not compile";
        size_t empty = 0;
        std::string brazil;
        EachRecord([&](IShapeAttr* record) {
            CIStr out;
            if (label->EvaluateString(record, &out) != 1 || out.Text().empty()) ++empty;
            CIStr country;
            if (name->EvaluateString(record, &country) == 1 && country.Text() == u"Brazil") brazil = ToUtf8(out.Text());
        });
        EXPECT_EQ(empty, 0u);
        if (const auto known = kBrazil.find(text); known != kBrazil.end()) {
            EXPECT_EQ(brazil, known->second);
        }
    }
}

// What the README says the language refuses: brackets around field names
// and the infix Like.
TEST_F(ReadmeExpressions, RefusedFormsAreRefused) {
    for (const char* text : {"[continent] = \"Europe\"", "name Like \"F*\"", "[name] <> \"\""}) {
        SCOPED_TRACE(text);
        ComPtr<IExpression> e = Compiled(text);
        bool refused = !e;
        if (e) {
            int value = 0;
            EachRecord([&](IShapeAttr* record) {
                if (!e->EvaluateBool(record, &value)) refused = true;
            });
        }
        EXPECT_TRUE(refused);
    }
}

// Conditions the README says select nothing, without failing: a number is
// no condition, and a record whose expression raises an error is left
// out. Written as the README says, the number selects every country.
TEST_F(ReadmeExpressions, ConditionsThatSelectNothing) {
    const std::vector<std::string> conditions = ReadmeBlock("vb none");
    ASSERT_FALSE(conditions.empty()) << "README has no ```vb none block";
    for (const std::string& text : conditions) {
        SCOPED_TRACE(text);
        ComPtr<IExpression> filter = Compiled(text);
        ASSERT_TRUE(filter) << "does not compile";
        size_t selected = 0;
        EachRecord([&](IShapeAttr* record) {
            int value = 0;
            if (filter->EvaluateBool(record, &value) && value) ++selected;
        });
        EXPECT_EQ(selected, 0u);
    }
    // `SELECT count(*) ... WHERE pop_est <> 0` with OGR's SQLite dialect.
    for (const char* text : {"CBool(pop_est)", "pop_est <> 0"}) {
        SCOPED_TRACE(text);
        ComPtr<IExpression> filter = Compiled(text);
        ASSERT_TRUE(filter);
        size_t selected = 0;
        EachRecord([&](IShapeAttr* record) {
            int value = 0;
            if (filter->EvaluateBool(record, &value) && value) ++selected;
        });
        EXPECT_EQ(selected, 177u);
    }
}

// The limits the README gives, on the countries' fields: at the limit the
// expression compiles and selects, one step beyond it fails to compile
// with "Out of stack space"; a text of 2^22 characters is made, one more
// makes the record fail.
TEST_F(ReadmeExpressions, LimitsOfOneExpression) {
    auto repeat = [](const std::string& piece, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += piece;
        return out;
    };
    struct LimitCase {
        const char* reason;
        int limit;
        std::function<std::string(int)> text;
    };
    const LimitCase cases[] = {
        {"parentheses", 197, [&](int n) { return repeat("(", n) + "pop_est > 1" + repeat(")", n); }},
        {"Not", 196, [&](int n) { return repeat("Not ", n) + "(pop_est > 1)"; }},
        {"calls", 98, [&](int n) { return repeat("Abs(", n) + "pop_est" + repeat(")", n) + " > 1"; }},
        {"terms of Or", 998, [&](int n) { return "pop_est > 1" + repeat(" Or pop_est > 1", n - 1); }},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.reason);
        ComPtr<IExpression> atLimit = Compiled(c.text(c.limit));
        ASSERT_TRUE(atLimit);
        size_t selected = 0;
        EachRecord([&](IShapeAttr* record) {
            int value = 0;
            if (atLimit->EvaluateBool(record, &value) && value) ++selected;
        });
        EXPECT_EQ(selected, 177u);
        ComPtr<CExprProcessor> beyond(new CExprProcessor);
        EXPECT_NE(beyond->Compile(source->GetFieldDesc(), FromUtf8(c.text(c.limit + 1)).c_str()), S_OK);
        EXPECT_EQ(beyond->ErrorDescription(), u"Out of stack space");
    }
    for (const auto& [text, evaluates] : {std::pair{"Len(String(4194304, \"a\")) > 0", true},
                                          std::pair{"Len(String(4194304, \"a\") & \"b\") > 0", false}}) {
        SCOPED_TRACE(text);
        ComPtr<IExpression> e = Compiled(text);
        ASSERT_TRUE(e);
        size_t records = 0, evaluated = 0;
        EachRecord([&](IShapeAttr* record) {
            if (records++ > 0) return;  // one record is enough
            int value = 0;
            evaluated += e->EvaluateBool(record, &value) == 1;
        });
        EXPECT_EQ(evaluated, evaluates ? 1u : 0u);
    }
}

// What the README says blanks read as, on a table with a blank number, a
// number of '*'s, blank dates and a text with leading blanks.
TEST(ReadmeBlanks, BlanksReadAsZeroAndStatisticsCountThem) {
    testsupport::TempFolder folder;
    const std::string base = (folder.Path() / "blanks").string();
    SHPHandle shp = SHPCreate(base.c_str(), SHPT_POINT);
    DBFHandle dbf = DBFCreate(base.c_str());
    DBFAddField(dbf, "lifeExp", FTDouble, 8, 2);
    DBFAddNativeFieldType(dbf, "born", 'D', 8, 0);
    DBFAddField(dbf, "name", FTString, 10, 0);
    const char* rows[4][3] = {{"   70.50", "20200101", "  Paris   "},
                              {"        ", "        ", "Lyon      "},
                              {"********", "19991231", " Nice     "},
                              {"   60.25", "        ", "Metz      "}};
    for (int i = 0; i < 4; ++i) {
        double x = i, y = i;
        SHPObject* o = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
        SHPWriteObject(shp, -1, o);
        SHPDestroyObject(o);
        for (int f = 0; f < 3; ++f) DBFWriteAttributeDirectly(dbf, i, f, const_cast<char*>(rows[i][f]));
    }
    SHPClose(shp);
    DBFClose(dbf);
    ComPtr<IGeoDS> source;
    ASSERT_EQ(CreateShapefileSource(FromUtf8(base + ".shp"), u"", source.put(), nullptr), 1);

    // Each condition selects these records.
    const std::pair<const char*, std::vector<int>> conditions[] = {
        {"IsNull(lifeExp)", {}},
        {"lifeExp = 0", {1, 2}},
        {"IsNull(born)", {}},
        {"born = #12/30/1899#", {1, 3}},
        {"name = \"Paris\"", {0}},
        {"name = \"Nice\"", {2}},
    };
    auto select = [&](const char* text, ComPtr<IRecset>* cursor) {
        ComPtr<IExpression> filter(new CExprProcessor);
        if (filter->Compile(source->GetFieldDesc(), FromUtf8(text).c_str()) != S_OK) return false;
        SearchArgs args(nullptr, 0, filter.get());
        return source->SearchRegion(args, cursor->put()) == 1;
    };
    for (const auto& [text, expected] : conditions) {
        SCOPED_TRACE(text);
        ComPtr<IRecset> cursor;
        std::vector<int> found;
        if (select(text, &cursor) && cursor && cursor->MoveFirst()) {
            do {
                VARIANT id;
                VariantInit(&id);
                ComPtr<IShapeAttr> attributes;
                if (cursor->GetAttributes(attributes.put()) && attributes->GetFeatureID(&id)) found.push_back(id.lVal);
                VariantClear(&id);
            } while (cursor->MoveNext());
        }
        EXPECT_EQ(found, expected);
    }

    CStatistics all;
    ComPtr<IRecset> every;
    ASSERT_EQ(source->GetAllRecords(every.put()), 1);
    ASSERT_EQ(all.Calculate(every.get(), u"lifeExp"), 1);
    EXPECT_EQ(all.Count(), 4) << "blanks are counted";
    EXPECT_DOUBLE_EQ(all.Mean(), (70.5 + 60.25) / 4);
    CStatistics known;
    ComPtr<IRecset> searched;
    ASSERT_TRUE(select("lifeExp <> 0", &searched));
    ASSERT_EQ(known.Calculate(searched.get(), u"lifeExp"), 1);
    EXPECT_EQ(known.Count(), 2);
    EXPECT_DOUBLE_EQ(known.Mean(), 65.375);
}

}  // namespace
}  // namespace korvel
