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
#include "datasources/support/DataSourceTestSupport.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <fstream>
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

}  // namespace
}  // namespace korvel
