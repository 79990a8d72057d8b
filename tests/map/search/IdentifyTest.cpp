// Identify and Recordsets through a Map's own layers: the Map asks each
// layer's search, and the Recordset knows the layer it came from.
#include <gtest/gtest.h>
#include <korvel/korvel.h>

#include <filesystem>

#include "../object/MapTestSupport.h"
#include "datasources/support/DataSourceTestSupport.h"
#include "geometry/objects/CPointObj.h"
#include "platform/comrt/BStr.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/VariantValue.h"

#include <unistd.h>

namespace korvel {
namespace {

class MapSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = testsupport::RealData("r-cran-sf/nc.shp");
        if (path.empty()) GTEST_SKIP() << "nc.shp missing: run scripts/fetch-test-data";
        map_ = test::NewMap();
        ASSERT_TRUE(map_);
        map_->put_Width(800);
        map_->put_Height(400);
        Variant source(FromUtf8(path));
        VARIANT_BOOL added = VARIANT_FALSE;
        ASSERT_EQ(map_->AddLayer(source.get(), &added), S_OK);
        ASSERT_EQ(added, VARIANT_TRUE);
    }
    ComPtr<IRecordset> Identify(double x, double y) {
        ComPtr<IPoint> point;
        *point.put() = NewPointObject(CPointFloat64{x, y});
        ComPtr<IRecordset> r;
        EXPECT_EQ(map_->Identify(point.get(), 0, r.put()), S_OK);
        return r;
    }

    ComPtr<ICMap> map_;
};

TEST_F(MapSearchTest, IdentifyFindsTheCountyAroundAPoint) {
    struct Case {
        double x, y;
        const char16_t* county;
    };
    for (const Case& c : {Case{-78.64, 35.78, u"Wake"}, Case{-80.84, 35.23, u"Mecklenburg"},
                          Case{-82.55, 35.60, u"Buncombe"}}) {
        SCOPED_TRACE(ToUtf8(c.county));
        ComPtr<IRecordset> r = Identify(c.x, c.y);
        ASSERT_TRUE(r);
        Variant field(u"NAME");
        VARIANT name;
        VariantInit(&name);
        ASSERT_EQ(r->get_Value(field.get(), &name), S_OK);
        ASSERT_EQ(name.vt, VT_BSTR);
        EXPECT_EQ(std::u16string(name.bstrVal), c.county);
        VariantClear(&name);
        ComPtr<ICLayer> layer;
        EXPECT_EQ(r->get_Layer(layer.put()), S_OK);
        EXPECT_TRUE(layer) << "the Recordset knows its layer";
    }
    EXPECT_FALSE(Identify(-70, 30)) << "nothing in the Atlantic";
}

TEST_F(MapSearchTest, ExportTakesTheLayersCodePage) {
    ComPtr<ICLayer> layer;
    ASSERT_EQ(map_->get_Layer(test::I4(0), layer.put()), S_OK);
    ComPtr<IRecordset> all;
    ASSERT_EQ(layer->get_Recordset(all.put()), S_OK);
    const auto dir = std::filesystem::temp_directory_path() / ("korvel-layer-export-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    BStr target(FromUtf8((dir / "nc.shp").string()));
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(all->Export(target.get(), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(testsupport::ReadFile(dir / "nc.cpg"), "1252") << "nc's language driver 87 is code page 1252";
    std::filesystem::remove_all(dir);
}

TEST(FactoryTest, RecordsetAndStatisticsComeFromTheFactory) {
    ComPtr<IRecordset> r = test::Create<IRecordset>(CLSID_Recordset, IID_IRecordset);
    ASSERT_TRUE(r);
    VARIANT_BOOL eof = VARIANT_FALSE;
    EXPECT_EQ(r->get_EOF(&eof), S_OK);
    EXPECT_EQ(eof, VARIANT_TRUE);
    ComPtr<IStatistics> s = test::Create<IStatistics>(CLSID_Statistics, IID_IStatistics);
    ASSERT_TRUE(s);
    int32_t count = -1;
    EXPECT_EQ(s->get_Count(&count), S_OK);
    EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace korvel
