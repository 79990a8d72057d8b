// The network object and its file: golden bytes worked out by hand, round
// trips, link queries, and damaged files that must fail to load cleanly.
#include "routing/net/CRouteNetImpl.h"
#include "routing/net/CRouteResImpl.h"

#include "geometry/common/Exceptions.h"
#include "support/TempFolder.h"
#include "routing/support/RoadLayer.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace {

using namespace korvel;
using testsupport::ByteWriter;
using testsupport::ReadBytes;
using testsupport::TempFolder;
using testsupport::WriteBytes;

constexpr CPointFloat64 A{0, 0}, B{10, 0}, C{10, 10}, D{0, 10};

// Three roads: 1 A-B both ways, 2 B->C one-way, 3 digitised C->D but
// one-way D->C, so stored reversed as link -3.
ComPtr<CRouteNetImpl> ThreeLinkNetwork() {
    auto net = ComPtr<CRouteNetImpl>(new CRouteNetImpl());
    net->SetMapUnit(9001);
    net->SetDefaultSpeed(11);
    net->BeginBuild(3);
    // Six points are reserved, one for each link end, though only four differ. SortNodes leaves
    // each position once, which is why the golden file holds four nodes rather than six.
    net->ReserveNodes(6);
    for (const auto& p : {A, B, B, C, C, D}) net->AddNodePoint(p);
    net->SortNodes();
    // AddLink names its ends by coordinates and throws for a point that is not in the node pool,
    // so the points have to be added and sorted before the first link.
    net->AddLink({A, B, 100, 1, 0, 11});
    net->AddLink({B, C, 200, 2, 1, 14});
    // The ends are given in travel order, D then C, and the minus sign records that this runs
    // against the digitised direction. The speed 5 still takes the third slot of the speed table,
    // because speeds are filed by the id without its sign.
    net->AddLink({D, C, 300, -3, 1, 5});
    net->EndBuild();
    return net;
}

// The file of ThreeLinkNetwork. Nodes are numbered by sorted position:
// A(0,0) 0, D(0,10) 1, B(10,0) 2, C(10,10) 3. Node records are 12 bytes,
// edge records 20 bytes sorted by id (-3, 1, 2 at 0, 20, 40); the edge sets
// follow at 60, per node an out-set and an in-set in the order the edges
// were added. A node is a head (1) when an edge leaves it and a tail (2)
// when one arrives; the library's refused reverse of a one-way edge marks
// both ends as both.
std::vector<uint8_t> GoldenThreeLinkFile() {
    ByteWriter w;
    // The header takes 5 + 4 + 2 + 4 + 3 * 2 = 21 bytes: tag, map unit, default speed, the number
    // of speeds, then one speed for each of the links 1, 2 and 3.
    w.Text("RTN10") << uint32_t(9001) << uint16_t(11) << uint32_t(3) << uint16_t(11) << uint16_t(14) << uint16_t(5);
    // The second byte gives the byte order, 1 for little-endian. The two zeros are the node and
    // edge attribute sizes, and 600 equals the link lengths added up, 100 + 200 + 300.
    w << uint8_t(3) << uint8_t(1) << int32_t(0) << int32_t(0) << int64_t(600);
    // Counts of nodes, heads, tails, lone nodes and edges, then the two buffer sizes in bytes. The
    // node buffer is 4 * 12 = 48. The edge buffer is 3 * 20 for the records plus 56 for the edge
    // sets, 116 in all.
    w << int32_t(4) << int32_t(4) << int32_t(3) << int32_t(0) << int32_t(3) << int32_t(48) << int32_t(116);
    // Each node is its id, its head and tail flags, and the offset of its edge sets within the
    // edge buffer. The sets of A take three words, so those of D start at 60 + 12 = 72; the sets
    // of B take four, so those of C start at 84 + 16 = 100.
    for (int32_t word : {0, 1, 60, 1, 3, 72, 2, 3, 84, 3, 3, 100}) w << word;
    // Each edge is its head and tail as byte offsets into the node buffer, a one-way flag, the
    // length and the id. For link -3 the offsets are 12 (D, node 1) and 36 (C, node 3).
    for (int32_t word : {12, 36, 1, 300, -3, 0, 24, 0, 100, 1, 24, 36, 1, 200, 2}) w << word;
    // Every set is a count followed by edge record offsets. A has 1, 20 going out (link 1) and 0
    // coming in. C has 0 going out and 2, 40, 0 coming in: link 2 stands before link -3 because it
    // was added first.
    for (int32_t word : {1, 20, 0, 1, 0, 0, 1, 40, 1, 20, 0, 2, 40, 0}) w << word;
    return w.bytes;
}

// Offsets in the golden file.
constexpr size_t kStream = 21;
// 46 is two single bytes, two 4-byte attribute sizes, the 8-byte sum and seven 4-byte counts and
// sizes: 2 + 8 + 8 + 28.
constexpr size_t kNodeBuffer = kStream + 46;
constexpr size_t kEdgeBuffer = kNodeBuffer + 48;
constexpr size_t kEdgeSets = kEdgeBuffer + 60;

// Writes the value low byte first whatever the host's own order. The cast to unsigned keeps the
// shifts of a negative value well defined. The caller has to leave four bytes from the offset on.
void Put32(std::vector<uint8_t>& bytes, size_t offset, int32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(uint32_t(value) >> (8 * i));
}

// Checks the writer alone, against bytes that did not come from it. A mistake made alike in Save
// and Load would pass a round trip but not this.
TEST(NetworkFile, SavesTheGoldenBytesOfAThreeLinkNetwork) {
    TempFolder folder;
    auto net = ThreeLinkNetwork();
    ASSERT_EQ(net->Save(folder.Wide("three.RTN")), 1);
    EXPECT_EQ(ReadBytes(folder.Path() / "three.RTN"), GoldenThreeLinkFile());
}

TEST(NetworkFile, LoadAndSaveGiveTheSameBytes) {
    TempFolder folder;
    WriteBytes(folder.Path() / "in.RTN", GoldenThreeLinkFile());
    auto net = ComPtr<CRouteNetImpl>(new CRouteNetImpl());
    ASSERT_EQ(net->Load(folder.Wide("in.RTN")), 1);
    ASSERT_EQ(net->Save(folder.Wide("out.RTN")), 1);
    EXPECT_EQ(ReadBytes(folder.Path() / "out.RTN"), GoldenThreeLinkFile());
}

TEST(NetworkFile, RandomGraphRoundTripsByteForByteWithTheSameAnswers) {
    // The fixed seed gives the same graph on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<CPointFloat64> points;
    for (int i = 0; i < 30; ++i) points.push_back({double(random() % 1000), double(random() % 1000)});
    auto net = ComPtr<CRouteNetImpl>(new CRouteNetImpl());
    net->BeginBuild(80);
    net->ReserveNodes(60);
    for (const auto& p : points) net->AddNodePoint(p);
    net->SortNodes();
    for (int32_t link = 1; link <= 80; ++link) {
        // Both ends are picked independently, so a link may start and end at the same point, and
        // several links may join the same pair.
        const auto& a = points[random() % 30];
        const auto& b = points[random() % 30];
        const int32_t directed = random() % 3 == 0;
        // Only a one-way link can get a negative id here, since the sign tells that travel runs
        // against the digitised direction.
        const int32_t id = directed && random() % 2 ? -link : link;
        net->AddLink({a, b, int32_t(random() % 5000), id, directed, uint16_t(random() % 40)});
    }
    net->EndBuild();
    TempFolder folder;
    ASSERT_EQ(net->Save(folder.Wide("a.RTN")), 1);
    auto loaded = ComPtr<CRouteNetImpl>(new CRouteNetImpl());
    ASSERT_EQ(loaded->Load(folder.Wide("a.RTN")), 1);
    ASSERT_EQ(loaded->Save(folder.Wide("b.RTN")), 1);
    EXPECT_EQ(ReadBytes(folder.Path() / "a.RTN"), ReadBytes(folder.Path() / "b.RTN"));
    // The range takes in 0 and goes one past the ids on either side, so the answers for links that
    // do not exist are compared as well.
    for (int32_t link = -81; link <= 81; ++link) {
        EXPECT_EQ(loaded->GetLinkLength(link), net->GetLinkLength(link)) << link;
        EXPECT_EQ(loaded->IsOneWay(link), net->IsOneWay(link)) << link;
        EXPECT_EQ(loaded->NormalizeLinkId(link), net->NormalizeLinkId(link)) << link;
    }
    // The library searches the loaded graph as it searched the built one:
    // same answers, same distances, same arcs (ties broken alike).
    auto search = [](CRouteNetImpl* network, dglInt32_t from, dglInt32_t to) {
        // The vector holds the return value, then the distance, then the edge ids along the path,
        // so one comparison covers outcome, cost and route. A pair without a path leaves just the
        // return value.
        std::vector<long> path;
        network->WithGraph([&](dglGraph_s* graph) {
            dglSPReport_s* report = nullptr;
            path.push_back(dglShortestPath(graph, &report, from, to, nullptr, nullptr, nullptr));
            if (report) {
                path.push_back(report->nDistance);
                for (dglInt32_t i = 0; i < report->cArc; ++i) path.push_back(dglEdgeGet_Id(graph, report->pArc[i].pnEdge));
                // The library allocates the report, so it goes back through the library's own
                // call, and only after the arcs have been read from it.
                dglFreeSPReport(graph, report);
            }
            return 1;
        });
        return path;
    };
    const int64_t nodes = net->GetGraphCounts().nodes;
    int found = 0;
    for (dglInt32_t from = 0; from < nodes; ++from)
        for (dglInt32_t to = 0; to < nodes; ++to) {
            if (from == to) continue;
            const auto expected = search(net.get(), from, to);
            EXPECT_EQ(search(loaded.get(), from, to), expected) << from << " to " << to;
            // A positive return means a path was found, 0 that there is none. The count guards
            // against a graph so poorly joined that the comparison would pass on unreachable pairs
            // alone.
            found += expected[0] > 0;
        }
    EXPECT_GT(found, 100);
}

TEST(NetworkFile, LinkQueries) {
    auto net = ThreeLinkNetwork();
    // Link 3 is stored as -3, so asking for 3 falls back to the other sign and normalises to -3,
    // while -1 normalises to 1. An id found under neither sign comes back as it was given, with
    // length 0.
    struct Case {
        int32_t link, length, oneWay, normalized;
    } cases[] = {
        {1, 100, 0, 1}, {-1, 100, 0, 1},  {2, 200, 1, 2}, {-2, 200, 1, 2},
        {3, 300, 1, -3}, {-3, 300, 1, -3}, {4, 0, 0, 4},  {-4, 0, 0, -4},  // neither sign exists
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(net->GetLinkLength(c.link), c.length);
        EXPECT_EQ(net->IsOneWay(c.link), c.oneWay);
        EXPECT_EQ(net->NormalizeLinkId(c.link), c.normalized);
    }
    EXPECT_EQ(net->GetLinkSpeed(3), 5);
    EXPECT_EQ(net->GetLinkSpeed(-3), 5);
    // The speed table covers links 1 to 3, so 4 lies beyond it and 0 before it. Unlike the length,
    // a speed that cannot be found is an error.
    EXPECT_THROW(net->GetLinkSpeed(4), CInvalidArgException);
    EXPECT_THROW(net->GetLinkSpeed(0), CInvalidArgException);

    auto empty = ComPtr<CRouteNetImpl>(new CRouteNetImpl());
    EXPECT_EQ(empty->GetLinkLength(1), 0);
    // Without a graph the normalised id is 0, not the id asked for as in a built network.
    EXPECT_EQ(empty->NormalizeLinkId(1), 0);
    EXPECT_EQ(empty->IsOneWay(2), 0);
}

// Link lookups answer from a table by record number: they must answer what
// the library's own lookup of the id, then of its negation, answers, for
// ids of both signs, a link stored under both signs, and ids too sparse for
// a table.
TEST(NetworkFile, LinkQueriesAgreeWithTheLibrarysLookup) {
    // With spread 1 the ids lie close together, with 3 they leave regular gaps, and with 100000
    // they reach 40 * 100000 + 1 = 4000001.
    for (const int32_t spread : {1, 3, 100000}) {
        SCOPED_TRACE(spread);
        std::mt19937 random{unsigned(spread)};
        auto net = ComPtr<CRouteNetImpl>(new CRouteNetImpl());
        // With the speed table on, an id above the number given to BeginBuild is refused.
        // Switching it off lets these ids be added after BeginBuild(0).
        net->SetSpeedTableEnabled(false);
        net->BeginBuild(0);
        std::vector<CPointFloat64> nodes;
        for (int i = 0; i < 30; ++i) nodes.push_back({double(i % 6), double(i / 6)});
        net->ReserveNodes(int64_t(nodes.size()));
        for (const auto& p : nodes) net->AddNodePoint(p);
        net->SortNodes();
        std::vector<int32_t> ids;
        for (int32_t k = 0; k < 40; ++k) {
            // About one id in four is left out, so some queries fall on gaps between stored links.
            if (random() % 4 == 0) continue;
            const int32_t id = (k * spread + 1) * (random() % 3 == 0 ? -1 : 1);
            ids.push_back(id);
        }
        // The loop stops at k = 39, so this id is still free under both signs. The two links get
        // their own ends and lengths, and an answer taken from the wrong sign would show.
        ids.push_back(40 * spread + 1);
        ids.push_back(-(40 * spread + 1));  // both signs of one link
        for (const int32_t id : ids) {
            const CPointFloat64 a = nodes[random() % nodes.size()], b = nodes[random() % nodes.size()];
            net->AddLink({a, b, int32_t(random() % 1000 + 1), id, int32_t(random() % 2), 1});
        }
        net->EndBuild();

        std::vector<int32_t> queries = {0, 1, -1, INT32_MAX, INT32_MIN, INT32_MIN + 1};
        for (const int32_t id : ids)
            for (const int32_t q : {id, -id, id + 1, id - 1}) queries.push_back(q);
        // The -1 in head and tail stands for a link that was not found; real node ids start at 0.
        struct SAnswer {
            int32_t length = 0, oneWay = 0, normalized = 0;
            int64_t head = -1, tail = -1;
            bool operator==(const SAnswer&) const = default;
        };
        std::vector<SAnswer> expected;
        net->WithGraph([&](dglGraph_s* graph) {
            for (const int32_t q : queries) {
                SAnswer answer;
                dglInt32_t* edge = dglGetEdge(graph, q);
                const dglInt32_t* negated = dglGetEdge(graph, -dglInt32_t(q));
                // The id as asked wins over its negation, even when both are stored. The negated
                // id is the answer only when the id itself is missing.
                answer.normalized = edge ? q : negated ? -q : q;
                if (!edge) edge = dglGetEdge(graph, -dglInt32_t(q));
                if (edge) {
                    answer.length = int32_t(dglEdgeGet_Cost(graph, edge));
                    // The third word of an edge record holds its flags, as in the golden file,
                    // where it is 1 for the one-way links.
                    answer.oneWay = edge[2] & kDglEdgeDirected ? 1 : 0;
                    answer.head = dglNodeGet_Id(graph, dglEdgeGet_Head(graph, edge));
                    answer.tail = dglNodeGet_Id(graph, dglEdgeGet_Tail(graph, edge));
                }
                expected.push_back(answer);
            }
            return 1;
        });
        // This has to stop the test on a mismatch, because the loop below indexes both vectors by
        // the same position.
        ASSERT_EQ(expected.size(), queries.size());
        int found = 0;
        for (size_t i = 0; i < queries.size(); ++i) {
            SAnswer answer;
            answer.length = net->GetLinkLength(queries[i]);
            answer.oneWay = net->IsOneWay(queries[i]);
            answer.normalized = net->NormalizeLinkId(queries[i]);
            // When the link is not found, both ends are set back to -1, so the comparison does not
            // depend on what the call left in them.
            if (!net->GetLinkNodes(queries[i], &answer.head, &answer.tail)) answer.head = answer.tail = -1;
            EXPECT_TRUE(answer == expected[i]) << "link " << queries[i];
            found += expected[i].head >= 0;
        }
        // Each stored id is found through itself and its negation, so some thirty ids give about
        // sixty hits. The bound shows that the agreement is not merely about missing links.
        EXPECT_GT(found, 40);
    }
}

TEST(NetworkFile, WithoutASpeedTableEveryLinkHasTheDefaultSpeed) {
    auto net = ComPtr<CRouteNetImpl>(new CRouteNetImpl());
    net->SetSpeedTableEnabled(false);
    net->SetDefaultSpeed(9);
    net->BeginBuild(1);
    net->ReserveNodes(2);
    net->AddNodePoint(A);
    net->AddNodePoint(B);
    net->SortNodes();
    net->AddLink({A, B, 1000, 1, 0, 30});
    net->EndBuild();
    EXPECT_TRUE(net->SpeedTable().empty());
    EXPECT_EQ(net->GetLinkSpeed(1), 9);
    // With no table there is no range to check, so even a link that was never added gets the
    // default speed. The 30 given to AddLink is not kept.
    EXPECT_EQ(net->GetLinkSpeed(5000), 9);
    // Lengths are held in tenths of a metre: 1000 is 100 m, and 100 / 9 = 11.1 is cut to 11.
    EXPECT_EQ(net->LinkTravelTime(1), 11);  // 100 m at 9 m/s
}

TEST(NetworkFile, ASpeedOfZeroTravelsAtOneMetrePerSecond) {
    auto net = ComPtr<CRouteNetImpl>(new CRouteNetImpl());
    net->BeginBuild(1);
    net->ReserveNodes(2);
    net->AddNodePoint(A);
    net->AddNodePoint(B);
    net->SortNodes();
    net->AddLink({A, B, 1234, 1, 0, 0});
    net->EndBuild();
    EXPECT_EQ(net->GetLinkSpeed(1), 0);
    // The stored speed stays 0 and only the travel time treats it as 1: 123.4 m at 1 m/s gives
    // 123.
    EXPECT_EQ(net->LinkTravelTime(1), 123);
}

TEST(NetworkFile, LegacyMapUnitsAreMappedToUnitCodes) {
    const std::pair<uint32_t, int32_t> cases[] = {{0, 9093}, {1, 9036}, {2, 9002}, {3, 9001},
                                                  {4, 9102}, {5, 5},    {9036, 9036}};
    TempFolder folder;
    for (const auto& [stored, expected] : cases) {
        auto bytes = GoldenThreeLinkFile();
        // The map unit follows the five-byte tag, hence offset 5. The values 0 to 4 are translated
        // on loading, while 5 and 9036 pass through unchanged.
        Put32(bytes, 5, int32_t(stored));
        WriteBytes(folder.Path() / "u.RTN", bytes);
        auto net = ComPtr<CRouteNetImpl>(new CRouteNetImpl());
        ASSERT_EQ(net->Load(folder.Wide("u.RTN")), 1);
        EXPECT_EQ(net->GetMapUnit(), expected) << stored;
    }
}

TEST(NetworkFile, ABigEndianStreamIsReadWithEveryValueSwapped) {
    auto bytes = GoldenThreeLinkFile();
    // Only the stream has a byte order of its own, 2 meaning big-endian. The header before kStream
    // stays little-endian.
    bytes[kStream + 1] = 2;
    auto swap = [&](size_t offset, size_t size) { std::reverse(bytes.begin() + offset, bytes.begin() + offset + size); };
    for (size_t offset : {kStream + 2, kStream + 6}) swap(offset, 4);
    swap(kStream + 10, 8);
    // From here to the end the stream is nothing but 4-byte words: seven counts and sizes, then
    // both buffers. The 8-byte sum before them had to be swapped as one value.
    for (size_t offset = kStream + 18; offset < bytes.size(); offset += 4) swap(offset, 4);
    TempFolder folder;
    WriteBytes(folder.Path() / "be.RTN", bytes);
    auto net = ComPtr<CRouteNetImpl>(new CRouteNetImpl());
    ASSERT_EQ(net->Load(folder.Wide("be.RTN")), 1);
    EXPECT_EQ(net->GetLinkLength(-3), 300);
    EXPECT_EQ(net->IsOneWay(2), 1);
    ASSERT_EQ(net->Save(folder.Wide("le.RTN")), 1);
    // The network is written little-endian again, whatever order it was read in.
    EXPECT_EQ(ReadBytes(folder.Path() / "le.RTN"), GoldenThreeLinkFile());
}

TEST(NetworkFile, EveryTruncationFailsToLoad) {
    const auto golden = GoldenThreeLinkFile();
    TempFolder folder;
    for (size_t length = 0; length < golden.size(); ++length) {
        WriteBytes(folder.Path() / "cut.RTN", std::vector<uint8_t>(golden.begin(), golden.begin() + length));
        auto net = ComPtr<CRouteNetImpl>(new CRouteNetImpl());
        EXPECT_EQ(net->Load(folder.Wide("cut.RTN")), 0) << length;
        // After a failed load the object answers as an empty network does, with nothing kept from
        // the part that could be read.
        EXPECT_EQ(net->GetLinkLength(1), 0);
    }
}

TEST(NetworkFile, DamagedFieldsFailToLoad) {
    // Each case overwrites one 4-byte field and leaves the rest intact, so a refusal comes from
    // that field or from its disagreement with the others. Six edges, for example, need 6 * 20 =
    // 120 bytes, more than the 116 of the edge buffer.
    struct Case {
        const char* fault;
        size_t offset;
        int32_t value;
    } cases[] = {
        {"speed count beyond the file", 11, 0x7fffffff},
        {"node attribute size", kStream + 2, 4},
        {"edge attribute size", kStream + 6, 8},
        {"node count not matching the node buffer", kStream + 18, 5},
        {"negative node count", kStream + 18, -1},
        {"head count above the node count", kStream + 22, 5},
        {"negative tail count", kStream + 26, -1},
        {"alone count above the node count", kStream + 30, 9},
        {"edge count past the edge records", kStream + 34, 6},
        {"negative edge count", kStream + 34, -1},
        {"huge edge count", kStream + 34, 0x10000000},
        {"node buffer size off by one", kStream + 38, 47},
        {"huge node buffer", kStream + 38, 0x7ffffff8},
        {"edge buffer size not in words", kStream + 42, 114},
        {"edge buffer beyond the file", kStream + 42, 0x7ffffff0},
        {"negative edge buffer", kStream + 42, -4},
        {"node ids out of order", kNodeBuffer + 12, 0},
        {"edge set offset not word-aligned", kNodeBuffer + 8, 61},
        {"edge set offset inside a set", kNodeBuffer + 8, 64},
        {"edge set offset inside the edge records", kNodeBuffer + 8, 0},
        {"edge set offset beyond the buffer", kNodeBuffer + 8, 116},
        {"head offset between node records", kEdgeBuffer, 13},
        {"tail offset beyond the node buffer", kEdgeBuffer + 4, 48},
        {"negative head offset", kEdgeBuffer + 20, -12},
        {"edge ids out of order", kEdgeBuffer + 36, -5},
        {"negative edge cost", kEdgeBuffer + 32, -200},
        {"edge offset in a set between records", kEdgeSets + 4, 21},
        {"edge offset in a set past the records", kEdgeSets + 4, 60},
        {"negative edge offset in a set", kEdgeSets + 4, -20},
        {"set count past the buffer", kEdgeSets, 100},
        {"negative set count", kEdgeSets, -1},
        {"set count swallowing the next set", kEdgeSets + 8, 3},
        {"an out-set edge that leaves another node", kEdgeSets + 4, 40},
        {"an in-set edge that arrives elsewhere", kEdgeSets + 36, 0},
        {"an edge head moved to another node", kEdgeBuffer + 40, 0},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        auto bytes = GoldenThreeLinkFile();
        Put32(bytes, c.offset, c.value);
        WriteBytes(folder.Path() / "bad.RTN", bytes);
        auto net = ComPtr<CRouteNetImpl>(new CRouteNetImpl());
        EXPECT_EQ(net->Load(folder.Wide("bad.RTN")), 0) << c.fault;
    }
    // Single bytes: each character of the tag in turn, including its case, then the first byte of
    // the stream, which is 3 in the golden file.
    const std::pair<size_t, uint8_t> bytesCases[] = {{0, 'r'}, {1, 'X'}, {2, 'M'}, {3, '2'}, {4, '1'},
                                                     {kStream, 0}, {kStream, 1}, {kStream, 4}};
    for (const auto& [offset, value] : bytesCases) {
        auto bytes = GoldenThreeLinkFile();
        bytes[offset] = value;
        WriteBytes(folder.Path() / "bad.RTN", bytes);
        auto net = ComPtr<CRouteNetImpl>(new CRouteNetImpl());
        EXPECT_EQ(net->Load(folder.Wide("bad.RTN")), 0) << offset << " " << int(value);
    }
}

TEST(NetworkFile, AFailedSaveLeavesNoFile) {
    TempFolder folder;
    auto net = ThreeLinkNetwork();
    EXPECT_EQ(net->Save(folder.Wide("missing-folder/x.RTN")), 0);
    auto unbuilt = ComPtr<CRouteNetImpl>(new CRouteNetImpl());
    EXPECT_EQ(unbuilt->Save(folder.Wide("x.RTN")), 0);
    // The refusal must come without leaving an empty or partial file behind.
    EXPECT_FALSE(folder.Has("x.RTN"));
}

TEST(NetworkFile, BuildingRefusesWhatIsNotInTheNodePool) {
    auto net = ComPtr<CRouteNetImpl>(new CRouteNetImpl());
    EXPECT_THROW(net->ReserveNodes(0), CUserException);
    net->BeginBuild(1);
    net->ReserveNodes(1);
    net->AddNodePoint(A);
    // The pool takes no more points than were reserved, so the second one is refused and B stays
    // unknown to the AddLink below.
    EXPECT_THROW(net->AddNodePoint(B), CInvalidArgException);
    net->SortNodes();
    EXPECT_THROW(net->AddLink({A, B, 1, 1, 0, 1}), CUserException);
    // Both ends are known here, so only the id can be the reason for the refusal.
    EXPECT_THROW(net->AddLink({A, A, 1, 2, 0, 1}), CInvalidArgException);  // beyond the speed table
}

TEST(NetworkFile, ConcurrentQueriesOnOneNetwork) {
    auto net = ThreeLinkNetwork();
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Both queries use the sign under which the link is not stored, 2 being stored as 2
            // and 3 as -3, so the fallback to the other sign runs in every thread.
            for (int i = 0; i < 20000; ++i)
                if (net->GetLinkLength(-2) != 200 || net->IsOneWay(3) != 1) ++wrong;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong, 0);
}

}  // namespace

namespace {

TEST(RouteResult, ArcsInPathOrderWithTheirLinkLengths) {
    auto net = ThreeLinkNetwork();
    // From A (node 0) to C (node 3): link 1 then the one-way link 2; the
    // one-way link -3 runs D to C and cannot be used from C.
    ComPtr<IRouteRes> result;
    ASSERT_EQ(net->WithGraph([&](dglGraph_s* graph) {
        dglSPReport_s* report = nullptr;
        if (dglShortestPath(graph, &report, 0, 3, nullptr, nullptr, nullptr) <= 0) return 0;
        // The report is handed over to the result and so is not freed here, unlike the one in the
        // search further down.
        result = ComPtr<IRouteRes>::Adopt(new CRouteResImpl(graph, report, nullptr));
        return 1;
    }), 1);
    ASSERT_EQ(result->GetArcCount(), 2);
    EXPECT_EQ(result->GetArcLinkId(0), 1);
    EXPECT_EQ(result->GetArcLength(0), 100);
    EXPECT_EQ(result->GetArcLinkId(1), 2);
    EXPECT_EQ(result->GetArcLength(1), 200);
    // One past the last arc gives 0, which is no link's id.
    EXPECT_EQ(result->GetArcLinkId(2), 0);
    EXPECT_EQ(net->WithGraph([](dglGraph_s* graph) {
        dglSPReport_s* report = nullptr;
        const int found = dglShortestPath(graph, &report, 3, 1, nullptr, nullptr, nullptr);
        if (report) dglFreeSPReport(graph, report);
        return found;
    }), 0) << "nothing leaves C: every link at C is one-way into it";
    auto empty = ComPtr<IRouteRes>::Adopt(new CRouteResImpl(nullptr, nullptr, nullptr));
    EXPECT_EQ(empty->GetArcCount(), 0);
}

}  // namespace
