// The Route automation object: one route over a Network's roads, searched
// and described through the route list the Network gave it. Every member
// runs under the object's lock. Through QueryInterface with the data-source
// identifier a Map reads the route list's data source and draws the route.
//
// A Route made directly by the factory, or after Dispose, has no route list:
// its members then answer E_FAIL with error info.
#ifndef KORVEL_ROUTING_OBJECTS_CROUTE_H
#define KORVEL_ROUTING_OBJECTS_CROUTE_H

#include <korvel/korvel.h>

#include "KorvelDispatch.h"
#include "platform/comrt/ComObject.h"
#include "platform/comrt/ComPtr.h"
#include "routing/IRouteList.h"

#include <mutex>

namespace korvel {

class CRoute final : public CDispatchObject<CRoute, IRoute> {
public:
    static constexpr const CLSID& kClassId = CLSID_Route;
    static constexpr bool kSupportsErrorInfo = true;

    // Keeps a counted reference.
    void SetRouteList(IRouteList* list);
    bool QueryPrivateInterface(REFIID riid, void** object);

    HRESULT get_MaxDistance(double* pVal) override;
    HRESULT put_MaxDistance(double newVal) override;
    HRESULT get_DistanceUnit(eMeasureUnit* pVal) override;
    HRESULT put_DistanceUnit(eMeasureUnit newVal) override;
    HRESULT get_RouteTime(int32_t* pVal) override;
    HRESULT get_RouteDistance(double* pVal) override;
    HRESULT get_RouteType(eRouteType* pVal) override;
    HRESULT put_RouteType(eRouteType newVal) override;
    HRESULT get_SegmentCount(int32_t* pVal) override;
    HRESULT get_SegmentID(int32_t segment, VARIANT* pVal) override;
    HRESULT get_SegmentFieldValue(int32_t segment, VARIANT Field, VARIANT* pVal) override;
    HRESULT get_SegmentTurnAngle(int32_t segment, double* pVal) override;
    HRESULT get_SegmentTime(int32_t segment, int32_t* pVal) override;
    HRESULT get_SegmentDistance(int32_t segment, double* pVal) override;
    HRESULT get_SegmentStartX(int32_t segment, double* pVal) override;
    HRESULT get_SegmentStartY(int32_t segment, double* pVal) override;
    HRESULT get_SegmentEndX(int32_t segment, double* pVal) override;
    HRESULT get_SegmentEndY(int32_t segment, double* pVal) override;
    HRESULT get_StreetCount(int32_t* pVal) override;
    HRESULT get_StreetTurnAngle(int32_t street, double* pVal) override;
    HRESULT get_StreetTime(int32_t street, int32_t* pVal) override;
    HRESULT get_StreetDistance(int32_t street, double* pVal) override;
    HRESULT get_StreetStartX(int32_t street, double* pVal) override;
    HRESULT get_StreetStartY(int32_t street, double* pVal) override;
    HRESULT get_StreetEndX(int32_t street, double* pVal) override;
    HRESULT get_StreetEndY(int32_t street, double* pVal) override;
    HRESULT MergeSegments(BSTR fields, VARIANT_BOOL* Result) override;
    HRESULT FindRoute(double startX, double startY, double endX, double endY, VARIANT_BOOL* Result) override;
    HRESULT Dispose() override;
    HRESULT ClearRoute() override;
    HRESULT get_StreetName(int32_t street, BSTR* pVal) override;
    HRESULT get_StreetDirection(int32_t street, eCompassDirection* pVal) override;
    HRESULT get_SegmentDirection(int32_t segment, eCompassDirection* pVal) override;
    HRESULT get_StreetStart(int32_t street, IPoint** pVal) override;
    HRESULT get_StreetEnd(int32_t street, IPoint** pVal) override;
    HRESULT get_SegmentStart(int32_t segment, IPoint** pVal) override;
    HRESULT get_SegmentEnd(int32_t segment, IPoint** pVal) override;
    HRESULT FindMultipointRoute(IPoints* points, VARIANT_BOOL* Result) override;
    HRESULT IsStopPoint(IPoint* Point, VARIANT_BOOL* Result) override;
    HRESULT get_StreetShape(int32_t street, ICShape** pVal) override;
    HRESULT get_Extent(IRectangle** pVal) override;
    HRESULT get_StartPoint(IPoint** pVal) override;
    HRESULT get_EndPoint(IPoint** pVal) override;
    HRESULT get_StreetStartSegment(int32_t street, int32_t* pVal) override;
    HRESULT get_StreetEndSegment(int32_t street, int32_t* pVal) override;
    HRESULT get_SegmentShape(int32_t segment, ICShape** pVal) override;
    HRESULT GetRouteShape(IPoints** points) override;
    HRESULT SetDate(int32_t day, int32_t hour, int32_t minute) override;
    HRESULT get_TransportationMode(int32_t* pVal) override;
    HRESULT put_TransportationMode(int32_t newVal) override;
    HRESULT get_EnableRestrictions(VARIANT_BOOL* pVal) override;
    HRESULT put_EnableRestrictions(VARIANT_BOOL newVal) override;

private:
    // Runs `body(list)` under the lock; E_FAIL without a route list.
    template <class Body>
    HRESULT WithList(Body&& body);
    // Segment or street end coordinates.
    HRESULT SegmentEnd(int32_t segment, bool start, bool x, double* pVal);
    HRESULT StreetEnd(int32_t street, bool start, bool x, double* pVal);
    HRESULT PointOut(const CPointFloat64& point, IPoint** pVal);

    std::recursive_mutex lock_;
    ComPtr<IRouteList> list_;
    eRouteType routeType_{};
};

IDispatch* CreateRouteObject();

}  // namespace korvel

#endif
