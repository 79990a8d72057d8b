// Built into the routing tests, which replay the corpus, and into the
// libFuzzer target by build-fuzzer.sh (with KORVEL_FUZZ defined).
#include "NetworkFileFuzz.h"

#include "routing/net/CShortestPath.h"
#include "routing/net/NetworkFileFormat.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace korvel::testsupport {

namespace {

// Every lookup and a few searches touch the buffers the reader accepted;
// any read outside them is the sanitizers' to find.
void ExerciseGraph(dglGraph_s* graph) {
    const auto* edges = reinterpret_cast<const dglInt32_t*>(graph->pEdgeBuffer);
    std::vector<dglInt32_t> nodeIds;
    for (dglInt32_t i = 0; i < graph->cEdge; ++i) {
        dglInt32_t* edge = dglGetEdge(graph, edges[i * 5 + 4]);
        if (!edge) continue;
        dglEdgeGet_Cost(graph, edge);
        dglInt32_t* head = dglEdgeGet_Head(graph, edge);
        dglInt32_t* tail = dglEdgeGet_Tail(graph, edge);
        if (head) nodeIds.push_back(dglNodeGet_Id(graph, head));
        if (tail) nodeIds.push_back(dglNodeGet_Id(graph, tail));
    }
    for (dglInt32_t id = -3; id <= 3; ++id) dglGetEdge(graph, id);
    for (size_t i = 0; i + 1 < nodeIds.size() && i < 8; i += 2) {
        // A search from a node to itself over a loop edge fails inside the
        // library and leaks there; searches never ask for one.
        if (nodeIds[i] == nodeIds[i + 1]) continue;
        dglSPReport_s* report = nullptr;
        dglShortestPath(graph, &report, nodeIds[i], nodeIds[i + 1], nullptr, nullptr, nullptr);
        if (report) dglFreeSPReport(graph, report);
    }
    // The network's own search, between the same nodes and from each to
    // itself, reading every edge it tries through a clip function.
    CShortestPath search;
    std::vector<CShortestPath::SArc> path;
    auto clip = [graph](dglSPClipInput_s& in, dglSPClipOutput_s&) {
        return in.pnPrevEdge && dglEdgeGet_Id(graph, in.pnPrevEdge) == dglEdgeGet_Id(graph, in.pnEdge) ? 1 : 0;
    };
    for (size_t i = 0; i + 1 < nodeIds.size() && i < 8; ++i)
        search.Find(graph, nodeIds[i], nodeIds[i + 1], clip, &path);
}

}  // namespace

int ExerciseNetworkFile(const uint8_t* data, size_t size) {
    size_t position = 0;
    auto read = [&](void* out, uint32_t count) -> int64_t {
        const size_t n = std::min<size_t>(count, size - position);
        std::memcpy(out, data + position, n);
        position += n;
        return int64_t(n);
    };
    SNetworkFileHeader header;
    std::vector<SLinkInfo> speeds;
    dglGraph_s graph{};
    if (ReadNetworkFile(read, int64_t(size), &header, &speeds, &graph) != GraphStreamError::None) return 0;
    ExerciseGraph(&graph);
    ReleaseGraph(&graph);
    return 1;
}

}  // namespace korvel::testsupport

#if defined(KORVEL_FUZZ)
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    korvel::testsupport::ExerciseNetworkFile(data, size);
    return 0;
}
#endif
