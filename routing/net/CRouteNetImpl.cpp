/*
 * Holds a road network as a flat GRASS graph and answers link queries and route searches on it.
 * The graph is either built, by BeginBuild, node points, SortNodes, AddLink and EndBuild in that
 * order, or read whole by Load; both ways end by setting loaded_ and indexing the links for
 * FindEdge. A search runs on this graph or, when turns are checked, on a turn graph derived from
 * it on first use. The searches share path_ and their search state, so they run under graphLock_,
 * as do the edge lookups.
 */
#include "routing/net/CRouteNetImpl.h"

#include "datasources/files/CSysFile.h"
#include "geometry/common/Exceptions.h"
#include "platform/kernel/FileSystem.h"
#include "routing/net/CRouteResImpl.h"
#include "routing/net/GraphStream.h"
#include "routing/turns/CTurnRestrictionsImpl.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_set>

namespace korvel {

CRouteNetImpl::CRouteNetImpl() = default;

CRouteNetImpl::~CRouteNetImpl() { Clear(); }

// The graph is released only when loaded_ says there is one. The turn graph, the link index and
// the search state derive from it and go at the same time. The restrictions stay, so ones set
// earlier apply to the next network too.
void CRouteNetImpl::Clear() {
    std::lock_guard lock(graphLock_);
    nodes_.Clear();
    links_ = {};
    linkEdges_ = {};
    if (loaded_) ReleaseGraph(&graph_);
    loaded_ = false;
    building_ = false;
    speeds_.clear();
    turnGraph_.Release();
    search_.Reset();
    path_ = {};
}

// Clear takes the lock itself and has let go of it before it is taken again here. With the speed
// table enabled, recordCount also fixes the table's size, and AddLink refuses a link whose index
// falls outside it. A negative count is taken as 0.
void CRouteNetImpl::BeginBuild(int32_t recordCount) {
    Clear();
    std::lock_guard lock(graphLock_);
    if (speedTableEnabled_) speeds_.assign(size_t(std::max(recordCount, 0)), SLinkInfo{});
    links_.reserve(size_t(std::max(recordCount, 0)));
    building_ = true;
}

void CRouteNetImpl::ReserveNodes(int64_t capacity) { nodes_.Reserve(capacity); }

void CRouteNetImpl::AddNodePoint(const CPointFloat64& point) { nodes_.Add(point); }

void CRouteNetImpl::SortNodes() { nodes_.Sort(); }

// The pool must have been sorted since its last point was added: before that Find answers -1 and
// the link is refused. The checks come before the link is stored, so a refused link leaves links_
// as it was.
void CRouteNetImpl::AddLink(const SNetLink& link) {
    const int32_t head = nodes_.Find(link.first);
    const int32_t tail = nodes_.Find(link.last);
    if (head < 0 || tail < 0 || !building_) throw CUserException();
    if (speedTableEnabled_) {
        const int32_t index = LinkIndexFromId(link.linkId);
        if (index < 0 || size_t(index) >= speeds_.size()) throw CInvalidArgException();
        speeds_[size_t(index)].speed = link.speed;
    }
    links_.push_back({head, tail, link.length, link.linkId, link.directed != 0});
}

void CRouteNetImpl::EndBuild() {
    // The links already carry node ids, so the points can go before the graph's buffers are
    // allocated, which keeps peak memory down.
    nodes_.Clear();
    std::lock_guard lock(graphLock_);
    // The flat graph the library would make of the links, added in this
    // order; two links of one id fail the build.
    if (!building_ || MakeFlatGraph(&graph_, links_) != 0) throw CMemoryException();
    links_ = {};
    building_ = false;
    // Set only once the graph exists. If making it failed, loaded_ is still false and Clear will
    // not try to release it.
    loaded_ = true;
    IndexLinks();
}

int CRouteNetImpl::Save(std::u16string_view path, kernel::FileError* error) {
    if (!loaded_) return 0;
    // Written beside the target and renamed over it once complete: a failure
    // leaves an earlier network file as it was.
    try {
        return kernel::ReplaceFileWith(
                   path,
                   [this, path](int descriptor) {
                       return WriteThroughDescriptor(descriptor, path, [this](CSysFile& file) {
                           const uint32_t unit = uint32_t(mapUnit_);
                           const uint32_t count = uint32_t(speeds_.size());
                           // The order written is magic, map unit (4 bytes), default speed (2),
                           // speed count (4), the speeds and then the graph. Each speed takes 2
                           // bytes, so SLinkInfo must stay that size: three speeds put 4 + 2 + 4 +
                           // 6 = 16 bytes between the magic and the graph.
                           file.Write(kNetworkFileMagic, sizeof kNetworkFileMagic);
                           file.Write(&unit, 4);
                           file.Write(&defaultSpeed_, 2);
                           file.Write(&count, 4);
                           if (count > 0) file.Write(speeds_.data(), count * 2);
                           std::lock_guard lock(graphLock_);
                           int failure = 0;
                           const int result =
                               WriteGraphStream(&graph_, [&file, &failure](const void* data, uint32_t size) -> int64_t {
                                   // The graph writer learns of a failed write from the -1; the
                                   // system's error number is kept aside in failure, since the
                                   // return value cannot carry it.
                                   try {
                                       file.Write(data, size);
                                       return size;
                                   } catch (const CFileException& e) {
                                       failure = e.OsError();
                                       return -1;
                                   }
                               });
                           if (result == GraphStreamError::None) return true;
                           // The error number is put back into errno just before the failure is
                           // answered; EIO takes its place when none was recorded.
                           errno = failure > 0 ? failure : EIO;
                           return false;
                       });
                   },
                   error)
                   ? 1
                   : 0;
    } catch (...) {
        return 0;
    }
}

int CRouteNetImpl::Load(std::u16string_view path) {
    // The old network goes before the file is even opened, so a failed load leaves the object
    // empty. Clear must also run before the lock below is taken, because it takes the same lock.
    Clear();
    CSysFile file;
    try {
        CFileException error;
        if (!file.Open(path, CSysFile::modeRead | CSysFile::shareDenyWrite, &error))
            throw CArchiveException(CArchiveException::genericException, path);
        SNetworkFileHeader header;
        std::vector<SLinkInfo> speeds;
        std::lock_guard lock(graphLock_);
        // The header and speeds are read into locals and moved to the members only after success.
        // graph_ is filled directly, but counts as present only once loaded_ is set.
        const int result = ReadNetworkFile(
            [&file](void* data, uint32_t size) -> int64_t {
                try {
                    return file.Read(data, size);
                } catch (...) {
                    // A read that throws is reported as 0 bytes, so no exception passes through
                    // ReadNetworkFile.
                    return 0;
                }
            },
            file.GetRegularFileLength().value_or(-1), &header, &speeds, &graph_);
        if (result != GraphStreamError::None)
            throw CArchiveException(
                result == GraphStreamError::Read ? CArchiveException::endOfFile : CArchiveException::badFormat, path);
        file.Close();
        mapUnit_ = header.mapUnit;
        defaultSpeed_ = header.defaultSpeed;
        speeds_ = std::move(speeds);
        loaded_ = true;
        IndexLinks();
        return 1;
    } catch (...) {
        file.Abort();
        return 0;
    }
}

// Builds a table from link index to the word offset of the edge's record, so that FindEdge can
// skip the library's search. The table is only a shortcut: wherever this returns early it stays
// empty and FindEdge asks the library instead.
void CRouteNetImpl::IndexLinks() {
    linkEdges_ = {};
    // Attributes would make the records longer than five words and break the stride used below.
    if (!loaded_ || graph_.EdgeAttrSize != 0 || graph_.cEdge <= 0) return;
    const auto* words = reinterpret_cast<const dglInt32_t*>(graph_.pEdgeBuffer);
    const size_t count = size_t(graph_.cEdge);
    // The buffer must really hold the records that cEdge promises, since they are read without
    // further checks. The offsets must also stay below kBothSigns, or a real one could be mistaken
    // for that mark.
    if (size_t(graph_.iEdgeBuffer) < count * kDglEdgeWords * sizeof(dglInt32_t) ||
        count * kDglEdgeWords >= kBothSigns)
        return;
    int64_t highest = -1;
    for (size_t e = 0; e < count; ++e) {
        const dglInt32_t id = words[e * kDglEdgeWords + 4];
        if (id < INT32_MIN || id > INT32_MAX) return;
        highest = std::max<int64_t>(highest, LinkIndexFromId(int32_t(id)));
    }
    // Ids far sparser than the edges would make a table mostly empty.
    if (highest < 0 || uint64_t(highest) > 4 * uint64_t(count) + 1024) return;
    try {
        std::vector<uint32_t> table(size_t(highest) + 1, kNoEdge);
        for (size_t e = 0; e < count; ++e) {
            const int32_t index = LinkIndexFromId(int32_t(words[e * kDglEdgeWords + 4]));
            if (index < 0) continue;
            uint32_t& entry = table[size_t(index)];
            // The first edge of an index stores its offset, 35 for edge 7 with five words a
            // record. Any further edge of the same index turns the entry into kBothSigns, and
            // FindEdge then lets the library tell the ids apart.
            entry = entry == kNoEdge ? uint32_t(e * kDglEdgeWords) : kBothSigns;
        }
        linkEdges_ = std::move(table);
    } catch (const std::bad_alloc&) {
        // Running out of memory here costs speed, not the network: lookups go through the library.
        linkEdges_ = {};
    }
}

// The caller must hold graphLock_, and the pointer answered points into the graph's own buffer, so
// it is good only while that graph lives. Null means no such link or no network.
dglInt32_t* CRouteNetImpl::FindEdge(int32_t linkId) {
    if (!loaded_) return nullptr;
    const int32_t index = LinkIndexFromId(linkId);
    if (index >= 0 && !linkEdges_.empty()) {
        // The table reaches up to the highest index of the graph, so a larger one belongs to no
        // edge and needs no search.
        if (size_t(index) >= linkEdges_.size()) return nullptr;
        const uint32_t entry = linkEdges_[size_t(index)];
        if (entry == kNoEdge) return nullptr;
        if (entry != kBothSigns) return reinterpret_cast<dglInt32_t*>(graph_.pEdgeBuffer) + entry;
    }
    if (dglInt32_t* edge = dglGetEdge(&graph_, linkId)) return edge;
    // Widened before it is negated: with an 8-byte dglInt32_t even INT32_MIN has a negation that
    // fits.
    return dglGetEdge(&graph_, -dglInt32_t(linkId));
}

// Answers 0 for an unknown link, which a caller cannot tell from a stored length of 0.
int32_t CRouteNetImpl::GetLinkLength(int32_t linkId) {
    std::lock_guard lock(graphLock_);
    dglInt32_t* edge = FindEdge(linkId);
    return edge ? int32_t(dglEdgeGet_Cost(&graph_, edge)) : 0;
}

// Without a speed table all links share the default speed. With one, an index outside it throws;
// during a search ClipEdge catches that and the whole search fails. No lock is taken, so this can
// be called while a search holds it.
uint16_t CRouteNetImpl::GetLinkSpeed(int32_t linkId) {
    if (speeds_.empty()) return defaultSpeed_;
    const int32_t index = LinkIndexFromId(linkId);
    if (index < 0 || size_t(index) >= speeds_.size()) throw CInvalidArgException();
    return speeds_[size_t(index)].speed;
}

int CRouteNetImpl::IsOneWay(int32_t linkId) {
    std::lock_guard lock(graphLock_);
    dglInt32_t* edge = FindEdge(linkId);
    // The library has no getter for an edge's status; it is the record's
    // third word.
    return edge && (edge[2] & kDglEdgeDirected) ? 1 : 0;
}

int32_t CRouteNetImpl::NormalizeLinkId(int32_t linkId) {
    std::lock_guard lock(graphLock_);
    return StoredId(FindEdge(linkId), linkId);
}

// Gathers the facts under one lock and with one lookup, so they all describe the same state of the
// graph. For an unknown link, length and oneWay keep their defaults.
SLinkFacts CRouteNetImpl::GetLinkFacts(int32_t linkId) {
    std::lock_guard lock(graphLock_);
    SLinkFacts facts;
    dglInt32_t* edge = FindEdge(linkId);
    facts.storedId = StoredId(edge, linkId);
    if (edge) {
        facts.length = int32_t(dglEdgeGet_Cost(&graph_, edge));
        facts.oneWay = edge[2] & kDglEdgeDirected;
    }
    return facts;
}

// Answers 0 when nothing is loaded and the id as given when no edge was found. If FindEdge was
// asked for 12 and came back with the edge stored as -12, the answer is -12.
int32_t CRouteNetImpl::StoredId(const dglInt32_t* edge, int32_t linkId) const {
    if (!loaded_) return 0;
    // FindEdge tries the id before its negation; the edge's own id (its
    // record's fifth word) is the one stored.
    return edge && edge[4] >= INT32_MIN && edge[4] <= INT32_MAX ? int32_t(edge[4]) : linkId;
}

void CRouteNetImpl::SetTurnRestrictions(ITurnRestrictions* restrictions) {
    // Null is ignored, so restrictions once set can be replaced but not removed this way. Setting
    // the same object again keeps the turn graph already built.
    if (!restrictions || restrictions == restrictions_.get()) return;
    std::lock_guard lock(graphLock_);
    restrictions_ = ComPtr<ITurnRestrictions>(restrictions);
    // Which nodes are split depends on the restrictions, so the old turn graph no longer fits; the
    // next search that checks turns builds a new one.
    turnGraph_.Release();
}

int CRouteNetImpl::GetTurnRestrictions(ITurnRestrictions** restrictions) {
    if (!restrictions) return 0;
    *restrictions = restrictions_.get();
    // The caller receives a reference of its own and has to release it. With no restrictions set
    // the answer is still 1, with a null pointer.
    if (*restrictions) (*restrictions)->AddRef();
    return 1;
}

int CRouteNetImpl::GetLinkNodes(int32_t linkId, int64_t* head, int64_t* tail) {
    std::lock_guard lock(graphLock_);
    dglInt32_t* edge = FindEdge(linkId);
    if (!edge) return 0;
    *head = dglNodeGet_Id(&graph_, dglEdgeGet_Head(&graph_, edge));
    *tail = dglNodeGet_Id(&graph_, dglEdgeGet_Tail(&graph_, edge));
    return 1;
}

// Built at the first search that checks turns and kept until Clear or SetTurnRestrictions releases
// it. The caller must hold graphLock_, as both searches do.
CTurnGraph& CRouteNetImpl::TurnGraph() {
    if (turnGraph_.IsBuilt()) return turnGraph_;
    // Only nodes reached by a road some restriction turns from need copies;
    // for restrictions of unknown make every junction is split.
    std::unordered_set<int32_t> fromLinks;
    auto* known = dynamic_cast<CTurnRestrictionsImpl*>(restrictions_.get());
    if (known)
        for (const SRestriction& r : known->Records()) fromLinks.insert(int32_t{r.fromLink});
    turnGraph_.Build(&graph_, fromLinks, !known);
    return turnGraph_;
}

namespace {

// What ClipEdge needs to know about the running search, and its way to report back. It lives on
// the stack of the search that fills it in.
struct SClipContext {
    CRouteNetImpl* network;
    const CTurnGraph* turns;          // null on the network's own graph
    ITurnRestrictions* restrictions;  // null when turns are not checked
    const SRouteOptions* options;
    int32_t startLink;
    // Set when an exception was caught in ClipEdge; the search's result is then discarded even if
    // a path was found.
    bool failed;
    // The link the route goes on along after the search's target (0: none
    // checked): arriving at the target, the turn onto it must be allowed.
    int32_t endLink = 0;
};

// Edges of the turn graph have ids of their own, which must be mapped back to link ids before
// speeds or restrictions can be looked up. ClipEdge takes a link of 0 as an edge that is no road.
int32_t EdgeLink(dglGraph_s* graph, dglInt32_t* edge, const CTurnGraph* turns) {
    const dglInt32_t id = dglEdgeGet_Id(graph, edge);
    return turns ? turns->LinkOf(id) : int32_t(id);
}

// Excludes the edge (non-zero) when the turn onto it is forbidden; for
// quickest routes its cost becomes the travel time. A failure excludes the
// edge and fails the search.
int ClipEdge(dglGraph_s* graph, dglSPClipInput_s* in, dglSPClipOutput_s* out, SClipContext* context) {
    try {
        const int32_t link = EdgeLink(graph, in->pnEdge, context->turns);
        if (link == 0) {  // arriving at a split node's arrival copy
            // FindRouteBetween sets endLink, so its last turn is checked here; FindRoute leaves it
            // 0 and the arrival is accepted unchecked.
            if (context->restrictions && context->endLink != 0 && in->pnPrevEdge) {
                const int32_t from = EdgeLink(graph, in->pnPrevEdge, context->turns);
                if (!context->restrictions->IsTurnAllowed(LinkIndexFromId(from), LinkIndexFromId(context->endLink),
                                                          *context->options))
                    return 1;
            }
            out->nEdgeCost = 0;
            return 0;
        }
        if (context->restrictions) {
            // The first edge has no predecessor, so the turn onto it is judged as coming from the
            // start link.
            const int32_t from = in->pnPrevEdge ? EdgeLink(graph, in->pnPrevEdge, context->turns) : context->startLink;
            if (!context->restrictions->IsTurnAllowed(LinkIndexFromId(from), LinkIndexFromId(link),
                                                      *context->options))
                return 1;
        }
        // For other route types nEdgeCost is left as the search supplied it.
        if (context->options->routeType == 1)
            out->nEdgeCost = context->network->TravelTime(link, dglEdgeGet_Cost(graph, in->pnEdge));
        return 0;
    } catch (...) {
        context->failed = true;
        return 1;
    }
}

}  // namespace

int CRouteNetImpl::FindRoute(int32_t* startLink, int32_t* startSide, int32_t* endLink, int32_t* endSide,
                             const SRouteOptions& options, IRouteRes** result) {
    if (!startLink || !startSide || !endLink || !endSide || !result) return 0;
    *result = nullptr;
    int64_t startHead = 0, startTail = 0, endHead = 0, endTail = 0;
    // GetLinkNodes takes the lock for itself, so these lookups come before the lock below.
    if (!GetLinkNodes(*startLink, &startHead, &startTail) || !GetLinkNodes(*endLink, &endHead, &endTail)) return 0;
    // The search runs between the nodes the snaps chose. When they are one
    // node, the route joins its two pieces there without any whole road (a
    // search from a node to itself would look for a cycle).
    const int64_t from = *startSide ? startHead : startTail;
    const int64_t to = *endSide ? endHead : endTail;
    if (from == to) {
        *result = new CRouteResImpl(nullptr, nullptr, nullptr);
        return 1;
    }
    std::lock_guard lock(graphLock_);
    // The lock was free since the nodes were looked up, and the network may have been cleared in
    // between.
    if (!loaded_) return 0;
    const bool checkTurns = restrictions_ && options.restrictionsEnabled;
    SClipContext context{this, nullptr, checkTurns ? restrictions_.get() : nullptr, &options, *startLink, false};
    dglGraph_s* graph = &graph_;
    CShortestPath* search = &search_;
    dglInt32_t source = from, target = to;
    if (checkTurns) {
        CTurnGraph& turns = TurnGraph();
        context.turns = &turns;
        graph = turns.Graph();
        search = &turns.Search();
        // A split node has separate copies for leaving and arriving, so the search must start from
        // the one and end at the other.
        source = turns.DepartureNode(from);
        target = turns.ArrivalNode(to);
    }
    int found = 0;
    try {
        // The callback is needed to refuse turns or to turn lengths into times. A plain shortest
        // route needs neither and runs on the stored lengths.
        if (checkTurns || options.routeType == 1)
            found = search->Find(
                graph, source, target,
                [graph, &context](dglSPClipInput_s& in, dglSPClipOutput_s& out) {
                    return ClipEdge(graph, &in, &out, &context);
                },
                &path_);
        else
            found = search->Find(graph, source, target, CShortestPath::SNoClip(), &path_);
    } catch (const std::bad_alloc&) {
        found = 0;
    }
    // A failed context outweighs a path found, because edges may have been left out on account of
    // the error.
    if (found <= 0 || context.failed) return 0;
    *result = new CRouteResImpl(path_, context.turns);
    return 1;
}

// Tries both ends of both links in one search and reports the sides chosen. The costs are indexed
// by side, 0 for the tail and 1 for the head, as FindRoute reads its sides; a negative cost rules
// that end out.
int CRouteNetImpl::FindRouteBetween(int32_t startLink, const int64_t startCosts[2], int32_t endLink,
                                    const int64_t endCosts[2], const SRouteOptions& options, int32_t* startSide,
                                    int32_t* endSide, IRouteRes** result) {
    if (!startCosts || !endCosts || !startSide || !endSide || !result) return 0;
    *result = nullptr;
    std::lock_guard lock(graphLock_);
    const dglInt32_t* startEdge = FindEdge(startLink);
    const dglInt32_t* endEdge = FindEdge(endLink);
    // Node offsets in an edge record lead into pNodeBuffer only while the graph is flat.
    if (!startEdge || !endEdge || !(graph_.Flags & DGL_GS_FLAT)) return 0;
    // Tail, head: the node records and their ids.
    dglInt32_t* startRecords[2] = {reinterpret_cast<dglInt32_t*>(graph_.pNodeBuffer + startEdge[1]),
                                   reinterpret_cast<dglInt32_t*>(graph_.pNodeBuffer + startEdge[0])};
    dglInt32_t* endRecords[2] = {reinterpret_cast<dglInt32_t*>(graph_.pNodeBuffer + endEdge[1]),
                                 reinterpret_cast<dglInt32_t*>(graph_.pNodeBuffer + endEdge[0])};
    const int64_t startNodes[2] = {startRecords[0][0], startRecords[1][0]};
    const int64_t endNodes[2] = {endRecords[0][0], endRecords[1][0]};
    const bool checkTurns = restrictions_ && options.restrictionsEnabled;
    SClipContext context{this, nullptr, checkTurns ? restrictions_.get() : nullptr, &options, startLink, false,
                         endLink};
    dglGraph_s* graph = &graph_;
    CShortestPath* search = &search_;
    CTurnGraph* turns = checkTurns ? &TurnGraph() : nullptr;
    if (turns) {
        context.turns = turns;
        graph = turns->Graph();
        search = &turns->Search();
    }
    CShortestPath::SEnd sourceEnds[2], targetEnds[2];
    int32_t sourceSide[2] = {0, 0}, targetSide[2] = {0, 0};
    size_t sourceCount = 0, targetCount = 0;
    for (int side = 0; side < 2; ++side) {
        // Usable ends are packed to the front and sourceSide remembers where each came from. With
        // start costs {-1, 30} only the head enters, as source 0, and sourceSide[0] = 1 turns the
        // search's answer back into side 1. The node record is passed along only on the network's
        // own graph, since it points into that graph's buffer.
        if (startCosts[side] >= 0) {
            const dglInt32_t node = dglInt32_t(startNodes[side]);
            sourceEnds[sourceCount] = turns ? CShortestPath::SEnd{turns->DepartureNode(node), startCosts[side]}
                                            : CShortestPath::SEnd{node, startCosts[side], startRecords[side]};
            sourceSide[sourceCount++] = side;
        }
        if (endCosts[side] >= 0) {
            const dglInt32_t node = dglInt32_t(endNodes[side]);
            targetEnds[targetCount] = turns ? CShortestPath::SEnd{turns->ArrivalNode(node), endCosts[side]}
                                            : CShortestPath::SEnd{node, endCosts[side], endRecords[side]};
            targetSide[targetCount++] = side;
        }
    }
    if (sourceCount == 0 || targetCount == 0) return 0;
    const std::span<const CShortestPath::SEnd> sources(sourceEnds, sourceCount), targets(targetEnds, targetCount);
    // Where an end of the start link is an end of the end link, the route
    // may join its two pieces right there, when that turn is allowed. (On
    // the turn graph a split node's departure and arrival copies differ, so
    // the search would not find this join itself.)
    int64_t joinCost = -1;
    int32_t joinSides[2] = {0, 0};
    try {
        for (int s = 0; s < 2; ++s) {
            for (int t = 0; t < 2; ++t) {
                // A join needs both ends usable and the same node on both links.
                if (startCosts[s] < 0 || endCosts[t] < 0 || startNodes[s] != endNodes[t]) continue;
                if (checkTurns && !restrictions_->IsTurnAllowed(LinkIndexFromId(startLink), LinkIndexFromId(endLink),
                                                                 options))
                    continue;
                // Two roads sharing both nodes, with start costs {40, 60} and end costs {50, 20},
                // join at the tail for 90 and at the head for 80, so the head wins. On a tie the
                // pair met first stays.
                if (joinCost < 0 || startCosts[s] + endCosts[t] < joinCost) {
                    joinCost = startCosts[s] + endCosts[t];
                    joinSides[0] = s;
                    joinSides[1] = t;
                }
            }
        }
    } catch (...) {
        return 0;
    }
    size_t source = 0, target = 0;
    int found = 0;
    try {
        if (checkTurns || options.routeType == 1)
            found = search->FindBetween(
                graph, sources, targets,
                [graph, &context](dglSPClipInput_s& in, dglSPClipOutput_s& out) {
                    return ClipEdge(graph, &in, &out, &context);
                },
                &path_, &source, &target);
        else
            found = search->FindBetween(graph, sources, targets, CShortestPath::SNoClip(), &path_, &source, &target);
    } catch (const std::bad_alloc&) {
        found = 0;
    }
    // Checked before the join is considered, so a search that failed answers no route even where a
    // join exists.
    if (context.failed) return 0;
    // The end cost is added here to the distance of the path's last entry. A tie goes to the join:
    // a last distance of 70 plus an end cost of 20 loses to a join of 90. The result then holds no
    // whole road.
    if (joinCost >= 0 && (found <= 0 || path_.empty() || joinCost <= path_.back().distance + endCosts[targetSide[target]])) {
        *startSide = joinSides[0];
        *endSide = joinSides[1];
        *result = new CRouteResImpl(nullptr, nullptr, nullptr);
        return 1;
    }
    if (found <= 0) return 0;
    *startSide = sourceSide[source];
    *endSide = targetSide[target];
    *result = new CRouteResImpl(path_, context.turns);
    return 1;
}

// Seconds for a length in decimetres, rounded to the nearest after the metres are cut to a whole
// number. 1234 dm at 14 m/s is 123 m, about 8.79 s, and gives 9; 40 dm at that speed gives 0, so a
// very short road can cost nothing.
int32_t CRouteNetImpl::TravelTime(int32_t linkId, int64_t lengthDm) {
    uint16_t speed = GetLinkSpeed(linkId);
    // A road whose speed rounded to 0 m/s would take forever; it is driven
    // at the slowest speed a network stores.
    if (speed == 0) speed = 1;
    const double metres = std::trunc(double(lengthDm) * 0.1);
    return int32_t(std::floor(metres / speed + 0.5));
}

// An unknown link has length 0 and so takes no time, unless its index lies outside the speed
// table, in which case GetLinkSpeed throws.
int32_t CRouteNetImpl::LinkTravelTime(int32_t linkId) { return TravelTime(linkId, GetLinkLength(linkId)); }

CRouteNetImpl::SGraphCounts CRouteNetImpl::GetGraphCounts() {
    std::lock_guard lock(graphLock_);
    SGraphCounts counts;
    if (!loaded_) return counts;
    counts.nodes = graph_.cNode;
    counts.edges = graph_.cEdge;
    counts.totalCost = graph_.nnCost;
    const auto* edges = reinterpret_cast<const dglInt32_t*>(graph_.pEdgeBuffer);
    // One pass over all edge records; the status is the third of five words, so that of edge 3 is
    // word 3 * 5 + 2 = 17.
    for (int64_t i = 0; i < counts.edges; ++i)
        if (edges[i * kDglEdgeWords + 2] & kDglEdgeDirected) ++counts.directedEdges;
    return counts;
}

}  // namespace korvel
