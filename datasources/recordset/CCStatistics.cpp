/*
 * Serves the Statistics properties by passing each value inherited from CStatistics through one
 * helper, Get.
 */
#include "datasources/recordset/CCStatistics.h"

namespace korvel {

namespace {

// A null `out` answers E_POINTER and nothing is written. The value itself is not judged, so a mean
// that is not a number still comes back with S_OK.
template <class T>
HRESULT Get(T value, T* out) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}

}  // namespace

HRESULT CCStatistics::get_Max(double* pVal) { return Get(Max(), pVal); }
HRESULT CCStatistics::get_Min(double* pVal) { return Get(Min(), pVal); }
HRESULT CCStatistics::get_Sum(double* pVal) { return Get(Sum(), pVal); }
HRESULT CCStatistics::get_Mean(double* pVal) { return Get(Mean(), pVal); }
HRESULT CCStatistics::get_Count(int32_t* pVal) { return Get(Count(), pVal); }
HRESULT CCStatistics::get_StDev(double* pVal) { return Get(StandardDeviation(), pVal); }

IDispatch* CreateStatisticsObject() { return NewObject<CCStatistics>(); }

}  // namespace korvel
