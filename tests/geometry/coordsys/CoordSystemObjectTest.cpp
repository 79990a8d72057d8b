// The CoordSystem automation object, through its vtable and by name.
#include <gtest/gtest.h>

#include <korvel/korvel.h>

#include "CoordSysTestSupport.h"
#include "geometry/coordsys/CNativeProjection.h"
#include "geometry/objects/CCoordSystem.h"
#include "geometry/objects/CMyRectangleObj.h"
#include "geometry/objects/CPointObj.h"
#include "geometry/objects/ObjectConversions.h"
#include "platform/comrt/BStr.h"

namespace korvel {

namespace {

// Code 0 leaves the object as created, with no system set. The S_OK check does not prove that the
// code was taken, because put_Code also answers S_OK for a code it cannot set; CodeOf shows what
// was kept.
ComPtr<ICoordSystem> NewCoordSystem(int code = 0) {
    auto object = ComPtr<IDispatch>::Adopt(CreateCoordSystemObject()).query<ICoordSystem>(IID_ICoordSystem);
    if (object && code) { EXPECT_EQ(object->put_Code(static_cast<eCoordSystemCode>(code)), S_OK); }
    return object;
}

int CodeOf(ICoordSystem* object) {
    eCoordSystemCode code{};
    EXPECT_EQ(object->get_Code(&code), S_OK);
    return static_cast<int>(code);
}

std::u16string ErrorDescription() {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return u"<none>";
    BSTR text = nullptr;
    info->GetDescription(&text);
    BSTR source = nullptr;
    info->GetSource(&source);
    std::u16string result = std::u16string(source ? source : u"") + u": " + (text ? text : u"");
    SysFreeString(text);
    SysFreeString(source);
    info->Release();
    return result;
}

TEST(CoordSystemObject, NewObjectIsUnknown) {
    auto cs = NewCoordSystem();
    ASSERT_TRUE(cs);
    // Starts as VARIANT_FALSE and holds VARIANT_TRUE by the time get_IsProjected is called, so a
    // getter that returned S_OK without writing its answer would fail either check.
    VARIANT_BOOL flag = 0;
    EXPECT_EQ(CodeOf(cs.get()), 0);
    EXPECT_EQ(cs->get_IsGeographic(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_TRUE);
    EXPECT_EQ(cs->get_IsProjected(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);
    eMeasureUnit unit = mcMeter;
    EXPECT_EQ(cs->get_Unit(&unit), S_OK);
    EXPECT_EQ(static_cast<int>(unit), 0);
    EXPECT_EQ(cs->get_Code(nullptr), E_POINTER);
    EXPECT_EQ(cs->get_IsGeographic(nullptr), E_POINTER);
    ComPtr<ISupportErrorInfo> support = cs.query<ISupportErrorInfo>(IID_ISupportErrorInfo);
    ASSERT_TRUE(support);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ICoordSystem), S_OK);
}

TEST(CoordSystemObject, CodePutKeepsTheSystemOnFailure) {
    auto cs = NewCoordSystem(4326);
    EXPECT_EQ(CodeOf(cs.get()), 4326);
    // 123 cannot be set, yet the call answers S_OK; a caller notices by reading the code back,
    // which is still 4326.
    EXPECT_EQ(cs->put_Code(static_cast<eCoordSystemCode>(123)), S_OK);
    EXPECT_EQ(CodeOf(cs.get()), 4326);
    EXPECT_EQ(cs->put_Code(mcPCS_WGS1984UTMZone33N), S_OK);
    EXPECT_EQ(CodeOf(cs.get()), 32633);
    VARIANT_BOOL projected = 0;
    cs->get_IsProjected(&projected);
    EXPECT_EQ(projected, VARIANT_TRUE);
    eMeasureUnit unit{};
    EXPECT_EQ(cs->put_Unit(mcFoot), S_OK);
    cs->get_Unit(&unit);
    EXPECT_EQ(unit, mcMeter) << "Unit put changes nothing";
}

// The HRESULT and ok answer different questions. Unusable text, null text and a missing file all
// give S_OK with VARIANT_FALSE; E_POINTER is for a null result pointer.
TEST(CoordSystemObject, SetWktAndLoadFromFile) {
    auto cs = NewCoordSystem();
    // The last AUTHORITY node names the whole system as 4326. The utm.prj text below has no such
    // node and ends with code 0.
    BStr good(u"GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137,298.257223563]],"
              u"PRIMEM[\"Greenwich\",0],UNIT[\"Degree\",0.0174532925199433],AUTHORITY[\"EPSG\",\"4326\"]]");
    VARIANT_BOOL ok = 0;
    ASSERT_EQ(cs->SetWKT(good.get(), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(CodeOf(cs.get()), 4326);
    BStr bad(u"PROJCS[\"p\",GEOGCS[\"g\"],PROJECTION[\"Unheard_Of\"]]");
    ASSERT_EQ(cs->SetWKT(bad.get(), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    ASSERT_EQ(cs->SetWKT(nullptr, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    // Neither the rejected text nor the null one disturbed the system set before them.
    EXPECT_EQ(CodeOf(cs.get()), 4326);
    EXPECT_EQ(cs->SetWKT(good.get(), nullptr), E_POINTER);

    testsupport::TempFolder folder;
    folder.Write("utm.prj", "PROJCS[\"WGS_1984_UTM_Zone_33N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\","
                            "SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],"
                            "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
                            "PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],"
                            "PARAMETER[\"Central_Meridian\",15.0],PARAMETER[\"Scale_Factor\",0.9996],"
                            "PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]");
    BStr path(folder.Wide("utm.prj").c_str());
    ASSERT_EQ(cs->LoadFromFile(path.get(), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(CodeOf(cs.get()), 0) << "an ESRI file carries no code";
    // Code 0 alone does not mean an unknown system: this one was read in full and answers as
    // projected, whereas a new object answers as geographic.
    VARIANT_BOOL projected = 0;
    cs->get_IsProjected(&projected);
    EXPECT_EQ(projected, VARIANT_TRUE);
    BStr missing(folder.Wide("missing.prj").c_str());
    ASSERT_EQ(cs->LoadFromFile(missing.get(), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
}

// The object called is the target system and the argument is the source, so
// utm->TransformPoint(wgs84, ...) goes from degrees to UTM metres.
TEST(CoordSystemObject, TransformPointAndRect) {
    auto wgs84 = NewCoordSystem(4326);
    auto utm = NewCoordSystem(32633);
    auto unknown = NewCoordSystem();

    struct Case {
        const char* why;
        ICoordSystem* from;
        CPointFloat64 expected;
        // Zero makes EXPECT_NEAR demand exact equality, so the unchanged cases would fail on even
        // a rounding error from a projection round trip.
        double tolerance;
    };
    // Longitude 15 is the central meridian of zone 33 (33 * 6 - 183), so the expected x is exactly
    // the false easting, 500000.
    const Case cases[] = {
        {"no source: unchanged", nullptr, {15, 50}, 0},
        {"unknown source: unchanged", unknown.get(), {15, 50}, 0},
        {"same code: unchanged", utm.get(), {15, 50}, 0},
        {"from WGS 84", wgs84.get(), {500000, 5538630.7029}, 1e-3},
    };
    for (const Case& c : cases) {
        IPoint* raw = nullptr;
        ASSERT_EQ(utm->TransformPoint(c.from, 15, 50, &raw), S_OK) << c.why;
        auto point = ComPtr<IPoint>::Adopt(raw);
        CPointFloat64 p;
        ASSERT_EQ(GetPointFromIPoint(point.get(), &p), S_OK);
        EXPECT_NEAR(p.x, c.expected.x, c.tolerance) << c.why;
        EXPECT_NEAR(p.y, c.expected.y, c.tolerance) << c.why;
    }
    EXPECT_EQ(utm->TransformPoint(wgs84.get(), 15, 50, nullptr), E_POINTER);

    auto rect = ComPtr<IRectangle>::Adopt(NewRectangleObject(DRect(14, 50, 16, 48)));
    IRectangle* raw = nullptr;
    ASSERT_EQ(utm->TransformRect(wgs84.get(), rect.get(), &raw), S_OK);
    auto moved = ComPtr<IRectangle>::Adopt(raw);
    DRect r;
    ASSERT_EQ(GetRectFromIRectangle(moved.get(), &r), S_OK);
    // The result bounds the bent edges, not just the four corners. The x limits come from the
    // corners on latitude 48, where a degree of longitude is longer, and ymax from the corners on
    // latitude 50, 479 m above that parallel's 5538630.703 at longitude 15. The parallels sag
    // towards the central meridian, so ymin is the middle of the bottom edge, which corners alone
    // would miss.
    EXPECT_NEAR(r.xmin, 425404.888, 1e-3);
    EXPECT_NEAR(r.ymax, 5539109.815, 1e-3);
    EXPECT_NEAR(r.xmax, 574595.112, 1e-3);
    EXPECT_NEAR(r.ymin, 5316300.224, 1e-3);
    EXPECT_NE(moved.get(), rect.get());
    DRect original;
    GetRectFromIRectangle(rect.get(), &original);
    EXPECT_EQ(original, DRect(14, 50, 16, 48)) << "the argument is untouched";

    ASSERT_EQ(utm->TransformRect(utm.get(), rect.get(), &raw), S_OK);
    auto copied = ComPtr<IRectangle>::Adopt(raw);
    GetRectFromIRectangle(copied.get(), &r);
    EXPECT_EQ(r, DRect(14, 50, 16, 48)) << "same code: copied";
    EXPECT_EQ(utm->TransformRect(wgs84.get(), nullptr, &raw), E_POINTER);

    // The transforms leave no scratch arrays behind.
    EXPECT_EQ(GetCoordSysImpl(utm.get())->GetNativeProjection()->ScratchCapacity(), 0u);
}

TEST(CoordSystemObject, TransformShape) {
    auto wgs84 = NewCoordSystem(4326);
    auto utm = NewCoordSystem(32633);
    // A junk non-null value that must not be dereferenced or released; it is adopted only after
    // the successful call below has replaced it.
    ICShape* result = reinterpret_cast<ICShape*>(8);
    EXPECT_EQ(utm->TransformShape(wgs84.get(), nullptr, &result), E_POINTER);

    // An object that hands out no shape.
    EXPECT_EQ(utm->TransformShape(wgs84.get(), wgs84.get(), &result), E_INVALIDARG);
    // Read straight after the failing call, before another COM call on this thread can replace the
    // error.
    EXPECT_EQ(ErrorDescription(), u"Korvel.CoordSystem.1: Shape required.");

    auto point = ComPtr<IPoint>::Adopt(NewPointObject({15, 50}));
    ASSERT_EQ(utm->TransformShape(wgs84.get(), point.get(), &result), S_OK);
    // A point object is accepted as a shape and comes back as an ICShape, so its coordinates are
    // read through GetPoint(0).
    auto shape = ComPtr<ICShape>::Adopt(result);
    IPoint* first = nullptr;
    ASSERT_EQ(shape->GetPoint(0, &first), S_OK);
    auto p = ComPtr<IPoint>::Adopt(first);
    double x = 0;
    p->get_X(&x);
    EXPECT_NEAR(x, 500000, 1e-6);
    CPointFloat64 unchanged;
    GetPointFromIPoint(point.get(), &unchanged);
    EXPECT_EQ(unchanged, (CPointFloat64{15, 50})) << "the host's shape is not altered";
}

TEST(CoordSystemObject, CloneAndInternalSystem) {
    // Starts non-null so that the check below proves Clone clears its output when it fails.
    ICoordSystem* raw = reinterpret_cast<ICoordSystem*>(8);
    EXPECT_EQ(NewCoordSystem()->Clone(&raw), E_OUTOFMEMORY) << "an unknown system cannot be cloned";
    EXPECT_EQ(raw, nullptr);

    auto utm = NewCoordSystem(32733);
    ASSERT_EQ(utm->Clone(&raw), S_OK);
    auto copy = ComPtr<ICoordSystem>::Adopt(raw);
    EXPECT_EQ(CodeOf(copy.get()), 32733);
    // A clone has an internal system of its own, unlike the wrapper at the end of this test, which
    // holds the very system it was given.
    EXPECT_NE(GetCoordSysImpl(copy.get()), GetCoordSysImpl(utm.get()));

    intptr_t value = 0;
    ASSERT_EQ(utm->GetICoordSys(&value), S_OK);
    auto* system = reinterpret_cast<ICoordSys*>(value);
    EXPECT_EQ(system, GetCoordSysImpl(utm.get()));
    // The pointer travels as an integer, so no smart pointer looks after its reference and the
    // caller must release it. The count of 1 left is the one utm holds.
    EXPECT_EQ(system->Release(), 1u) << "GetICoordSys added one reference";
    // A null output is accepted here, where get_Code and SetWKT answer E_POINTER.
    EXPECT_EQ(utm->GetICoordSys(nullptr), S_OK);
    EXPECT_EQ(GetCoordSysImpl(nullptr), nullptr);

    // A CoordSystem around an existing system shares it.
    auto inner = testsupport::CoordSysFromCode(4326);
    auto wrapped = ComPtr<ICoordSystem>::Adopt(NewCoordSystemObject(inner.get()));
    EXPECT_EQ(GetCoordSysImpl(wrapped.get()), inner.get());
    EXPECT_EQ(CodeOf(wrapped.get()), 4326);
}

// Late binding: members by name through IDispatch.
TEST(CoordSystemObject, ByNameThroughIDispatch) {
    auto cs = NewCoordSystem();
    // A writable array, because LPOLESTR is a pointer to non-const characters and a literal would
    // not convert.
    OLECHAR name[] = u"Code";
    LPOLESTR names[] = {name};
    DISPID id = 0;
    ASSERT_EQ(cs->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);

    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = 28992;
    // Automation requires the new value of a property put to be a named argument with this id,
    // hence one argument and one name in the DISPPARAMS.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS put{&value, &named, 1, 1};
    ASSERT_EQ(cs->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr), S_OK);

    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // Put and get share the one id; the flag passed to Invoke selects which of them runs.
    ASSERT_EQ(cs->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
    // The enum arrives as a plain 32-bit integer, the type late-bound callers also pass in.
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 28992);
    VariantClear(&result);
}

}  // namespace
}  // namespace korvel
