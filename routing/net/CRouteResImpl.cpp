#include "routing/net/CRouteResImpl.h"

namespace korvel {

CRouteResImpl::CRouteResImpl(dglGraph_s* graph, dglSPReport_s* report, const CTurnGraph* turns) {
    if (!report) return;
    try {
        arcs_.reserve(size_t(std::max<dglInt32_t>(report->cArc, 0)));
        for (dglInt32_t i = 0; i < report->cArc; ++i) AddArc(report->pArc[i].pnEdge, turns);
    } catch (...) {
        dglFreeSPReport(graph, report);
        throw;
    }
    dglFreeSPReport(graph, report);
}

CRouteResImpl::CRouteResImpl(const std::vector<CShortestPath::SArc>& path, const CTurnGraph* turns) {
    arcs_.reserve(path.size());
    for (const CShortestPath::SArc& arc : path) AddArc(arc.edge, turns);
}

void CRouteResImpl::AddArc(const dglInt32_t* edge, const CTurnGraph* turns) {
    // Paths are found on flat graphs without attributes, whose edge records
    // are {head, tail, status, cost, id}. A path's distances are costs after
    // the search's own weighting; the arc's length is the link's.
    const dglInt32_t id = edge[4];
    const int32_t link = turns ? turns->LinkOf(id) : int32_t(id);
    if (link != 0) arcs_.push_back({link, int32_t(edge[3])});
}

int32_t CRouteResImpl::GetArcLinkId(int index) {
    return index >= 0 && size_t(index) < arcs_.size() ? arcs_[size_t(index)].linkId : 0;
}

int32_t CRouteResImpl::GetArcLength(int index) {
    return index >= 0 && size_t(index) < arcs_.size() ? arcs_[size_t(index)].length : 0;
}

}  // namespace korvel
