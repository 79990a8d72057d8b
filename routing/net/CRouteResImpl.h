// One shortest-path result: the arcs of a path in order from the start
// node, each with its signed link id and the link's length in decimetres.
// The arcs are copied out of the library's report, which is freed at once,
// so a result stays valid whatever happens to its network afterwards.
#ifndef KORVEL_ROUTING_NET_CROUTERESIMPL_H
#define KORVEL_ROUTING_NET_CROUTERESIMPL_H

#include "platform/comrt/InternalObject.h"
#include "routing/IRouteNet.h"
#include "routing/dgl/Dgl.h"
#include "routing/net/CShortestPath.h"
#include "routing/net/CTurnGraph.h"

#include <vector>

namespace korvel {

class CRouteResImpl final : public CInternalObject<IRouteRes, 1> {
public:
    // Takes the report (null: no path, or a path of no arcs) and frees it;
    // the caller holds the graph's lock. A report from the turn graph has
    // its edges mapped back to links, its arrival arcs left out. Created
    // with one reference.
    CRouteResImpl(dglGraph_s* graph, dglSPReport_s* report, const CTurnGraph* turns = nullptr);
    // The same from a path CShortestPath found.
    CRouteResImpl(const std::vector<CShortestPath::SArc>& path, const CTurnGraph* turns = nullptr);

    int GetArcCount() override { return int(arcs_.size()); }
    int32_t GetArcLinkId(int index) override;
    int32_t GetArcLength(int index) override;

private:
    void AddArc(const dglInt32_t* edge, const CTurnGraph* turns);

    struct SArc {
        int32_t linkId;
        int32_t length;
    };
    std::vector<SArc> arcs_;
};

}  // namespace korvel

#endif
