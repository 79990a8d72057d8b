// The Network and Route objects made by the library's factory: routes
// searched and read through the vtable and by name, errors at the boundary,
// a Route drawn as a layer of a Map, and several threads on one network.
#include <korvel/korvel.h>

#include "../../drawing/image/Decoders.h"
#include "geometry/support/ObjectTestSupport.h"
#include "platform/comrt/BStr.h"
#include "platform/comrt/WideString.h"
#include "routing/builder/CRouteNetBuilder.h"
#include "routing/support/RoadLayer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

using namespace korvel;
using testsupport::CallByName;
using testsupport::Create;
using testsupport::DoubleArg;
using testsupport::ErrorReported;
using testsupport::TempFolder;

// A grid street plan: Main Street eastwards at y = 0 in three blocks, First
// Avenue north from (100, 0), and a side street at y = 100.
class RouteObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The records are numbered 0 to 4 in this order, and the tests below expect those numbers
        // as segment ids. Main Street is split at x = 100 because roads join only where their ends
        // meet.
        testsupport::WriteRoadLayer(folder.Path() / "roads", {{"NAME", FTString, 12, 0}, {"LANES", FTInteger, 4, 0}},
                                    {{{{{0, 0, 100, 0}}}, {"Main", "2"}},
                                     {{{{100, 0, 200, 0}}}, {"Main", "2"}},
                                     {{{{200, 0, 300, 0}}}, {"Main", "4"}},
                                     {{{{100, 0, 100, 100}}}, {"First", "1"}},
                                     {{{{100, 100, 300, 100}}}, {"Side", "1"}}});
        CRouteNetBuilder builder;
        builder.SetMapUnit(9001);
        ASSERT_EQ(builder.BuildNetwork(folder.Wide("roads.shp"), folder.Wide("roads.RTN"), nullptr), 1);
        // The object is created but not opened, so a test can also look at a Network that holds
        // nothing.
        network = Create<INetwork>(CLSID_Network, IID_INetwork);
        ASSERT_TRUE(network);
    }

    ComPtr<IRoute> OpenRoute() {
        BStr path(folder.Wide("roads.shp")), none(u"");
        VARIANT_BOOL opened = VARIANT_FALSE;
        EXPECT_EQ(network->Open(path.get(), none.get(), &opened), S_OK);
        EXPECT_EQ(opened, VARIANT_TRUE);
        ComPtr<IRoute> route;
        EXPECT_EQ(network->CreateRoute(route.put()), S_OK);
        if (route) {
            route->put_DistanceUnit(static_cast<eMeasureUnit>(9001));
            // The points searched from lie up to 3 units off the roads, well within this limit.
            route->put_MaxDistance(10);
        }
        return route;
    }

    TempFolder folder;
    ComPtr<INetwork> network;
};

TEST_F(RouteObjectsTest, CreateRouteNeedsALoadedNetwork) {
    ComPtr<IRoute> route;
    EXPECT_EQ(network->CreateRoute(route.put()), E_INVALIDARG);
    EXPECT_EQ(ErrorReported(), u"Korvel.Network.1: Network was not loaded");
    BStr missing(folder.Wide("none.shp")), none(u"");
    // The flag starts as true so that a call which never wrote to it would be noticed. A layer
    // that cannot be opened is reported through the flag, while the call itself returns S_OK.
    VARIANT_BOOL opened = VARIANT_TRUE;
    EXPECT_EQ(network->Open(missing.get(), none.get(), &opened), S_OK);
    EXPECT_EQ(opened, VARIANT_FALSE);
    EXPECT_EQ(network->CreateRoute(route.put()), E_INVALIDARG);
    // A Route the factory made has no route list.
    auto bare = Create<IRoute>(CLSID_Route, IID_IRoute);
    VARIANT_BOOL found = VARIANT_TRUE;
    EXPECT_EQ(bare->FindRoute(0, 0, 1, 1, &found), E_FAIL);
    int32_t count = 0;
    EXPECT_EQ(bare->get_SegmentCount(&count), E_FAIL);
}

TEST_F(RouteObjectsTest, ARouteIsReadBySegmentAndByStreet) {
    ComPtr<IRoute> route = OpenRoute();
    ASSERT_TRUE(route);
    VARIANT_BOOL found = VARIANT_FALSE;
    // The ends are moved onto the nearest roads, (50, 2) to (50, 0) and (250, 98) to (250, 100),
    // so the first and last segments are only parts of their roads.
    ASSERT_EQ(route->FindRoute(50, 2, 250, 98, &found), S_OK);
    ASSERT_EQ(found, VARIANT_TRUE);
    int32_t count = 0;
    route->get_SegmentCount(&count);
    ASSERT_EQ(count, 3);  // Main piece, First, Side piece
    double distance = 0;
    route->get_RouteDistance(&distance);
    EXPECT_DOUBLE_EQ(distance, 50 + 100 + 150);
    double angle = 0;
    route->get_SegmentTurnAngle(1, &angle);
    // Positive angles turn left: from east on Main to north on First is 90, and back to east on
    // Side is -90.
    EXPECT_EQ(angle, 90);
    route->get_SegmentTurnAngle(2, &angle);
    EXPECT_EQ(angle, -90);
    eCompassDirection direction{};
    route->get_SegmentDirection(1, &direction);
    EXPECT_EQ(int(direction), 0);  // north

    // Out of range: the getters answer -1, the ends an error.
    route->get_SegmentDistance(3, &distance);
    EXPECT_EQ(distance, -1);
    double x = 0;
    EXPECT_EQ(route->get_SegmentStartX(3, &x), E_INVALIDARG);
    ASSERT_EQ(route->get_SegmentEndX(1, &x), S_OK);
    // First Avenue runs from (100, 0) to (100, 100), so x at its end is 100.
    EXPECT_EQ(x, 100);

    // A field by name, by index and by name through IDispatch.
    VARIANT byName, byIndex;
    BStr name(u"name");
    VARIANT field;
    VariantInit(&field);
    field.vt = VT_BSTR;
    // The variant borrows the string that the BStr object owns, so this variant must not be
    // cleared. The results below own their strings and are cleared.
    field.bstrVal = name.get();
    // The field is called NAME in the layer, so the lower-case name shows that case is ignored.
    ASSERT_EQ(route->get_SegmentFieldValue(1, field, &byName), S_OK);
    ASSERT_EQ(route->get_SegmentFieldValue(1, testsupport::LongArg(0), &byIndex), S_OK);
    ASSERT_EQ(byName.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(byName.bstrVal), u"First");
    ASSERT_EQ(byIndex.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(byIndex.bstrVal), u"First");
    VariantClear(&byName);
    VariantClear(&byIndex);
    VARIANT segmentId;
    ASSERT_EQ(CallByName(route.get(), u"SegmentID", DISPATCH_PROPERTYGET, {testsupport::LongArg(1)}, &segmentId),
              S_OK);
    EXPECT_EQ(segmentId.vt, VT_I4);
    // First Avenue is the fourth road written, so its record number, counted from 0, is 3.
    EXPECT_EQ(segmentId.lVal, 3);
    BStr unknown(u"NOPE");
    field.bstrVal = unknown.get();
    EXPECT_EQ(route->get_SegmentFieldValue(1, field, &byName), E_INVALIDARG);

    BStr fields(u"NAME");
    VARIANT_BOOL merged = VARIANT_FALSE;
    // Merging by NAME joins neighbouring segments with the same name. Here all three names differ,
    // so three streets remain.
    ASSERT_EQ(route->MergeSegments(fields.get(), &merged), S_OK);
    EXPECT_EQ(merged, VARIANT_TRUE);
    route->get_StreetCount(&count);
    EXPECT_EQ(count, 3);
    BSTR street = nullptr;
    route->get_StreetName(2, &street);
    EXPECT_EQ(std::u16string(street), u"Side");
    // The string was allocated for the caller, who has to free it.
    SysFreeString(street);

    ComPtr<IPoints> shape;
    ASSERT_EQ(route->GetRouteShape(shape.put()), S_OK);
    route->get_SegmentCount(&count);
    int32_t points = 0;
    shape->get_Count(&points);
    // Each of the three segments contributes its two end points, so the corners at (100, 0) and
    // (100, 100) appear twice.
    EXPECT_EQ(points, 6);
    ComPtr<IRectangle> extent;
    ASSERT_EQ(route->get_Extent(extent.put()), S_OK);
    double left = 0, top = 0;
    extent->get_Left(&left);
    extent->get_Top(&top);
    // The extent is widened by 5 percent on each side. The route is 200 wide, so the left edge is
    // 50 - 10 = 40, and 100 high, so the top is 105.
    EXPECT_DOUBLE_EQ(left, 50 - 200 * 0.05);
    EXPECT_DOUBLE_EQ(top, 100 + 5);

    // The RouteType is kept as given; any non-zero value searches quickest.
    EXPECT_EQ(route->put_RouteType(static_cast<eRouteType>(5)), S_OK);
    eRouteType type{};
    route->get_RouteType(&type);
    EXPECT_EQ(int(type), 5);
    ASSERT_EQ(route->FindRoute(50, 2, 250, 98, &found), S_OK);
    EXPECT_EQ(found, VARIANT_TRUE);

    // By name through IDispatch.
    VARIANT result;
    // The arguments are the same as in the direct call, and the out parameter found comes back as
    // the result of the method.
    ASSERT_EQ(CallByName(route.get(), u"FindRoute", DISPATCH_METHOD,
                         {DoubleArg(50), DoubleArg(2), DoubleArg(250), DoubleArg(98)}, &result),
              S_OK);
    EXPECT_EQ(result.vt, VT_BOOL);
    EXPECT_EQ(result.boolVal, VARIANT_TRUE);
    // The index 9 is out of range, and that error has to come through IDispatch as a failed result
    // too.
    EXPECT_TRUE(FAILED(
        CallByName(route.get(), u"segmentstartx", DISPATCH_PROPERTYGET, {testsupport::LongArg(9)}, &result)));

    EXPECT_EQ(route->Dispose(), S_OK);
    // Once disposed, the Route answers like one that never had a route list.
    EXPECT_EQ(route->get_SegmentCount(&count), E_FAIL);
}

TEST_F(RouteObjectsTest, MultipointRoutesTakeAPointsObject) {
    ComPtr<IRoute> route = OpenRoute();
    ComPtr<IPoints> stops = Create<IPoints>(CLSID_points, IID_IPoints);
    stops->AddPoint(10, 1);
    stops->AddPoint(150, 1);
    stops->AddPoint(290, 1);
    VARIANT_BOOL found = VARIANT_FALSE;
    ASSERT_EQ(route->FindMultipointRoute(stops.get(), &found), S_OK);
    EXPECT_EQ(found, VARIANT_TRUE);
    VARIANT_BOOL stop = VARIANT_FALSE;
    // The stop was given at (150, 1), beside the road, yet the point on the road itself counts as
    // that stop.
    ASSERT_EQ(route->IsStopPoint(testsupport::NewPointAt(150, 0).get(), &stop), S_OK);
    EXPECT_EQ(stop, VARIANT_TRUE);
    EXPECT_EQ(route->FindMultipointRoute(nullptr, &found), E_INVALIDARG);
    EXPECT_EQ(route->IsStopPoint(nullptr, &stop), E_INVALIDARG);
}

// The route drawn in red over its roads in grey: red along the route, grey
// on the roads it does not take.
TEST_F(RouteObjectsTest, AMapDrawsARouteAsALayer) {
    ComPtr<IRoute> route = OpenRoute();
    VARIANT_BOOL found = VARIANT_FALSE;
    ASSERT_EQ(route->FindRoute(50, 2, 250, 98, &found), S_OK);
    ASSERT_EQ(found, VARIANT_TRUE);
    ComPtr<ICMap> map = Create<ICMap>(CLSID_Map, IID_ICMap);
    map->put_Width(320);
    map->put_Height(160);
    map->put_ImageFormat(mcPNG);
    VARIANT roads;
    VariantInit(&roads);
    BStr path(folder.Wide("roads.shp"));
    roads.vt = VT_BSTR;
    roads.bstrVal = path.get();
    VARIANT_BOOL added = VARIANT_FALSE;
    ASSERT_EQ(map->AddLayer(roads, &added), S_OK);
    ASSERT_EQ(added, VARIANT_TRUE);
    // The route object goes in directly as a layer. It is added last and so becomes layer 0,
    // pushing the roads down to 1.
    ASSERT_EQ(map->AddLayer(testsupport::ObjectArg(route.get()), &added), S_OK);
    ASSERT_EQ(added, VARIANT_TRUE);
    auto setPen = [&](int index, OLE_COLOR colour, int width) {
        ComPtr<ICLayer> layer;
        VARIANT at = testsupport::LongArg(index);
        ASSERT_EQ(map->get_Layer(at, layer.put()), S_OK);
        ComPtr<ISymbol> symbol;
        ASSERT_EQ(layer->get_Symbol(symbol.put()), S_OK);
        symbol->put_LineColor(colour);
        symbol->put_Size(width);
    };
    setPen(0, 0x0000FF, 5);  // the route, on top: red (OLE colours are BGR)
    setPen(1, 0x808080, 1);
    map->ZoomFull();
    const std::string png = (folder.Path() / "route.png").string();
    BStr file(folder.Wide("route.png"));
    VARIANT_BOOL saved = VARIANT_FALSE;
    ASSERT_EQ(map->SaveImage(file.get(), &saved), S_OK);
    ASSERT_EQ(saved, VARIANT_TRUE);
    // Setting this environment variable to a folder keeps a copy of the picture for looking at;
    // the temporary folder's own copy is not meant to last.
    if (const char* keep = std::getenv("KORVEL_KEEP_IMAGES")) std::filesystem::copy_file(png, std::string(keep) + "/route.png", std::filesystem::copy_options::overwrite_existing);
    const test::Decoded image = test::DecodePng(testsupport::ReadBytes(png));
    ASSERT_TRUE(image.Valid());
    auto pixel = [&](double x, double y) {
        // The picture position comes back as variants, which are converted in place to whole
        // numbers to serve as pixel indices.
        VARIANT px, py;
        map->FromMapPoint(testsupport::NewPointAt(x, y).get(), &px, &py);
        VariantChangeType(&px, &px, 0, VT_I4);
        VariantChangeType(&py, &py, 0, VT_I4);
        return image.At(px.lVal, py.lVal);
    };
    auto red = [&](double x, double y) {
        const uint32_t rgb = pixel(x, y);
        // Decoded pixels have red in the high byte, the reverse of the OLE colours above. The
        // thresholds leave room for blending at the edges of the line.
        return (rgb >> 16) > 0xC0 && ((rgb >> 8) & 0xFF) < 0x40 && (rgb & 0xFF) < 0x40;
    };
    // The sample points lie on the route's three pieces and keep clear of its ends and corners.
    for (double t : {60.0, 90.0}) EXPECT_TRUE(red(t, 0)) << "Main " << t;
    for (double t : {20.0, 50.0, 80.0}) EXPECT_TRUE(red(100, t)) << "First " << t;
    for (double t : {150.0, 240.0}) EXPECT_TRUE(red(t, 100)) << "Side " << t;
    // The antialiased picture places the 1-pixel road exactly, which may be
    // a row off the whole pixel the host's conversion truncates to.
    auto inked = [&](double x, double y) {
        for (int dy : {-1, 0, 1}) {
            VARIANT px, py;
            map->FromMapPoint(testsupport::NewPointAt(x, y).get(), &px, &py);
            VariantChangeType(&px, &px, 0, VT_I4);
            VariantChangeType(&py, &py, 0, VT_I4);
            const int row = py.lVal + dy;
            // Anything but white counts as drawn. The row is checked first, because moving one up
            // or down may leave the picture.
            if (row >= 0 && row < image.height && image.At(px.lVal, row) != 0xFFFFFFu) return true;
        }
        return false;
    };
    for (double t : {30.0, 150.0, 250.0}) {
        // These points lie on Main Street before the start at x = 50 or beyond the corner at x =
        // 100, so the road shows there without the route over it.
        EXPECT_FALSE(red(t, 0)) << "Main " << t;
        EXPECT_TRUE(inked(t, 0)) << "the road under it, Main " << t;
    }
    // Side Street goes on to x = 300, but the route leaves it at 250.
    EXPECT_FALSE(red(280, 100));
}

TEST_F(RouteObjectsTest, RoutesSearchAndReadFromSeveralThreads) {
    ComPtr<IRoute> shared = OpenRoute(), other = OpenRoute();
    // The threads differ only in y, and 1, 2 and 3 all move to (50, 0) on Main Street. Whichever
    // search on the shared Route ends last, the route is the same, so the count after the joins is
    // certain.
    auto work = [](IRoute* route, double y) {
        for (int i = 0; i < 20; ++i) {
            VARIANT_BOOL found = VARIANT_FALSE;
            route->FindRoute(50, y, 250, 98, &found);
            int32_t count = 0;
            route->get_SegmentCount(&count);
            ComPtr<IPoints> shape;
            route->GetRouteShape(shape.put());
            ComPtr<ICShape> segment;
            route->get_SegmentShape(count - 1, segment.put());
            ComPtr<IRectangle> extent;
            route->get_Extent(extent.put());
        }
    };
    // Two threads share one Route and the third has another one on the same Network, so both
    // objects are used from several threads.
    std::thread a(work, shared.get(), 2.0), b(work, shared.get(), 1.0), c(work, other.get(), 3.0);
    a.join();
    b.join();
    c.join();
    int32_t count = 0;
    shared->get_SegmentCount(&count);
    EXPECT_EQ(count, 3);
}

// The route found between two points, read segment by segment as text.
std::string DescribeRoute(IRoute* route, double x0, double y0, double x1, double y1) {
    VARIANT_BOOL found = VARIANT_FALSE;
    // A failed call and a search without a path give different words, so the caller can tell them
    // apart from each other and from a route.
    if (route->FindRoute(x0, y0, x1, y1, &found) != S_OK) return "error";
    if (found != VARIANT_TRUE) return "none";
    int32_t count = 0;
    double distance = 0;
    route->get_SegmentCount(&count);
    route->get_RouteDistance(&distance);
    // std::to_string writes six decimals, so two texts agree when their numbers agree to that
    // precision. The trip from (50, 2) to (250, 98) starts with 3 300.000000, then one part for
    // each segment.
    std::string text = std::to_string(count) + " " + std::to_string(distance);
    for (int32_t s = 0; s < count; ++s) {
        VARIANT id, name;
        BStr field(u"NAME");
        VARIANT byName;
        VariantInit(&byName);
        byName.vt = VT_BSTR;
        byName.bstrVal = field.get();
        route->get_SegmentID(s, &id);
        route->get_SegmentFieldValue(s, byName, &name);
        // The id is turned into text in place. If that fails, the type is not VT_BSTR and a
        // question mark is written, which the test below looks for.
        VariantChangeType(&id, &id, 0, VT_BSTR);
        double sx = 0, sy = 0, ex = 0, ey = 0, length = 0;
        route->get_SegmentStartX(s, &sx);
        route->get_SegmentStartY(s, &sy);
        route->get_SegmentEndX(s, &ex);
        route->get_SegmentEndY(s, &ey);
        route->get_SegmentDistance(s, &length);
        text += " | " + ToUtf8(id.vt == VT_BSTR ? std::u16string(id.bstrVal) : u"?") + " " +
                ToUtf8(name.vt == VT_BSTR ? std::u16string(name.bstrVal) : u"?") + " " + std::to_string(sx) + "," +
                std::to_string(sy) + "-" + std::to_string(ex) + "," + std::to_string(ey) + " " +
                std::to_string(length);
        VariantClear(&id);
        VariantClear(&name);
    }
    return text;
}

// The layer enciphered by the Tools, with the network built from the plain
// set beside it: opened with its password it routes exactly as the plain
// set does; with any other password, or none, the Network holds nothing.
TEST_F(RouteObjectsTest, AnEncipheredLayerRoutesWithItsPasswordOnly) {
    auto tools = Create<ITools>(CLSID_Tools, IID_ITools);
    ASSERT_TRUE(tools);
    BStr plainPath(folder.Wide("roads.shp")), secretPath(folder.Wide("secret.shp")), password(u"Zebra 42");
    ASSERT_EQ(tools->Encrypt(plainPath.get(), secretPath.get(), password.get()), S_OK);
    // Shows that the attribute file was really changed; otherwise equal routes would prove nothing
    // about the password.
    ASSERT_NE(testsupport::ReadBytes(folder.Path() / "secret.dbf"), testsupport::ReadBytes(folder.Path() / "roads.dbf"));
    // The network was built from the plain roads and is only copied, so it has to fit the
    // enciphered layer record for record.
    std::filesystem::copy_file(folder.Path() / "roads.RTN", folder.Path() / "secret.RTN");

    // The trips cover several streets, the whole of Main Street, a route in the opposite
    // direction, and two that stay within a single road.
    const std::vector<std::array<double, 4>> trips = {
        {50, 2, 250, 98}, {10, 1, 290, 1}, {290, 99, 5, -1}, {100, 60, 100, 40}, {150, 100, 250, 100}};
    BStr none(u"");
    auto routes = [&](BSTR path, BSTR key, BSTR networkFile) {
        std::vector<std::string> found;
        ComPtr<INetwork> net = Create<INetwork>(CLSID_Network, IID_INetwork);
        VARIANT_BOOL opened = VARIANT_FALSE;
        // A null key chooses Open and any other key OpenEnc, so both ways in go through the same
        // steps afterwards.
        const HRESULT hr = key ? net->OpenEnc(path, key, networkFile, &opened) : net->Open(path, networkFile, &opened);
        EXPECT_EQ(hr, S_OK);
        // An empty list means that the layer did not open, which differs from a list of trips
        // without a route.
        if (opened != VARIANT_TRUE) return found;
        ComPtr<IRoute> route;
        EXPECT_EQ(net->CreateRoute(route.put()), S_OK);
        if (!route) return found;
        route->put_DistanceUnit(static_cast<eMeasureUnit>(9001));
        route->put_MaxDistance(10);
        for (const auto& t : trips) found.push_back(DescribeRoute(route.get(), t[0], t[1], t[2], t[3]));
        return found;
    };
    const std::vector<std::string> plain = routes(plainPath.get(), nullptr, none.get());
    // Without this check two empty lists would compare equal below and the test would pass with
    // nothing opened.
    ASSERT_EQ(plain.size(), trips.size());
    for (const std::string& r : plain) EXPECT_TRUE(r != "none" && r != "error" && r.find('?') == std::string::npos) << r;
    EXPECT_EQ(routes(secretPath.get(), password.get(), none.get()), plain);
    BStr rtn(folder.Wide("roads.RTN"));
    EXPECT_EQ(routes(secretPath.get(), password.get(), rtn.get()), plain) << "the network named";

    // Wrong passwords: opened false, no route to be had, nothing raised.
    BStr wrong(u"zebra 42"), longer(u"Zebra 42 "), empty(u"");
    for (BSTR key : {wrong.get(), longer.get(), empty.get()}) {
        ComPtr<INetwork> net = Create<INetwork>(CLSID_Network, IID_INetwork);
        VARIANT_BOOL opened = VARIANT_TRUE;
        EXPECT_EQ(net->OpenEnc(secretPath.get(), key, none.get(), &opened), S_OK);
        EXPECT_EQ(opened, VARIANT_FALSE);
        ComPtr<IRoute> route;
        EXPECT_EQ(net->CreateRoute(route.put()), E_INVALIDARG);
    }
    EXPECT_TRUE(routes(secretPath.get(), nullptr, none.get()).empty()) << "Open without a password";
    VARIANT_BOOL opened = VARIANT_TRUE;
    // A missing out pointer is an error of the call itself, even though the password is right.
    EXPECT_EQ(network->OpenEnc(secretPath.get(), password.get(), none.get(), nullptr), E_POINTER);

    // One Network: a wrong password after the right one lets go of the
    // network it held.
    ASSERT_EQ(network->OpenEnc(secretPath.get(), password.get(), none.get(), &opened), S_OK);
    ASSERT_EQ(opened, VARIANT_TRUE);
    ASSERT_EQ(network->OpenEnc(secretPath.get(), wrong.get(), none.get(), &opened), S_OK);
    EXPECT_EQ(opened, VARIANT_FALSE);
    ComPtr<IRoute> route;
    EXPECT_EQ(network->CreateRoute(route.put()), E_INVALIDARG);
}

}  // namespace
