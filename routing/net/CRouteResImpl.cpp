#include "routing/net/CRouteResImpl.h"

namespace korvel {

CRouteResImpl::CRouteResImpl(dglGraph_s* graph, dglSPReport_s* report, const CTurnGraph* turns) {
    if (!report) return;
    try {
        arcs_.reserve(size_t(std::max<dglInt32_t>(report->cArc, 0)));
        for (dglInt32_t i = 0; i < report->cArc; ++i) AddArc(graph, report->pArc[i].pnEdge, turns);
    } catch (...) {
        dglFreeSPReport(graph, report);
        throw;
    }
    dglFreeSPReport(graph, report);
}

CRouteResImpl::CRouteResImpl(dglGraph_s* graph, const std::vector<CShortestPath::SArc>& path,
                             const CTurnGraph* turns) {
    arcs_.reserve(path.size());
    for (const CShortestPath::SArc& arc : path) AddArc(graph, arc.edge, turns);
}

void CRouteResImpl::AddArc(dglGraph_s* graph, dglInt32_t* edge, const CTurnGraph* turns) {
    // A path's distances are costs after the search's own weighting; the
    // arc's length is the link's.
    const dglInt32_t id = dglEdgeGet_Id(graph, edge);
    const int32_t link = turns ? turns->LinkOf(id) : int32_t(id);
    if (link != 0) arcs_.push_back({link, int32_t(dglEdgeGet_Cost(graph, edge))});
}

int32_t CRouteResImpl::GetArcLinkId(int index) {
    return index >= 0 && size_t(index) < arcs_.size() ? arcs_[size_t(index)].linkId : 0;
}

int32_t CRouteResImpl::GetArcLength(int index) {
    return index >= 0 && size_t(index) < arcs_.size() ? arcs_[size_t(index)].length : 0;
}

}  // namespace korvel
