// A road network: the graph of links and nodes with its speeds and map unit
// (IRouteNet), and one shortest-path result over it (IRouteRes). Internal
// interfaces: QueryInterface answers E_ABORT, counts are interlocked.
//
// A link is one record of the road layer; its link id is the record number
// plus 1, negative when the graph stores it against the record's digitised
// direction (a one-way road the other way). Operations that take a link id
// accept either sign.
#ifndef KORVEL_ROUTING_IROUTENET_H
#define KORVEL_ROUTING_IROUTENET_H

#include <korvel/automation.h>

#include "routing/ITurnRestrictions.h"
#include "routing/SRouteOptions.h"

#include <cstdint>

namespace korvel {

// The speed of one link in whole metres per second.
struct SLinkInfo {
    uint16_t speed = 0;
};

// The record number of a link id of either sign.
[[nodiscard]] inline int32_t LinkIndexFromId(int32_t linkId) {
    return linkId < 0 ? -(linkId + 1) : linkId - 1;
}

// What a route asks of one link: NormalizeLinkId, GetLinkLength and
// IsOneWay together.
struct SLinkFacts {
    int32_t storedId = 0;
    int32_t length = 0;
    bool oneWay = false;
};

struct IRouteRes : IUnknown {
    // 0 when there is no path.
    virtual int GetArcCount() = 0;
    // The signed link id of arc i, in path order from the start node.
    virtual int32_t GetArcLinkId(int index) = 0;
    // The length of arc i's link in decimetres.
    virtual int32_t GetArcLength(int index) = 0;
    virtual ~IRouteRes() = default;
};

struct IRouteNet : IUnknown {
    // The link's length in decimetres; 0 when not loaded or unknown.
    virtual int32_t GetLinkLength(int32_t linkId) = 0;
    // The link's speed in metres per second: the speed table's entry, or the
    // default speed when the network keeps none. Raises CInvalidArgException
    // for an id outside a speed table.
    virtual uint16_t GetLinkSpeed(int32_t linkId) = 0;
    // 1 for a one-way link; 0 when not loaded or unknown.
    virtual int IsOneWay(int32_t linkId) = 0;
    // The id with the sign the graph stores; the id itself when the graph
    // has neither sign; 0 when not loaded.
    virtual int32_t NormalizeLinkId(int32_t linkId) = 0;
    // The three answers above for one link, at once.
    virtual SLinkFacts GetLinkFacts(int32_t linkId) = 0;
    // EPSG unit code of the road layer's coordinates.
    virtual int32_t GetMapUnit() = 0;
    // Keeps a counted reference; null or the object already held changes
    // nothing.
    virtual void SetTurnRestrictions(ITurnRestrictions* restrictions) = 0;
    // 0 for a null out-pointer; else the held object (with a reference, may
    // be null) and 1.
    virtual int GetTurnRestrictions(ITurnRestrictions** restrictions) = 0;
    // The shortest or quickest path between two links' nodes. Links and
    // sides are in/out: a side is 1 for the edge's head (from) node, 0 for
    // its tail node.
    virtual int FindRoute(int32_t* startLink, int32_t* startSide, int32_t* endLink, int32_t* endSide,
                          const SRouteOptions& options, IRouteRes** result) = 0;
    // The cheapest path from either node of the start link to either node
    // of the end link, counting what each node costs on top: startCosts[s]
    // to reach side s of the start link from the start point, endCosts[s]
    // to go on from side s of the end link to the end point (decimetres, or
    // seconds for quickest routes; negative: that side is not used). Sides
    // are 1 for the edge's head node, 0 for its tail; the ones the path
    // joins are answered.
    virtual int FindRouteBetween(int32_t startLink, const int64_t startCosts[2], int32_t endLink,
                                 const int64_t endCosts[2], const SRouteOptions& options, int32_t* startSide,
                                 int32_t* endSide, IRouteRes** result) = 0;
    virtual ~IRouteNet() = default;
};

}  // namespace korvel

#endif
