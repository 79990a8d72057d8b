// Filter expressions on real shapefiles select the same records that GDAL
// selects with the equivalent attribute filter (`ogrinfo -where`), for the
// predicates both languages share: comparisons, arithmetic, And/Or/Not,
// LIKE patterns written in the data's own case (OGR compares LIKE with
// regard to case and "=" without), and the feature id.
#include "datasources/IRecset.h"
#include "datasources/SearchArgs.h"
#include "datasources/expression/CExprProcessor.h"
#include "datasources/shape/OpenVectorDataSource.h"
#include "datasources/support/DataSourceTestSupport.h"
#include "datasources/support/OgrOracle.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

namespace korvel {
namespace {

using namespace testsupport;

// Checks our expression language against GDAL on real tables. The first test runs each filter
// through both a layer search and an OGR attribute filter and compares the selected record ids;
// the second evaluates one label for each county and compares it with text built from GDAL's
// values. Both depend on the two sides numbering records alike, since ids are compared directly
// and also used as row indexes. The paths are relative and resolved by the test data helpers;
// tests are skipped when the data is missing.
const char* const kCountries = "python3-geopandas/naturalearth_lowres/naturalearth_lowres.shp";
const char* const kCities = "python3-geopandas/naturalearth_cities/naturalearth_cities.shp";
const char* const kCounties = "r-cran-sf/nc.shp";

// Both texts must state the same condition, each in its own syntax: double quotes against single
// ones, * and ? against % and _, Mod against %, FEATUREID against FID.
struct Filter {
    const char* file;
    const char16_t* expression;
    const char* where;
};

// A new row has to select at least one record and use one of the three files the test looks for.
// In SQL an apostrophe inside a text is doubled, so *'* becomes '%''%'. The accented letter is one
// UTF-16 unit on our side and two UTF-8 bytes on GDAL's.
const Filter kFilters[] = {
    {kCountries, u"pop_est > 100000000", "pop_est > 100000000"},
    {kCountries, u"continent = \"Africa\"", "continent = 'Africa'"},
    {kCountries, u"continent = \"Europe\" And pop_est < 5000000", "continent = 'Europe' AND pop_est < 5000000"},
    {kCountries, u"LIKE(name, \"*land\")", "name LIKE '%land'"},
    {kCountries, u"LIKE(name, \"?a*\")", "name LIKE '_a%'"},
    {kCountries, u"LIKE(name, \"S* *\")", "name LIKE 'S% %'"},
    {kCountries, u"LIKE(name, \"*'*\")", "name LIKE '%''%'"},
    {kCountries, u"gdp_md_est >= 1000000 Or continent = \"Oceania\"", "gdp_md_est >= 1000000 OR continent = 'Oceania'"},
    {kCountries, u"Not (continent = \"Asia\")", "NOT (continent = 'Asia')"},
    {kCountries, u"iso_a3 >= \"M\" And iso_a3 < \"N\"", "iso_a3 >= 'M' AND iso_a3 < 'N'"},
    {kCountries, u"pop_est / 1000 > gdp_md_est", "pop_est / 1000 > gdp_md_est"},
    {kCountries, u"CONTINENT <> \"Antarctica\" And POP_EST < 1000000", "continent <> 'Antarctica' AND pop_est < 1000000"},
    {kCountries, u"FEATUREID < 10 Or FeatureId >= 170", "FID < 10 OR FID >= 170"},
    {kCities, u"LIKE(name, \"San*\")", "name LIKE 'San%'"},
    {kCities, u"name = \"Paris\"", "name = 'Paris'"},
    {kCities, u"LIKE(name, \"*\u00E9\")", "name LIKE '%\xC3\xA9'"},
    {kCities, u"FEATUREID >= 200", "FID >= 200"},
    {kCounties, u"AREA > 0.1", "AREA > 0.1"},
    {kCounties, u"BIR74 >= 1000 And SID74 <= 1", "BIR74 >= 1000 AND SID74 <= 1"},
    {kCounties, u"NAME = \"Wake\" Or NAME = \"Durham\"", "NAME = 'Wake' OR NAME = 'Durham'"},
    {kCounties, u"CRESS_ID Mod 7 = 3", "CRESS_ID % 7 = 3"},
    {kCounties, u"LIKE(FIPS, \"371*\")", "FIPS LIKE '371%'"},
    {kCounties, u"SID79 / BIR79 * 1000 > 3", "SID79 / BIR79 * 1000 > 3"},
    {kCounties, u"NWBIR74 * 2 > BIR74", "NWBIR74 * 2 > BIR74"},
    {kCounties, u"Not LIKE(NAME, \"*e*\")", "NOT (NAME LIKE '%e%')"},
    {kCounties, u"AREA - 0.1 <= 0.01 Or PERIMETER >= 3", "AREA - 0.1 <= 0.01 OR PERIMETER >= 3"},
};

std::set<int32_t> OgrIds(const std::string& path, const char* where) {
    std::set<int32_t> ids;
    OgrDataset ds(path);
    // A file that does not open gives an empty set, which the caller reports because it expects
    // some records.
    if (!ds) return ids;
    OGRLayerH layer = ds.Layer();
    EXPECT_EQ(OGR_L_SetAttributeFilter(layer, where), OGRERR_NONE) << where;
    OGR_L_ResetReading(layer);
    // Each feature read belongs to the caller, so it is destroyed as soon as its id is taken.
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        ids.insert(static_cast<int32_t>(OGR_F_GetFID(feature)));
        OGR_F_Destroy(feature);
    }
    return ids;
}

// The records a layer search with this expression and no region selects.
std::set<int32_t> OurIds(IGeoDS* source, const char16_t* expression) {
    ComPtr<IExpression> filter(new CExprProcessor);
    // Compiling needs the field list of this source, because names in the expression are resolved
    // against it. On failure the processor's own error text goes into the report.
    if (filter->Compile(source->GetFieldDesc(), expression) != S_OK) {
        CIStr error;
        filter->GetErrorText(&error);
        ADD_FAILURE() << "does not compile: " << ToUtf8(expression) << ToUtf8(error.Text());
        return {};
    }
    // The arguments receive a plain pointer, so the filter is declared before them and the cursor
    // and is released after both.
    SearchArgs args(nullptr, SearchArgs::kIntersect, filter.get());
    ComPtr<IRecset> cursor;
    if (!source->SearchRegion(args, cursor.put()) || !cursor) return {};
    const std::vector<int32_t> ids = WalkIdsFromCurrent(cursor.get());
    return {ids.begin(), ids.end()};
}

TEST(ExpressionRealData, FiltersSelectWhatOgrSelects) {
    // The files are looked for before the first filter runs, so a missing one does not show up as
    // a failed open halfway through.
    for (const char* file : {kCountries, kCities, kCounties})
        if (RealData(file).empty()) KORVEL_DATA_SKIP() << file << " missing: run scripts/fetch-test-data";
    for (const Filter& f : kFilters) {
        const std::string path = RealData(f.file);
        ComPtr<IGeoDS> source;
        // Zeroed, so that the failure message prints as an empty text if nothing was written to
        // it.
        char16_t error[kOpenErrorCapacity] = {};
        ASSERT_EQ(CreateShapefileSource(FromUtf8(path), u"", source.put(), error), 1) << ToUtf8(error);
        const std::set<int32_t> expected = OgrIds(path, f.where);
        // Two empty sets would be equal, so a filter that both sides fail to match would pass
        // unnoticed without this.
        EXPECT_FALSE(expected.empty()) << f.where << ": the table should select something";
        EXPECT_EQ(OurIds(source.get(), f.expression), expected) << ToUtf8(f.expression) << " vs " << f.where;
    }
}

// Label texts: an expression evaluated to text for every county equals the
// text built from GDAL's reading of the same fields.
TEST(ExpressionRealData, LabelTextsMatchOgrValues) {
    KORVEL_REQUIRE_DATA(path, kCounties);
    const OgrLayer ogr = ReadWithOgr(path);
    // -1 marks a column not found. The assertions after the loop stop the test before such an
    // index is cast to a huge size_t.
    int name = -1, cress = -1, area = -1;
    for (size_t i = 0; i < ogr.fields.size(); ++i) {
        if (ogr.fields[i].name == "NAME") name = static_cast<int>(i);
        if (ogr.fields[i].name == "CRESS_ID") cress = static_cast<int>(i);
        if (ogr.fields[i].name == "AREA") area = static_cast<int>(i);
    }
    ASSERT_GE(name, 0);
    ASSERT_GE(cress, 0);
    ASSERT_GE(area, 0);

    ComPtr<IGeoDS> source;
    char16_t error[kOpenErrorCapacity] = {};
    ASSERT_EQ(CreateShapefileSource(FromUtf8(path), u"", source.put(), error), 1) << ToUtf8(error);
    ComPtr<IExpression> label(new CExprProcessor);
    // Name is written in another case than the column NAME, so the lookup must ignore case. A
    // county Ashe with CRESS_ID 5 and AREA 0.114 gives "ASHE #5"; an area above 0.2 would add "
    // large".
    ASSERT_EQ(label->Compile(source->GetFieldDesc(),
                             u"UCase(Name) & \" #\" & CRESS_ID & IIF(AREA > 0.2, \" large\", \"\")"),
              S_OK);
    // Left at its defaults, with no region or filter given, so that the search covers all
    // counties; the count at the end confirms it.
    SearchArgs all;
    ComPtr<IRecset> cursor;
    ASSERT_TRUE(source->SearchRegion(all, cursor.put()) && cursor);
    int records = 0;
    // The search already leaves the cursor on its first record, so the body runs before MoveNext;
    // moving first would skip that county.
    do {
        VARIANT id;
        VariantInit(&id);
        ASSERT_TRUE(cursor->GetFeatureID(&id));
        // The feature id serves as the index into GDAL's rows, which pairs the two readings
        // without relying on the cursor's order.
        const auto& row = ogr.values.at(static_cast<size_t>(id.lVal));
        std::string expected = row[static_cast<size_t>(name)].text;
        // The cast matters because toupper is undefined for negative char values. Going byte by
        // byte matches UCase only for plain ASCII names.
        for (char& c : expected) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        expected += " #" + std::to_string(row[static_cast<size_t>(cress)].integer);
        if (row[static_cast<size_t>(area)].real > 0.2) expected += " large";

        ComPtr<IShapeAttr> attributes;
        ASSERT_TRUE(cursor->GetAttributes(attributes.put()));
        CIStr text;
        ASSERT_EQ(label->EvaluateString(attributes.get(), &text), 1);
        EXPECT_EQ(ToUtf8(text.Text()), expected);
        ++records;
    } while (cursor->MoveNext());
    // Catches a cursor that stops early or visits a record twice, which the comparison of each row
    // would not notice.
    EXPECT_EQ(records, ogr.count);
}

}  // namespace
}  // namespace korvel
