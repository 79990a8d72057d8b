// The NetworkBuilder automation object: the network builder's settings as
// properties, and Build, AddRoadClass and LoadRoadClasses.
#ifndef KORVEL_ROUTING_OBJECTS_CNETWORKBUILDER_H
#define KORVEL_ROUTING_OBJECTS_CNETWORKBUILDER_H

#include <korvel/korvel.h>

#include "KorvelDispatch.h"
#include "platform/comrt/ComObject.h"
#include "routing/builder/CRouteNetBuilder.h"

#include <string>

namespace korvel {

class CNetworkBuilder final : public CDispatchObject<CNetworkBuilder, INetworkBuilder> {
public:
    static constexpr const CLSID& kClassId = CLSID_NetworkBuilder;
    static constexpr bool kSupportsErrorInfo = true;

    HRESULT get_MapUnit(eMeasureUnit* pVal) override;
    HRESULT put_MapUnit(eMeasureUnit newVal) override;
    HRESULT get_SpeedField(BSTR* pVal) override;
    HRESULT put_SpeedField(BSTR newVal) override;
    HRESULT get_DefaultSpeed(int32_t* pVal) override;
    HRESULT put_DefaultSpeed(double newVal) override;
    HRESULT get_SpeedUnit(eSpeedUnit* pVal) override;
    HRESULT put_SpeedUnit(eSpeedUnit newVal) override;
    HRESULT get_RoadClassField(BSTR* pVal) override;
    HRESULT put_RoadClassField(BSTR newVal) override;
    HRESULT get_OneWayRoadField(BSTR* pVal) override;
    HRESULT put_OneWayRoadField(BSTR newVal) override;
    HRESULT get_FromToValue(BSTR* pVal) override;
    HRESULT put_FromToValue(BSTR newVal) override;
    HRESULT get_ToFromValue(BSTR* pVal) override;
    HRESULT put_ToFromValue(BSTR newVal) override;
    HRESULT get_ClosedRoadValue(BSTR* pVal) override;
    HRESULT put_ClosedRoadValue(BSTR newVal) override;
    HRESULT AddRoadClass(BSTR RoadClass, double Speed, VARIANT_BOOL* Result) override;
    HRESULT Build(BSTR MapFile, BSTR NetworkFile, VARIANT_BOOL* Result) override;
    HRESULT LoadRoadClasses(BSTR IniFile, VARIANT_BOOL* Result) override;

    // The message of the last failed AddRoadClass or Build (at most 255
    // characters); empty after a success.
    [[nodiscard]] const std::u16string& LastError() const { return lastError_; }

private:
    // Runs a builder call: an exception leaves Result false, keeps its
    // message and reports it as error info, answering E_OUTOFMEMORY.
    template <class Body>
    HRESULT RunReporting(VARIANT_BOOL* result, Body&& body);

    CRouteNetBuilder builder_;
    std::u16string lastError_;
};

IDispatch* CreateNetworkBuilderObject();

}  // namespace korvel

#endif
