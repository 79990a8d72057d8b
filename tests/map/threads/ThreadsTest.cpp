// Objects a host keeps on different threads share nothing it can see: each
// thread's Maps, coordinate systems, searches, routes and picture markers
// answer exactly as the same work does on one thread. The work is bounded
// by counts, never by time; the races themselves are ThreadSanitizer's to
// find (a build with KORVEL_TSAN).
#include "../hostile/HostileFixtures.h"
#include "../object/MapTestSupport.h"
#include "routing/builder/CRouteNetBuilder.h"
#include "routing/support/RoadLayer.h"
#include "support/TempFolder.h"
#include "support/TestData.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace korvel::test {
namespace {

namespace fs = std::filesystem;

using Answers = std::vector<double>;
// The mixed test splits this number into four kinds of work and i / 4 variants, so 8 gives
// variants 0 and 1. The table of coordinate systems in MapInItsSystem has two rows; more threads
// would need more rows.
constexpr int kThreads = 8;

// A file of the test data; empty when the data is missing.
std::u16string TestData(const char* relative) {
    // The variable may be unset, and a path cannot be built from null, so an empty root stands in.
    // The result is then still empty, even if the relative path happens to exist under the current
    // folder.
    const char* root = std::getenv("KORVEL_TEST_DATA");
    const fs::path path = fs::path(root ? root : "") / relative;
    return root && fs::exists(path) ? FromUtf8(path.string()) : std::u16string();
}

std::u16string World() { return TestData("python3-geopandas/naturalearth_lowres/naturalearth_lowres.shp"); }
std::u16string NorthCarolina() { return TestData("r-cran-sf/nc.shp"); }

// Each rectangle adds four numbers. The tests check the length of the answers, so adding or
// dropping a value here changes those sums too.
void Append(Answers& answers, const DRect& r) { answers.insert(answers.end(), {r.xmin, r.ymin, r.xmax, r.ymax}); }

ComPtr<ICLayer> LayerOf(ICMap* map) {
    ComPtr<ICLayer> layer;
    EXPECT_EQ(map->get_Layer(I4(0), layer.put()), S_OK);
    return layer;
}

// The result is null when the map has no first layer or the layer gives no system, and the caller
// has to check it.
ComPtr<ICoordSystem> LayerSystem(ICMap* map) {
    ComPtr<ICoordSystem> system;
    if (auto layer = LayerOf(map)) layer->get_CoordinateSystem(system.put());
    return system;
}

// The pixels of a render that are not the white background.
double PaintedPixels(ICMap* map, int width, int height) {
    HostBitmap bitmap(width, height);
    EXPECT_TRUE(bitmap.Valid());
    EXPECT_EQ(map->DrawMapHdc(bitmap.Handle(), 0, 0, VARIANT_TRUE), S_OK);
    // Each comparison adds 0 or 1. The sum is a double only because answers are lists of doubles;
    // counts of this size are held exactly.
    double painted = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) painted += bitmap.At(x, y) != 0xFFFFFFu;
    return painted;
}

// A Map of the shapefile whose coordinate system is set again and again,
// alternately geographic and Web Mercator, with the extents and a point
// transformed from the layer's system each time.
Answers SwitchSystems(const std::u16string& shp, int first, int rounds) {
    Answers answers;
    ComPtr<ICMap> map = NewMap();
    map->put_Width(200);
    map->put_Height(150);
    EXPECT_TRUE(AddLayerByPath(map.get(), shp));
    ComPtr<ICoordSystem> layerSystem = LayerSystem(map.get());
    EXPECT_TRUE(layerSystem);
    // One object serves every round: its code is changed in place and it is then set on the map
    // again. The map must therefore notice a system that has changed even though the object is the
    // same.
    ComPtr<ICoordSystem> system = Create<ICoordSystem>(CLSID_CoordSystem, IID_ICoordSystem);
    for (int round = 0; round < rounds; ++round) {
        // With `first` 0 the rounds go 4326, 3857, 4326, 3857, and with 1 the other way round.
        // Threads of odd and even number therefore start out in different systems while reading
        // the same file.
        const int code = (first + round) % 2 ? 3857 : 4326;
        EXPECT_EQ(system->put_Code(static_cast<eCoordSystemCode>(code)), S_OK);
        EXPECT_EQ(map->putref_CoordinateSystem(system.get()), S_OK);
        ComPtr<IRectangle> full;
        EXPECT_EQ(map->get_FullExtent(full.put()), S_OK);
        // An extent that is missing adds nothing, which leaves the list short and fails the length
        // check of the calling test.
        if (full) Append(answers, ReadRect(full.get()));
        Append(answers, Extent(map.get()));
        ComPtr<IPoint> point;
        // The target is the object called and the source is the argument, so the point goes from
        // the layer's system into the one just set.
        EXPECT_EQ(system->TransformPoint(layerSystem.get(), -79.0, 35.5, point.put()), S_OK);
        double x = 0, y = 0;
        if (point) point->get_X(&x), point->get_Y(&y);
        // A round adds ten numbers: four for the full extent, four for the current extent and two
        // for the point.
        answers.insert(answers.end(), {x, y});
    }
    return answers;
}

// Runs work(i) for every i on its own thread, all at once.
std::vector<Answers> OnThreads(int count, const std::function<Answers(int)>& work) {
    // The list gets its full length before any thread starts. Each thread then writes only its own
    // element and nothing is moved, so no lock is needed.
    std::vector<Answers> answers(count);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop changes it while the threads run. The rest
    // is captured by reference, which holds because all threads are joined before this function
    // returns. An exception leaving `work` would end the process.
    for (int i = 0; i < count; ++i) threads.emplace_back([&, i] { answers[i] = work(i); });
    for (std::thread& t : threads) t.join();
    return answers;
}

TEST(Threads, MapsSwitchingCoordinateSystemsOnTheSameFile) {
    const std::u16string world = World();
    if (world.empty()) KORVEL_DATA_SKIP() << "test data (python3-geopandas) missing";
    constexpr int kRounds = 4;
    // Both sequences are computed before any thread exists, so they are the answers of undisturbed
    // work.
    const Answers alone[2] = {SwitchSystems(world, 0, kRounds), SwitchSystems(world, 1, kRounds)};
    ASSERT_EQ(alone[0].size(), 10u * kRounds);
    // The first number is the left edge of the full extent in round 0, in degrees for one sequence
    // and in metres for the other. If they were equal, a thread that picked up the other's system
    // might go unnoticed.
    ASSERT_NE(alone[0][0], alone[1][0]) << "the two systems give different extents";
    const std::vector<Answers> together =
        OnThreads(kThreads, [&](int i) { return SwitchSystems(world, i % 2, kRounds); });
    // The numbers are compared exactly, without tolerance: the same steps on the same input must
    // give the same bits.
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(together[i], alone[i % 2]) << "thread " << i;
}

// Maps on several threads drawing in one coordinate system object the host
// shares among them, set before they start: every transform into it runs
// one at a time, and each Map answers as it would alone.
Answers DrawInSharedSystem(const std::u16string& shp, ICoordSystem* shared, int rounds) {
    Answers answers;
    ComPtr<ICMap> map = NewMap();
    map->put_Width(120);
    map->put_Height(90);
    EXPECT_TRUE(AddLayerByPath(map.get(), shp));
    for (int round = 0; round < rounds; ++round) {
        EXPECT_EQ(map->putref_CoordinateSystem(shared), S_OK);
        ComPtr<IRectangle> full;
        EXPECT_EQ(map->get_FullExtent(full.put()), S_OK);
        if (full) Append(answers, ReadRect(full.get()));
        // With the four numbers of the extent this makes five a round, the length the test checks.
        answers.push_back(PaintedPixels(map.get(), 120, 90));
    }
    return answers;
}

TEST(Threads, MapsSharingOneCoordinateSystemObject) {
    const std::u16string world = World();
    if (world.empty()) KORVEL_DATA_SKIP() << "test data (python3-geopandas) missing";
    ComPtr<ICoordSystem> shared = Create<ICoordSystem>(CLSID_CoordSystem, IID_ICoordSystem);
    // The code is set before the first thread starts and not changed again. The threads only set
    // the finished object on maps of their own.
    ASSERT_EQ(shared->put_Code(static_cast<eCoordSystemCode>(3857)), S_OK);
    constexpr int kRounds = 2;
    // The run on one thread uses the same object as the threads will, so any state it keeps from
    // this run is already there when they start.
    const Answers alone = DrawInSharedSystem(world, shared.get(), kRounds);
    ASSERT_EQ(alone.size(), 5u * kRounds);
    const std::vector<Answers> together =
        OnThreads(kThreads, [&](int) { return DrawInSharedSystem(world, shared.get(), kRounds); });
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(together[i], alone) << "thread " << i;
}

// What the mixed test's threads share on disk: the world's countries, the
// counties of North Carolina, a road grid with its network, a point layer
// and the picture its markers use.
class MixedWork {
public:
    MixedWork(std::u16string world, std::u16string counties) : world_(std::move(world)), counties_(std::move(counties)) {
        std::vector<testsupport::SRoad> roads;
        // Seven lines in each direction, each cut into six roads of length 100, give 84 roads over
        // a square from 0 to 600. The roads meet end to end at the crossings, so the network can
        // connect them.
        for (int k = 0; k <= 6; ++k) {
            for (int j = 0; j < 6; ++j) {
                const double a = j * 100.0, b = (j + 1) * 100.0, at = k * 100.0;
                // The lane count runs from 1 to 3: for j = 2 and k = 3 it is 1 + 5 % 3 = 3. The
                // second road of each pair swaps x and y and so runs north.
                roads.push_back({{{{a, at, b, at}}}, {"east", std::to_string(1 + (j + k) % 3)}});
                roads.push_back({{{{at, a, at, b}}}, {"north", std::to_string(1 + (j * k) % 3)}});
            }
        }
        testsupport::WriteRoadLayer(folder_.Path() / "roads", {{"NAME", FTString, 12, 0}, {"LANES", FTInteger, 4, 0}},
                                    roads);
        CRouteNetBuilder builder;
        builder.SetMapUnit(9001);
        // The network is built from the file just written, so the order matters. A constructor has
        // no result to return and fatal assertions do not work in it, so the outcome is kept for
        // Ready.
        built_ = builder.BuildNetwork(folder_.Wide("roads.shp"), folder_.Wide("roads.RTN"), nullptr) == 1;

        std::vector<FixtureRing> points;
        // Forty points in 8 columns and 5 rows; number 13 stands at column 5, row 1.
        for (int i = 0; i < 40; ++i) points.push_back(Square(i % 8, i / 8, 0));
        WriteShapefile(folder_.Path() / "points.shp", SHPT_POINT, points);
        folder_.Write("marker.bmp", RedBitmap(6, 6));
    }

    // The test must check this before it calls Run, because the routes need the network file.
    bool Ready() const { return built_; }

    // Thread i's share: a Map in a coordinate system of its own, searches,
    // routes or picture markers, by i modulo 4.
    Answers Run(int i) const {
        // Threads 1 and 5 both search, with variants 0 and 1, so each kind of work also runs
        // beside another of its own kind. The method is const, and the threads share this object
        // without a lock because they only read its members.
        switch (i % 4) {
            case 0: return MapInItsSystem(i / 4);
            case 1: return Searches(i / 4);
            case 2: return Routes(i / 4);
            default: return PictureMarkers(i / 4);
        }
    }

private:
    // A 24-bit bottom-up BMP in one colour.
    static std::string RedBitmap(int width, int height) {
        // BMP rows are padded to a multiple of four bytes: six pixels take 18 bytes, so the stride
        // is (18 + 3) & ~3 = 20. With the 54 bytes of headers a 6 by 6 picture has 54 + 20 * 6 =
        // 174 bytes.
        const int stride = (width * 3 + 3) & ~3;
        const int size = 54 + stride * height;
        // Writes a number lowest byte first, as the format wants, whatever the byte order of the
        // machine: 174 in four bytes becomes AE 00 00 00.
        auto le = [](uint32_t v, int bytes) {
            std::string s;
            for (int b = 0; b < bytes; ++b) s.push_back(static_cast<char>((v >> (8 * b)) & 0xFF));
            return s;
        };
        std::string bmp = "BM" + le(size, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(width, 4) + le(height, 4) +
                          le(1, 2) + le(24, 2) + le(0, 4) + le(stride * height, 4) + le(2835, 4) + le(2835, 4) +
                          le(0, 4) + le(0, 4);
        for (int y = 0; y < height; ++y) {
            std::string row;
            // The length must be given because the literal begins with a NUL and would otherwise
            // read as empty. Pixels are stored blue, green, red, so this one is red.
            for (int x = 0; x < width; ++x) row += std::string("\x00\x00\xff", 3);
            // Fills the row up to the stride, here with two zero bytes.
            row.resize(stride, '\0');
            bmp += row;
        }
        return bmp;
    }

    static ComPtr<ICMap> MapOf(const std::u16string& path) {
        ComPtr<ICMap> map = NewMap();
        map->put_Width(160);
        map->put_Height(120);
        EXPECT_TRUE(AddLayerByPath(map.get(), path));
        return map;
    }

    // The world, labelled, in Web Mercator, Robinson, World Mercator or
    // geographic coordinates.
    Answers MapInItsSystem(int variant) const {
        Answers answers;
        ComPtr<ICMap> map = MapOf(world_);
        ComPtr<ICLayer> layer = LayerOf(map.get());
        layer->put_LabelField(BStrOf(u"name").get());
        layer->put_ShowLabels(VARIANT_TRUE);
        const int codes[2][2] = {{3857, 4326}, {54030, 3395}};
        ComPtr<ICoordSystem> system = Create<ICoordSystem>(CLSID_CoordSystem, IID_ICoordSystem);
        // Three rounds over two codes return to the first one, so variant 0 draws in 3857, 4326
        // and 3857 again. What the second system left behind must not show in the third picture.
        for (int round = 0; round < 3; ++round) {
            system->put_Code(static_cast<eCoordSystemCode>(codes[variant][round % 2]));
            EXPECT_EQ(map->putref_CoordinateSystem(system.get()), S_OK);
            Append(answers, Extent(map.get()));
            answers.push_back(PaintedPixels(map.get(), 160, 120));
        }
        return answers;
    }

    Answers Searches(int variant) const {
        Answers answers;
        ComPtr<ICMap> map = MapOf(counties_);
        ComPtr<ICLayer> layer = LayerOf(map.get());
        for (int k = 0; k < 12; ++k) {
            // The centres move east from -84.0 to -77.4 while the latitude cycles through six
            // steps from 34.5 to 35.0. The variant shifts that cycle by one step, so two searching
            // threads ask different questions at the same moment.
            const double x = -84.0 + 0.6 * k, y = 34.5 + 0.1 * ((k + variant) % 6);
            ComPtr<IRecordset> found;
            EXPECT_EQ(layer->SearchByDistance(NewPoint(x, y).get(), 0.4, nullptr, found.put()), S_OK);
            // The value -1 marks a search that gave no Recordset and so differs from one that
            // found nothing.
            int32_t count = -1;
            if (found) found->get_RecordCount(&count);
            answers.push_back(count);
            ComPtr<IRecordset> inside;
            // The corners are given left, top, right, bottom, so the larger y comes first.
            ComPtr<IRectangle> area = NewRectangle(x - 0.5, y + 0.5, x + 0.5, y - 0.5);
            EXPECT_EQ(layer->SearchShape(area.get(), mcIntersect, nullptr, inside.put()), S_OK);
            count = -1;
            if (inside) inside->get_RecordCount(&count);
            answers.push_back(count);
        }
        return answers;
    }

    Answers Routes(int variant) const {
        Answers answers;
        ComPtr<INetwork> network = Create<INetwork>(CLSID_Network, IID_INetwork);
        VARIANT_BOOL opened = VARIANT_FALSE;
        EXPECT_EQ(network->Open(BStrOf(folder_.Wide("roads.shp")).get(), BStrOf(u"").get(), &opened), S_OK);
        EXPECT_EQ(opened, VARIANT_TRUE);
        ComPtr<IRoute> route;
        EXPECT_EQ(network->CreateRoute(route.put()), S_OK);
        // An empty list makes the calling test fail, since it demands answers from every share.
        if (!route) return answers;
        route->put_DistanceUnit(static_cast<eMeasureUnit>(9001));
        // The ends of each route lie 3 units from the nearest road, well within this limit.
        route->put_MaxDistance(20);
        for (int k = 0; k < 30; ++k) {
            // Both numbers run from 0 to 35 and name a cell of the 6 by 6 grid. For k = 1 and
            // variant 0 they are 7 and 16, so the route goes from (150, 103), just above an
            // eastward road, to (403, 250), just right of a northward one.
            const int from = (k * 7 + variant) % 36, to = (k * 11 + 5) % 36;
            VARIANT_BOOL found = VARIANT_FALSE;
            EXPECT_EQ(route->FindRoute(from % 6 * 100 + 50, from / 6 * 100 + 3, to % 6 * 100 + 3,
                                       to / 6 * 100 + 50, &found),
                      S_OK);
            // Both values are reset for every route, so a getter that sets nothing leaves -1
            // instead of the previous route's answer.
            double distance = -1;
            int32_t segments = -1;
            route->get_RouteDistance(&distance);
            route->get_SegmentCount(&segments);
            answers.insert(answers.end(), {found == VARIANT_TRUE ? 1.0 : 0.0, distance, double(segments)});
        }
        return answers;
    }

    Answers PictureMarkers(int variant) const {
        Answers answers;
        ComPtr<ICMap> map = NewMap();
        map->put_Width(120);
        map->put_Height(90);
        EXPECT_TRUE(AddLayerByPath(map.get(), folder_.Wide("points.shp")));
        ComPtr<ISymbol> symbol;
        EXPECT_EQ(LayerOf(map.get())->get_Symbol(symbol.put()), S_OK);
        symbol->put_Bitmap(BStrOf(folder_.Wide("marker.bmp")).get());
        symbol->put_PointStyle(static_cast<ePointStyle>(500));
        for (int round = 0; round < 4; ++round) {
            // The size changes each round, 8, 10, 12, 8 for variant 0 and 10, 12, 8, 10 for
            // variant 1. Two threads thus draw the same picture file at different sizes at once.
            symbol->put_Size(8 + 2 * ((round + variant) % 3));
            answers.push_back(PaintedPixels(map.get(), 120, 90));
        }
        return answers;
    }

    std::u16string world_;
    std::u16string counties_;
    // The constructor writes the shared files here, before any thread starts; afterwards the
    // shares only pass on their paths. The folder must outlast all threads, which holds because
    // they are joined inside the test.
    testsupport::TempFolder folder_;
    bool built_ = false;
};

TEST(Threads, MixedWorkAnswersAsOnOneThread) {
    const std::u16string world = World(), nc = NorthCarolina();
    if (world.empty() || nc.empty()) KORVEL_DATA_SKIP() << "test data (python3-geopandas, r-cran-sf) missing";
    const MixedWork work(world, nc);
    ASSERT_TRUE(work.Ready());
    std::vector<Answers> alone;
    // Every share runs here one after the other, on the same files and through the same object the
    // threads use later.
    for (int i = 0; i < kThreads; ++i) alone.push_back(work.Run(i));
    for (int i = 0; i < kThreads; ++i) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(alone[i].empty());
        // A list of nothing but zeros would mean blank pictures or searches without a hit, and
        // such answers could agree even if the work had failed.
        EXPECT_NE(alone[i], Answers(alone[i].size(), 0.0)) << "the work must show something";
    }
    const std::vector<Answers> together = OnThreads(kThreads, [&](int i) { return work.Run(i); });
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(together[i], alone[i]) << "thread " << i;
}

}  // namespace
}  // namespace korvel::test
