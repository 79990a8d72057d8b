// The NetworkBuilder and CTurnRestrictions objects, made by the library's
// factory and used through the vtable and by name through IDispatch.
#include <korvel/korvel.h>

#include "geometry/support/ObjectTestSupport.h"
#include "platform/comrt/BStr.h"
#include "routing/net/CRouteNetImpl.h"
#include "routing/support/RoadLayer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using namespace korvel;
using testsupport::CallByName;
using testsupport::Create;
using testsupport::ErrorReported;
using testsupport::TempFolder;

// The VARIANT borrows the pointer that text holds. So text must outlive it, and it must not go to
// VariantClear, which would free a string the BStr still uses.
VARIANT TextArg(const BStr& text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = text.get();
    return v;
}

// Two roads that meet at (100, 0): a runs east with DIR "TF", b runs north through a middle vertex
// with DIR blank. Passing another shapeType writes the same coordinates under the same file name,
// so only the type can make a build fail.
void WriteRoads(const TempFolder& folder, int shapeType = SHPT_ARC) {
    testsupport::WriteRoadLayer(folder.Path() / "roads", {{"NAME", FTString, 10, 0}, {"DIR", FTString, 4, 0}},
                                {{{{{0, 0, 100, 0}}}, {"a", "TF"}}, {{{{100, 0, 100, 50, 100, 100}}}, {"b", ""}}},
                                shapeType);
}

TEST(NetworkBuilderObject, PropertiesKeepWhatTheyAccept) {
    auto builder = Create<INetworkBuilder>(CLSID_NetworkBuilder, IID_INetworkBuilder);
    ASSERT_TRUE(builder);
    eMeasureUnit unit{};
    // Read before any put, so these are the values a new object starts with.
    EXPECT_EQ(builder->get_MapUnit(&unit), S_OK);
    EXPECT_EQ(int(unit), 9093);
    int32_t speed = 0;
    EXPECT_EQ(builder->get_DefaultSpeed(&speed), S_OK);
    EXPECT_EQ(speed, 25);
    // Both puts return S_OK, but only 37.9 is kept; a caller learns that -5 was ignored only by
    // reading the property back.
    EXPECT_EQ(builder->put_DefaultSpeed(37.9), S_OK);
    EXPECT_EQ(builder->put_DefaultSpeed(-5), S_OK);
    builder->get_DefaultSpeed(&speed);
    EXPECT_EQ(speed, 37);  // the stored double, truncated
    // An unknown unit is dropped in the same silent way, and the property still reads 0.
    EXPECT_EQ(builder->put_SpeedUnit(static_cast<eSpeedUnit>(2)), S_OK);
    eSpeedUnit speedUnit{};
    builder->get_SpeedUnit(&speedUnit);
    EXPECT_EQ(int(speedUnit), 0);

    // This value is trimmed when stored, unlike the field name set from the same string further
    // down.
    BStr padded(u"  ft ");
    EXPECT_EQ(builder->put_FromToValue(padded.get()), S_OK);
    BStr read;
    EXPECT_EQ(builder->get_FromToValue(read.Out()), S_OK);
    EXPECT_EQ(read.View(), u"ft");
    EXPECT_EQ(builder->get_SpeedField(nullptr), E_POINTER);

    // The same through IDispatch, by name.
    VARIANT result;
    EXPECT_EQ(CallByName(builder.get(), u"OneWayRoadField", DISPATCH_PROPERTYPUT, {TextArg(padded)}, nullptr), S_OK);
    // The name is given in lower case here, so the lookup by name has to ignore case.
    EXPECT_EQ(CallByName(builder.get(), u"onewayroadfield", DISPATCH_PROPERTYGET, {}, &result), S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(result.bstrVal), u"  ft ");  // field names are kept as given
    VariantClear(&result);
}

TEST(NetworkBuilderObject, BuildsThroughDispatch) {
    TempFolder folder;
    WriteRoads(folder);
    auto builder = Create<INetworkBuilder>(CLSID_NetworkBuilder, IID_INetworkBuilder);
    // The layer spells these DIR and TF. The -1 expected for link 1 below depends on both being
    // matched without regard to case.
    BStr field(u"dir"), tf(u"tf"), map(folder.Wide("roads.shp")), net(folder.Wide("roads.RTN"));
    builder->put_OneWayRoadField(field.get());
    builder->put_ToFromValue(tf.get());
    builder->put_MapUnit(static_cast<eMeasureUnit>(9001));
    VARIANT result;
    ASSERT_EQ(CallByName(builder.get(), u"Build", DISPATCH_METHOD, {TextArg(map), TextArg(net)}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_BOOL);
    EXPECT_EQ(result.boolVal, VARIANT_TRUE);
    auto network = ComPtr<CRouteNetImpl>(new CRouteNetImpl());
    // Loading the written file checks what Build stored, not just the flag it returned.
    ASSERT_EQ(network->Load(folder.Wide("roads.RTN")), 1);
    EXPECT_EQ(network->NormalizeLinkId(1), -1);
    // Road b is 50 + 50 = 100 m long and lengths are stored in decimetres, hence 1000.
    EXPECT_EQ(network->GetLinkLength(2), 1000);
}

TEST(NetworkBuilderObject, AFailedBuildReportsItsReason) {
    TempFolder folder;
    WriteRoads(folder, SHPT_POLYGON);
    auto builder = Create<INetworkBuilder>(CLSID_NetworkBuilder, IID_INetworkBuilder);
    BStr map(folder.Wide("roads.shp")), net(folder.Wide("roads.RTN"));
    // Starts as true so that the check after the call proves Build wrote false even though it
    // returned an error code.
    VARIANT_BOOL result = VARIANT_TRUE;
    EXPECT_EQ(builder->Build(map.get(), net.get(), &result), E_OUTOFMEMORY);
    EXPECT_EQ(result, VARIANT_FALSE);
    EXPECT_EQ(ErrorReported(), u"Korvel.NetworkBuilder.1: Only road/line map files are supported.");
    EXPECT_FALSE(folder.Has("roads.RTN"));

    // A missing map gives the same HRESULT as a wrong shape type, so only the error text tells the
    // two apart.
    BStr missing(folder.Wide("none.shp"));
    EXPECT_EQ(builder->Build(missing.get(), net.get(), &result), E_OUTOFMEMORY);
    EXPECT_EQ(ErrorReported(), u"Korvel.NetworkBuilder.1: Can't open map file.");

    BStr ini(folder.Wide("none.ini"));
    // Unlike Build, a failed load is still S_OK and shows only in the result flag.
    EXPECT_EQ(builder->LoadRoadClasses(ini.get(), &result), S_OK);
    EXPECT_EQ(result, VARIANT_FALSE);
    BStr roadClass(u"Primary");
    EXPECT_EQ(builder->AddRoadClass(roadClass.get(), 40, &result), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
}

TEST(TurnRestrictionsObject, BuildIndex) {
    TempFolder folder;
    WriteRoads(folder);
    // The layer's NAME values are "a" and "b", so the count of 1 below also needs 'A' to match
    // "a".
    folder.Write("turns.xml", "<TurnRestrictions><tr from='A' to='b'/></TurnRestrictions>");
    auto turns = Create<ICTurnRestrictions>(CLSID_CTurnRestrictions, IID_ICTurnRestrictions);
    ASSERT_TRUE(turns);
    BStr map(folder.Wide("roads.shp")), name(u"NAME"), wrong(u"SEGID"), xml(folder.Wide("turns.xml")),
        tri(folder.Wide("roads.tri"));
    BStr error;
    int32_t count = 0;
    // A missing field is not an HRESULT failure: the count of -1 and the error text carry it.
    EXPECT_EQ(turns->BuildIndex(map.get(), wrong.get(), xml.get(), tri.get(), error.Out(), &count), S_OK);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(error.View(), u"Segment ID field no found");

    EXPECT_EQ(turns->BuildIndex(map.get(), name.get(), xml.get(), tri.get(), error.Out(), &count), S_OK);
    EXPECT_EQ(count, 1);
    // The same BStr held the previous message, so a null here shows that success clears it.
    EXPECT_TRUE(error.IsNull());
    EXPECT_TRUE(folder.Has("roads.tri"));

}

}  // namespace
