// One computed route over a road layer and its network, and what it answers
// about its segments and streets. Internal interface: QueryInterface answers
// E_ABORT, counts are interlocked. Segment and street indexes are 0-based;
// distances handed out are in the DistanceUnit setting.
#ifndef KORVEL_ROUTING_IROUTELIST_H
#define KORVEL_ROUTING_IROUTELIST_H

#include <korvel/automation.h>

#include "geometry/CPointFloat64.h"
#include "geometry/IShape.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

struct IGeoDS;

// eCompassDirection.
namespace Compass {
inline constexpr int North = 0, NorthEast = 1, East = 2, SouthEast = 3, South = 4, SouthWest = 5, West = 6,
                     NorthWest = 7;
}

struct IRouteList : IUnknown {
    // The route list's own data source (no reference added).
    virtual IGeoDS* GetDataSource() = 0;
    virtual void SetDistanceUnit(int32_t unit) = 0;
    virtual int32_t GetDistanceUnit() = 0;
    // Values > 0 only.
    virtual void SetMaxDistance(double distance) = 0;
    virtual double GetMaxDistance() = 0;
    virtual void SetRouteType(int32_t type) = 0;
    virtual int32_t GetRouteType() = 0;
    virtual void SetDate(int32_t weekday, int32_t hour, int32_t minute) = 0;
    virtual void SetTransportationMode(int32_t mode) = 0;
    virtual int32_t GetTransportationMode() = 0;
    virtual void SetEnableRestrictions(int32_t enabled) = 0;
    virtual int32_t GetEnableRestrictions() = 0;

    virtual int FindRoute(const CPointFloat64& start, const CPointFloat64& end) = 0;
    virtual int FindMultipointRoute(const std::vector<CPointFloat64>& points) = 0;
    virtual void ClearRoute() = 0;
    virtual void Close() = 0;

    virtual int GetSegmentCount() = 0;
    // A counted reference; 0 for a bad index or a failed read.
    virtual int GetSegmentShape(int segment, IShape** shape) = 0;
    virtual int32_t GetSegmentId(int segment) = 0;
    virtual double GetSegmentDistance(int segment) = 0;
    virtual double GetSegmentTurnAngle(int segment) = 0;
    virtual int32_t GetSegmentDirection(int segment) = 0;
    virtual int32_t GetSegmentTime(int segment) = 0;
    virtual int GetSegmentFieldValueByName(int segment, std::u16string_view name, VARIANT* value) = 0;
    virtual int GetSegmentFieldValue(int segment, int field, VARIANT* value) = 0;
    virtual int GetSegmentEnds(int segment, CPointFloat64* start, CPointFloat64* end) = 0;

    // `fields` names road-layer fields separated by ";".
    virtual int MergeSegments(std::u16string_view fields) = 0;
    virtual int GetStreetCount() = 0;
    virtual int GetStreetSegments(int street, int32_t* first, int32_t* last) = 0;
    virtual std::u16string GetStreetName(int street) = 0;
    virtual double GetStreetDistance(int street) = 0;
    virtual double GetStreetTurnAngle(int street) = 0;
    virtual int32_t GetStreetDirection(int street) = 0;
    virtual int32_t GetStreetTime(int street) = 0;
    virtual int GetStreetEnds(int street, CPointFloat64* start, CPointFloat64* end) = 0;
    virtual int GetStreetShape(int street, IShape** shape) = 0;

    virtual CPointFloat64 GetStartPoint() = 0;
    virtual CPointFloat64 GetEndPoint() = 0;
    // The route's points in travel order (joints appear twice); 0 leaves
    // `points` empty.
    virtual int GetRouteShape(std::vector<CPointFloat64>* points) = 0;
    virtual double GetRouteDistance() = 0;
    virtual int32_t GetRouteTime() = 0;
    virtual int IsStopPoint(const CPointFloat64& point) = 0;
    virtual ~IRouteList() = default;
};

}  // namespace korvel

#endif
