// Field statistics: hand-checked cases and, on a real table, the answers
// of SQLite through GDAL.
#include "datasources/recordset/CCStatistics.h"
#include "datasources/recordset/CStatistics.h"
#include "datasources/shape/OpenVectorDataSource.h"
#include "datasources/support/DataSourceTestSupport.h"
#include "datasources/recordset/ValueCursor.h"

#include <gdal.h>
#include <ogr_api.h>

#include <cmath>

namespace korvel {
namespace {

using testsupport::ValueCursor;

// Checks the statistics calculator against expected results from two sources. Hand-computed cases
// feed short columns of variants through a ValueCursor into Calculate, then read each figure back.
// The real-table test runs the same fields of one shapefile through Calculate and through a SQL
// query, and compares the two. The remaining tests cover reuse of one object after a failed call
// and the COM object made by the factory. Null and Numbers build the columns for the case table.
Variant Null() {
    Variant v;
    v.ptr()->vt = VT_NULL;
    return v;
}

std::vector<Variant> Numbers(std::initializer_list<double> values) {
    std::vector<Variant> out;
    for (double v : values) out.emplace_back(v);
    return out;
}

// One row of the table: the column to feed in, the expected return of Calculate in ok, and the
// expected figures. The figures are checked on failing rows too, so a failure must leave zeros.
struct StatisticsCase {
    const char* reason;
    std::vector<Variant> values;
    int ok;
    int32_t count;
    double sum, min, max, mean, deviation;
};

// The deviation divides by n - 1. For 2, 4, 4, 4, 5, 5, 7, 9 the mean is 5, the squared
// differences add up to 32, and sqrt(32 / 7) is 2.138. An empty value takes part as 0 and raises
// the count, while a null does neither.
TEST(CStatisticsTest, Cases) {
    const double nan = std::nan("");
    const StatisticsCase cases[] = {
        {"sample deviation, n - 1", Numbers({2, 4, 4, 4, 5, 5, 7, 9}), 1, 8, 40, 2, 9, 5, 2.138089935299395},
        {"one value has no deviation", Numbers({3}), 1, 1, 3, 3, 3, 3, 0},
        {"nulls are skipped", {Null(), Variant(5.0), Variant(7.0)}, 1, 2, 12, 5, 7, 6, std::sqrt(2.0)},
        {"all null: mean 0 / 0", {Null(), Null()}, 1, 0, 0, 0, 0, nan, 0},
        {"an empty value counts as 0", {Variant(), Variant(4.0)}, 1, 2, 4, 0, 4, 2, std::sqrt(8.0)},
        {"numeric text converts", {Variant(u"12"), Variant(int32_t{4})}, 1, 2, 16, 4, 12, 8, std::sqrt(32.0)},
        {"text that is no number fails all", {Variant(u"12"), Variant(u"abc")}, 0, 0, 0, 0, 0, 0, 0},
        {"no records fails", {}, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const StatisticsCase& c : cases) {
        SCOPED_TRACE(c.reason);
        ComPtr<IRecset> cursor(new ValueCursor(c.values, FieldType::Double));
        CStatistics s;
        // The cursor names its field "VALUE", so passing lower case here also requires the lookup
        // to ignore case.
        EXPECT_EQ(s.Calculate(cursor.get(), u"value"), c.ok);
        EXPECT_EQ(s.Count(), c.count);
        EXPECT_DOUBLE_EQ(s.Sum(), c.sum);
        EXPECT_DOUBLE_EQ(s.Min(), c.min);
        EXPECT_DOUBLE_EQ(s.Max(), c.max);
        // NaN compares unequal even to itself, so the all-null row needs its own check.
        if (std::isnan(c.mean))
            EXPECT_TRUE(std::isnan(s.Mean()));
        else
            EXPECT_DOUBLE_EQ(s.Mean(), c.mean);
        EXPECT_NEAR(s.StandardDeviation(), c.deviation, 1e-12);
    }
}

// The first call leaves a count of 2, a sum of 3 and a maximum of 2, so the zeros afterwards can
// only come from the failed second call clearing them.
TEST(CStatisticsTest, MissingFieldResetsEverything) {
    ComPtr<IRecset> cursor(new ValueCursor(Numbers({1, 2}), FieldType::Double));
    CStatistics s;
    ASSERT_EQ(s.Calculate(cursor.get(), u"VALUE"), 1);
    EXPECT_EQ(s.Calculate(cursor.get(), u"OTHER"), 0);
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.Sum(), 0);
    EXPECT_EQ(s.Max(), 0);
}

TEST(CCStatisticsTest, FactoryObjectHoldsZerosAndRefusesNullOut) {
    ComPtr<IDispatch> object;
    *object.put() = CreateStatisticsObject();
    ComPtr<IStatistics> statistics;
    ASSERT_EQ(object->QueryInterface(IID_IStatistics, reinterpret_cast<void**>(statistics.put())), S_OK);
    // Both start at 1 so that the zeros read below prove the getters wrote to them.
    double value = 1;
    int32_t count = 1;
    EXPECT_EQ(statistics->get_Mean(&value), S_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(statistics->get_Count(&count), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(statistics->get_StDev(nullptr), E_POINTER);
}

// SQLite's aggregates over the same shapefile, through GDAL.
struct SqlAggregates {
    int64_t count = 0;
    double sum = 0, min = 0, max = 0, mean = 0, variance = 0;
};

// Returns all zeros if the dataset can't be opened or the query yields no row. The variance comes
// from running sums: for 5 and 7 it is (74 - 12 * 12 / 2) / (2 - 1) = 2.
SqlAggregates SqliteAggregates(const std::string& path, const char* field) {
    SqlAggregates out;
    GDALAllRegister();
    GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!ds) return out;
    const std::string sql = std::string("SELECT count(") + field + "), sum(" + field + "), min(" + field + "), max(" +
                            field + "), avg(" + field + "), (sum(" + field + "*" + field + ") - sum(" + field +
                            ")*sum(" + field + ")/count(" + field + "))/(count(" + field + ")-1) FROM nc";
    OGRLayerH result = GDALDatasetExecuteSQL(ds, sql.c_str(), nullptr, "SQLITE");
    if (result) {
        if (OGRFeatureH f = OGR_L_GetNextFeature(result)) {
            out.count = OGR_F_GetFieldAsInteger64(f, 0);
            out.sum = OGR_F_GetFieldAsDouble(f, 1);
            out.min = OGR_F_GetFieldAsDouble(f, 2);
            out.max = OGR_F_GetFieldAsDouble(f, 3);
            out.mean = OGR_F_GetFieldAsDouble(f, 4);
            out.variance = OGR_F_GetFieldAsDouble(f, 5);
            // The feature belongs to the caller, and the result set must be released before its
            // dataset is closed.
            OGR_F_Destroy(f);
        }
        GDALDatasetReleaseResultSet(ds, result);
    }
    GDALClose(ds);
    return out;
}

TEST(CStatisticsTest, RealTableAgreesWithSqlite) {
    KORVEL_REQUIRE_DATA(path, "r-cran-sf/nc.shp");
    ComPtr<IGeoDS> source;
    ASSERT_EQ(CreateShapefileSource(FromUtf8(path), u"", source.put(), nullptr), 1);
    for (const char* field : {"AREA", "BIR74", "SID79", "NWBIR79"}) {
        SCOPED_TRACE(field);
        const SqlAggregates expected = SqliteAggregates(path, field);
        // A failed query leaves the count at 0, so this stops the test before it compares against
        // empty answers.
        ASSERT_GT(expected.count, 0);
        ComPtr<IRecset> cursor;
        ASSERT_EQ(source->GetAllRecords(cursor.put()), 1);
        CStatistics s;
        ASSERT_EQ(s.Calculate(cursor.get(), FromUtf8(field)), 1);
        EXPECT_EQ(s.Count(), expected.count);
        // Sums may round differently depending on how they are accumulated, so the tolerance
        // scales with the size of the result. Minimum and maximum are plain field values and get
        // the tighter comparison.
        EXPECT_NEAR(s.Sum(), expected.sum, 1e-9 * std::fabs(expected.sum));
        EXPECT_DOUBLE_EQ(s.Min(), expected.min);
        EXPECT_DOUBLE_EQ(s.Max(), expected.max);
        EXPECT_NEAR(s.Mean(), expected.mean, 1e-9 * std::fabs(expected.mean));
        // The SQL variance subtracts two large, close numbers and loses digits, hence the looser
        // tolerance.
        EXPECT_NEAR(s.StandardDeviation(), std::sqrt(expected.variance), 1e-6 * std::sqrt(expected.variance));
    }
}

}  // namespace
}  // namespace korvel
