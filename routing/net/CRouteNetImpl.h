// The network object: a DGL graph with the speed table, map unit and default
// speed, filled by the network builder or loaded from a network file.
//
// The network file (".RTN", little-endian): "RTN10", map unit u32, default
// speed u16 (m/s), n u32, n speeds u16 (one per link index, n = 0 when every
// link has the default speed), then the graph stream (GraphStream.h).
//
// DGL records its last error in the graph on every call, even in lookups
// and searches, so each network serialises its calls into the library.
#ifndef KORVEL_ROUTING_NET_CROUTENETIMPL_H
#define KORVEL_ROUTING_NET_CROUTENETIMPL_H

#include "geometry/CPointFloat64.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/InternalObject.h"
#include "platform/kernel/FileSystem.h"
#include "routing/IRouteNet.h"
#include "routing/dgl/Dgl.h"
#include "routing/net/CNodePool.h"
#include "routing/net/CShortestPath.h"
#include "routing/net/CTurnGraph.h"
#include "routing/net/NetworkFileFormat.h"

#include <mutex>
#include <string_view>
#include <vector>

namespace korvel {

// One road as the builder hands it over.
struct SNetLink {
    CPointFloat64 first;
    CPointFloat64 last;
    int32_t length = 0;  // decimetres
    int32_t linkId = 0;  // record number + 1, negated when reversed
    int32_t directed = 0;
    uint16_t speed = 0;  // metres per second
};

class CRouteNetImpl final : public CInternalObject<IRouteNet> {
public:
    CRouteNetImpl();
    ~CRouteNetImpl() override;

    // IRouteNet
    int32_t GetLinkLength(int32_t linkId) override;
    uint16_t GetLinkSpeed(int32_t linkId) override;
    int IsOneWay(int32_t linkId) override;
    int32_t NormalizeLinkId(int32_t linkId) override;
    SLinkFacts GetLinkFacts(int32_t linkId) override;
    int32_t GetMapUnit() override { return mapUnit_; }
    void SetTurnRestrictions(ITurnRestrictions* restrictions) override;
    int GetTurnRestrictions(ITurnRestrictions** restrictions) override;
    int FindRoute(int32_t* startLink, int32_t* startSide, int32_t* endLink, int32_t* endSide,
                  const SRouteOptions& options, IRouteRes** result) override;
    int FindRouteBetween(int32_t startLink, const int64_t startCosts[2], int32_t endLink, const int64_t endCosts[2],
                         const SRouteOptions& options, int32_t* startSide, int32_t* endSide,
                         IRouteRes** result) override;

    // Building, in this order. Failures raise the framework's exceptions.
    void BeginBuild(int32_t recordCount);
    void ReserveNodes(int64_t capacity);
    void AddNodePoint(const CPointFloat64& point);
    void SortNodes();
    void AddLink(const SNetLink& link);
    void EndBuild();

    // 1 on success. A failed save leaves no file (and an earlier one as it
    // was) and gives the reason in `error`; a failed load leaves the network
    // cleared.
    int Save(std::u16string_view path, kernel::FileError* error = nullptr);
    int Load(std::u16string_view path);
    void Clear();

    void SetMapUnit(int32_t unit) { mapUnit_ = unit; }
    void SetDefaultSpeed(uint16_t speed) { defaultSpeed_ = speed; }
    [[nodiscard]] uint16_t GetDefaultSpeed() const { return defaultSpeed_; }
    void SetSpeedTableEnabled(bool enabled) { speedTableEnabled_ = enabled; }
    [[nodiscard]] bool IsLoaded() const { return loaded_; }
    [[nodiscard]] const std::vector<SLinkInfo>& SpeedTable() const { return speeds_; }

    // Seconds to travel the link at its speed; a speed of 0 counts as 1 m/s.
    // Raises CInvalidArgException for an id outside a speed table.
    int32_t LinkTravelTime(int32_t linkId);
    // The same for a link whose length is known.
    int32_t TravelTime(int32_t linkId, int64_t lengthDm);

    // The head (from) and tail node of a link of either sign; 0 when the
    // graph has no such link.
    int GetLinkNodes(int32_t linkId, int64_t* head, int64_t* tail);

    // Counts of the loaded graph, for tools and tests.
    struct SGraphCounts {
        int64_t nodes = 0;
        int64_t edges = 0;
        int64_t directedEdges = 0;
        int64_t totalCost = 0;
    };
    [[nodiscard]] SGraphCounts GetGraphCounts();

    // Runs `work` on the loaded graph under the network's lock; answers 0
    // when nothing is loaded. For searches, which need the library itself.
    template <class Work>
    int WithGraph(Work&& work) {
        std::lock_guard lock(graphLock_);
        return loaded_ ? work(&graph_) : 0;
    }

private:
    // The edge with this id, else with the negated id; null when neither.
    dglInt32_t* FindEdge(int32_t linkId);
    // NormalizeLinkId of the link FindEdge found `edge` for (null: none).
    [[nodiscard]] int32_t StoredId(const dglInt32_t* edge, int32_t linkId) const;
    // Fills linkEdges_ from the loaded graph's edge buffer.
    void IndexLinks();
    // The graph a search with turn checks runs on, built on first use.
    CTurnGraph& TurnGraph();

    std::mutex graphLock_;
    CNodePool nodes_;
    // The links while the network is built, in the order they came.
    std::vector<SDglEdge> links_;
    int32_t mapUnit_ = 9093;
    bool building_ = false;
    bool loaded_ = false;
    dglGraph_s graph_{};
    bool speedTableEnabled_ = true;
    std::vector<SLinkInfo> speeds_;
    uint16_t defaultSpeed_ = 1;
    // By link index: the word offset of its edge in the edge buffer, or
    // kNoEdge, or kBothSigns when the graph holds an edge under each sign
    // of the id (looked up in the library). Empty when the graph's ids are
    // too sparse for a table; every lookup then goes to the library.
    static constexpr uint32_t kNoEdge = UINT32_MAX, kBothSigns = UINT32_MAX - 1;
    std::vector<uint32_t> linkEdges_;
    ComPtr<ITurnRestrictions> restrictions_;
    CTurnGraph turnGraph_;
    // Searches on graph_, and the path of the last one.
    CShortestPath search_;
    std::vector<CShortestPath::SArc> path_;
};

}  // namespace korvel

#endif
