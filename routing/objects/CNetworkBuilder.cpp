/*
 * Adapts a CRouteNetBuilder to COM automation: settings pass straight through to the builder, and
 * BSTR arguments are viewed in place, not copied here. AddRoadClass and Build go through
 * RunReporting, which turns an exception into a stored message plus error info. The text
 * properties and LoadRoadClasses go through Guarded instead and leave the stored message alone.
 * Settings and road classes gather in the one builder_ member, so they are to be set before the
 * Build that should use them.
 */
#include "routing/objects/CNetworkBuilder.h"

#include "geometry/common/Exceptions.h"
#include "platform/comrt/BStr.h"
#include "typelib/ErrorReport.h"

namespace korvel {

namespace {

constexpr size_t kErrorCapacity = 256;

// A null BSTR is a valid empty string in COM, so it becomes an empty view. The length comes from
// SysStringLen, which keeps embedded null characters. The view borrows the caller's memory and
// must not outlive the call.
std::u16string_view View(BSTR text) { return text ? std::u16string_view(text, SysStringLen(text)) : u""; }

HRESULT GetText(const std::u16string& text, BSTR* out) {
    if (!out) return E_POINTER;
    return Guarded([&] {
        *out = BStr(text).Detach();
        return S_OK;
    });
}

}  // namespace

// Result starts false and is overwritten only after the body returns, so a throw leaves it false.
// The old message is cleared first, so LastError speaks of this call alone. A body that returns
// false without throwing still answers S_OK, with no message.
template <class Body>
HRESULT CNetworkBuilder::RunReporting(VARIANT_BOOL* result, Body&& body) {
    if (!result) return E_POINTER;
    *result = VARIANT_FALSE;
    lastError_.clear();
    try {
        *result = body() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    } catch (const CException& e) {
        // Cut to 255 characters, one below the capacity.
        lastError_ = e.Message().substr(0, kErrorCapacity - 1);
    } catch (...) {
        lastError_ = CMemoryException().Message().substr(0, kErrorCapacity - 1);
    }
    if (!lastError_.empty()) ReportError(kClassId, lastError_.c_str());
    // Reached only after an exception; the code is the same whatever was thrown, so the message is
    // what tells the causes apart.
    return E_OUTOFMEMORY;
}

HRESULT CNetworkBuilder::get_MapUnit(eMeasureUnit* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = static_cast<eMeasureUnit>(builder_.MapUnit());
    return S_OK;
}
HRESULT CNetworkBuilder::put_MapUnit(eMeasureUnit newVal) {
    builder_.SetMapUnit(int32_t(newVal));
    return S_OK;
}
HRESULT CNetworkBuilder::get_SpeedField(BSTR* pVal) { return GetText(builder_.SpeedField(), pVal); }
HRESULT CNetworkBuilder::put_SpeedField(BSTR newVal) {
    return Guarded([&] {
        builder_.SetSpeedField(View(newVal));
        return S_OK;
    });
}
HRESULT CNetworkBuilder::get_DefaultSpeed(int32_t* pVal) {
    if (!pVal) return E_POINTER;
    // The setter takes a double but this getter answers a whole number: 50.9 reads back as 50.
    // From 2147483648.0 up, where the conversion would overflow, and for NaN, which fails the
    // comparison, the answer is INT32_MAX.
    const double speed = builder_.DefaultSpeed();
    *pVal = speed < 2147483648.0 ? int32_t(speed) : INT32_MAX;
    return S_OK;
}
HRESULT CNetworkBuilder::put_DefaultSpeed(double newVal) {
    builder_.SetDefaultSpeed(newVal);
    return S_OK;
}
HRESULT CNetworkBuilder::get_SpeedUnit(eSpeedUnit* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = static_cast<eSpeedUnit>(builder_.SpeedUnit());
    return S_OK;
}
HRESULT CNetworkBuilder::put_SpeedUnit(eSpeedUnit newVal) {
    builder_.SetSpeedUnit(int(newVal));
    return S_OK;
}
HRESULT CNetworkBuilder::get_RoadClassField(BSTR* pVal) { return GetText(builder_.RoadClassField(), pVal); }
HRESULT CNetworkBuilder::put_RoadClassField(BSTR newVal) {
    return Guarded([&] {
        builder_.SetRoadClassField(View(newVal));
        return S_OK;
    });
}
HRESULT CNetworkBuilder::get_OneWayRoadField(BSTR* pVal) { return GetText(builder_.OneWayRoadField(), pVal); }
HRESULT CNetworkBuilder::put_OneWayRoadField(BSTR newVal) {
    return Guarded([&] {
        builder_.SetOneWayRoadField(View(newVal));
        return S_OK;
    });
}
HRESULT CNetworkBuilder::get_FromToValue(BSTR* pVal) { return GetText(builder_.FromToValue(), pVal); }
HRESULT CNetworkBuilder::put_FromToValue(BSTR newVal) {
    return Guarded([&] {
        builder_.SetFromToValue(View(newVal));
        return S_OK;
    });
}
HRESULT CNetworkBuilder::get_ToFromValue(BSTR* pVal) { return GetText(builder_.ToFromValue(), pVal); }
HRESULT CNetworkBuilder::put_ToFromValue(BSTR newVal) {
    return Guarded([&] {
        builder_.SetToFromValue(View(newVal));
        return S_OK;
    });
}
HRESULT CNetworkBuilder::get_ClosedRoadValue(BSTR* pVal) { return GetText(builder_.ClosedRoadValue(), pVal); }
HRESULT CNetworkBuilder::put_ClosedRoadValue(BSTR newVal) {
    return Guarded([&] {
        builder_.SetClosedRoadValue(View(newVal));
        return S_OK;
    });
}

HRESULT CNetworkBuilder::AddRoadClass(BSTR RoadClass, double Speed, VARIANT_BOOL* Result) {
    return RunReporting(Result, [&] {
        // Nothing is returned to test here, so Result is true unless the builder throws.
        builder_.AddRoadClass(View(RoadClass), Speed);
        return true;
    });
}

HRESULT CNetworkBuilder::Build(BSTR MapFile, BSTR NetworkFile, VARIANT_BOOL* Result) {
    // Only a return of exactly 1 counts as success; any other value gives S_OK with a false
    // Result.
    return RunReporting(Result, [&] { return builder_.BuildNetwork(View(MapFile), View(NetworkFile), nullptr) == 1; });
}

HRESULT CNetworkBuilder::LoadRoadClasses(BSTR IniFile, VARIANT_BOOL* Result) {
    if (!Result) return E_POINTER;
    // Bypasses RunReporting, so a failed load neither sets nor clears LastError.
    return Guarded([&] {
        *Result = builder_.LoadRoadClasses(View(IniFile)) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

IDispatch* CreateNetworkBuilderObject() { return NewObject<CNetworkBuilder>(); }

}  // namespace korvel
