// The route list: finds a route between points on a road layer with its
// network (snap each point to the nearest road, search the graph between
// the snapped roads, cut the first and last road at the points), keeps it as
// segments and answers about them. It is at the same time a read-only data
// source over the route, one line record per segment, so a Map can draw it.
//
// Every operation takes the route list's lock, so the data source a Map
// draws and the Route a host calls may be used from different threads.
#ifndef KORVEL_ROUTING_ROUTE_CROUTELISTIMPL_H
#define KORVEL_ROUTING_ROUTE_CROUTELISTIMPL_H

#include "datasources/virtual/CVirtualDS.h"
#include "geometry/DRect.h"
#include "platform/comrt/ComPtr.h"
#include "routing/IRouteList.h"
#include "routing/IRouteNet.h"
#include "routing/net/CRouteLoader.h"
#include "routing/route/CRoadIndex.h"

#include <mutex>
#include <span>

namespace korvel {

// The compass direction (eCompassDirection) of a heading in degrees
// counter-clockwise from east, 0 to 360: the first matching range wins.
int CompassDirection(double degrees);

// One segment of a route: a piece of a road (partial roads) or a whole road.
struct SRouteItem {
    ComPtr<IShape> piece;      // a partial road's shape, once made
    int32_t linkIndex = -1;    // the road's record number
    double distance = -1.0;    // metres
    double turnAngle = 999.0;  // cache, 999 = not computed
    int32_t direction = -1;    // cache, -1 = not computed
    int32_t time = 0;          // seconds
    ComPtr<IShape> road;       // a whole road's shape once read
    // A partial road whose shape is made when first asked for: the road's
    // first `pieceCount` points (its last ones, from the last, when
    // `pieceFromLast`), then `pieceEnd`. 0 when the item has no such piece.
    uint32_t pieceCount = 0;
    bool pieceFromLast = false;
    CPointFloat64 pieceEnd;
};

struct SStreetItem {
    std::u16string name;
    double distance = 0;  // metres
    double turnAngle = 0;
    int32_t direction = 0;
    int32_t time = 0;
    CPointFloat64 start;
    CPointFloat64 end;
    int32_t firstSegment = 0;
    int32_t lastSegment = 0;
};

// A new route list (one reference) over the loader's road layer and the
// network it holds; 0 when it holds none or the layer does not open.
int CreateRouteList(const CRouteLoader& loader, IRouteList** list);

class CRouteListImpl final : public CVirtualDS, public IRouteList {
public:
    CRouteListImpl() = default;

    // Opens the line layer and keeps the network; 0 leaves nothing open.
    int Open(std::u16string_view roadLayer, std::u16string_view password, IRouteNet* network);

    HRESULT QueryInterface(REFIID iid, void** object) override { return CVirtualDS::QueryInterface(iid, object); }
    ULONG AddRef() override { return CVirtualDS::AddRef(); }
    ULONG Release() override { return CVirtualDS::Release(); }

    // IRouteList
    IGeoDS* GetDataSource() override { return this; }
    void SetDistanceUnit(int32_t unit) override;
    int32_t GetDistanceUnit() override;
    void SetMaxDistance(double distance) override;
    double GetMaxDistance() override;
    void SetRouteType(int32_t type) override;
    int32_t GetRouteType() override;
    void SetDate(int32_t weekday, int32_t hour, int32_t minute) override;
    void SetTransportationMode(int32_t mode) override;
    int32_t GetTransportationMode() override;
    void SetEnableRestrictions(int32_t enabled) override;
    int32_t GetEnableRestrictions() override;
    int FindRoute(const CPointFloat64& start, const CPointFloat64& end) override;
    int FindMultipointRoute(const std::vector<CPointFloat64>& points) override;
    void ClearRoute() override;
    void Close() override;
    int GetSegmentCount() override;
    int GetSegmentShape(int segment, IShape** shape) override;
    int32_t GetSegmentId(int segment) override;
    double GetSegmentDistance(int segment) override;
    double GetSegmentTurnAngle(int segment) override;
    int32_t GetSegmentDirection(int segment) override;
    int32_t GetSegmentTime(int segment) override;
    int GetSegmentFieldValueByName(int segment, std::u16string_view name, VARIANT* value) override;
    int GetSegmentFieldValue(int segment, int field, VARIANT* value) override;
    int GetSegmentEnds(int segment, CPointFloat64* start, CPointFloat64* end) override;
    int MergeSegments(std::u16string_view fields) override;
    int GetStreetCount() override;
    int GetStreetSegments(int street, int32_t* first, int32_t* last) override;
    std::u16string GetStreetName(int street) override;
    double GetStreetDistance(int street) override;
    double GetStreetTurnAngle(int street) override;
    int32_t GetStreetDirection(int street) override;
    int32_t GetStreetTime(int street) override;
    int GetStreetEnds(int street, CPointFloat64* start, CPointFloat64* end) override;
    int GetStreetShape(int street, IShape** shape) override;
    CPointFloat64 GetStartPoint() override;
    CPointFloat64 GetEndPoint() override;
    int GetRouteShape(std::vector<CPointFloat64>* points) override;
    double GetRouteDistance() override;
    int32_t GetRouteTime() override;
    int IsStopPoint(const CPointFloat64& point) override;

    // The data source.
    int GetSourceKind() override { return SourceKind::Items; }
    int SetCoordSys(ICoordSys* system) override;
    ICoordSys* GetCoordSys() override;
    int DoGetShapeKind() override { return ShapeKind::Line; }
    int DoGetExtent(DRect* extent) override;
    void DoClose() override;
    int DoGetFieldCount() override;
    int DoGetFieldName(int index, IString* name) override;
    int DoGetFieldType(int index) override;
    int DoGetFieldWidth(int index) override;
    int DoGetFieldDecimals(int index) override;
    int DoGetRecordCount() override { return GetSegmentCount(); }
    int DoGetShape(int record, IShape** shape) override { return GetSegmentShape(record, shape); }
    int DoGetBounds(int record, DRect* bounds) override;
    int DoGetFieldValue(int record, int field, CVirtualValue* value) override;
    int DoGetFeatureID(int record, VARIANT* featureId) override;

private:
    ~CRouteListImpl() override = default;

    // A point placed on a road: the link and the sides of it the search may
    // use. A point part-way along a two-way road
    // may leave (or arrive) through either end; a one-way road has its one
    // legal end; a point on the road's end node uses that node.
    struct SSnap {
        int32_t link = 0;
        bool oneWay = false;
        int32_t sides[2] = {0, 0};
        int sideCount = 0;
        // Whether the point lies on one of the road's end nodes, and which.
        bool atNode = false;
        CPointFloat64 node;
        // The nearest position on the road and its distance along the
        // road's points; `placed` is false for a road of fewer than two.
        bool placed = false;
        CPointFloat64 nearest;
        double position = 0;
        // The road's piece between the point and its last point [0] or its
        // first point [1], once placed: how many of the road's points it
        // holds (PiecePointCount) and its metres.
        uint32_t pieceCounts[2] = {0, 0};
        double metres[2] = {0, 0};
    };
    // One way of joining two snapped roads through the graph: its segments
    // are appended to the route's.
    struct SLeg {
        CPointFloat64 start, end;
        double distance = 0;
        int64_t time = 0;
    };
    // The piece of a snapped road between one of its ends and the point:
    // the road's first `count` points, or its last ones from the last, then
    // the point.
    struct SPiece {
        uint32_t count = 0;
        bool fromLast = false;
        CPointFloat64 end;
    };
    bool ReadRoad(int32_t record, IShape** shape, IShapeAttr** attributes);
    // Places the point on every road nearest to it that the network can
    // travel (on the nearest road when none can): roads that end at the
    // point first, then those passing it, each in record order. False when
    // no road is near enough.
    bool SnapToLinks(const CPointFloat64& point, bool start, std::vector<SSnap>* snaps);
    bool SideOfSnap(const CPointFloat64& point, int32_t record, const SLinkFacts& facts, bool start, SSnap* snap);
    // The cheapest way so far to one place of a stop: the cost of the
    // route up to it, the place of the stop before it that it comes from
    // (-1 for the first stop) and the leg from there.
    struct SWay {
        bool reached = false;
        double distance = 0;
        int64_t time = 0;
        int back = -1;
        SLeg leg;
        std::vector<SRouteItem> segments;
    };
    // Whether the way costs less than `than` (unreached costs the most).
    [[nodiscard]] bool Cheaper(double distance, int64_t time, const SWay& than) const;
    // The legs into stop `stop` from each place of the stop before it that
    // was reached: ways_[stop] holds the cheapest way to each of the
    // stop's places, the earlier of equally cheap ones. False when no place
    // is reached.
    bool FindRouteLeg(size_t stop);
    // One leg between two snapped points: appends its segments and sets the
    // leg's points, distance and time; false (appending nothing) when there
    // is no route.
    bool JoinSnaps(const SSnap& from, const SSnap& to);
    // The leg along the one road both points snapped to, between their
    // positions.
    void AppendSameRoadPiece(const SSnap& from, const SSnap& to);
    // A route through the points in turn, as FindMultipointRoute.
    int FindRouteThrough(std::span<const CPointFloat64> points);
    // Clears the route and the search's state; 0.
    int Fail();
    // Lets go of the legs a search did not take.
    void ReleaseSearch();
    // The metres of the placed snap's piece between its point and the
    // road's first point (or its last), holding `count` of the road's
    // points, as the piece's own line measures.
    double PieceMetres(const SSnap& snap, bool fromFirst, uint32_t count);
    // What the piece of the snapped link from the point to its side costs in
    // the search's unit (decimetres, or seconds for quickest routes).
    int64_t PieceCost(const SSnap& snap, int32_t side);
    // Appends the segments of a leg along a found path between the snapped
    // links to the route's; false (appending nothing) on failure.
    bool BuildLeg(IRouteRes* result, const SSnap& from, int32_t startSide, const SSnap& to, int32_t endSide, SLeg* leg);
    // The piece of the snapped road from where it joins `neighbour` to the
    // point: 1 with the piece and its length in metres, 2 when the point
    // lies on the joining node (no piece), 3 when it lies on the road's other
    // end (the whole road), 0 on failure.
    int BuildRoutePiece(const SSnap& snap, int32_t side, int32_t neighbour, SPiece* piece, CPointFloat64* snapped,
                        double* metres);
    SRouteItem& AppendSegment(ComPtr<IShape> piece, int32_t link, double metres);
    void ClearRouteUnlocked();
    bool SegmentEnds(int segment, CPointFloat64* start, CPointFloat64* end);
    bool SegmentShape(int segment, ComPtr<IShape>* shape);
    std::u16string SegmentKey(int segment, const std::vector<int>& fields);
    [[nodiscard]] bool ValidSegment(int segment) const {
        return segment >= 0 && size_t(segment) < segments_.size();
    }
    [[nodiscard]] bool ValidStreet(int street) const { return street >= 0 && size_t(street) < streets_.size(); }
    [[nodiscard]] double ToDistanceUnit(double metres) const;

    std::recursive_mutex lock_;
    // Settings.
    double maxDistance_ = 0.4;
    int32_t distanceUnit_ = 9093;
    int32_t routeType_ = 0;
    int32_t weekday_ = -1;
    int32_t hour_ = -1;
    int32_t minute_ = -1;
    int32_t mode_ = 0;
    int32_t restrictionsEnabled_ = 1;
    // The road layer, a cursor over all its records, the network.
    ComPtr<IGeoDS> roads_;
    ComPtr<IRecset> cursor_;
    ComPtr<IRouteNet> network_;
    // The roads' lines, read once at Open, for snapping and cutting pieces.
    CRoadIndex index_;
    std::vector<int32_t> near_;
    // The places of each stop as a leg's start and as a leg's end, and the
    // cheapest ways to the places of each stop found so far. A stop between
    // two legs is left from the place it was reached at.
    std::vector<std::vector<SSnap>> startSnaps_, endSnaps_;
    std::vector<std::vector<SWay>> ways_;
    // The arcs of the path a leg is built along: link id and stored length.
    std::vector<std::pair<int32_t, int32_t>> arcs_;
    // The route.
    std::vector<SRouteItem> segments_;
    std::vector<SStreetItem> streets_;
    std::vector<CPointFloat64> stops_;
    CPointFloat64 legStart_, legEnd_, routeStart_, routeEnd_;
    double legDistance_ = 0, routeDistance_ = 0;
    int64_t legTime_ = 0, routeTime_ = 0;
    DRect extent_;
};

}  // namespace korvel

#endif
