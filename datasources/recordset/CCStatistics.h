// The Statistics automation object: read-only views of one CStatistics
// record, filled once by Recordset.CalculateStatistics.
#ifndef KORVEL_DATASOURCES_RECORDSET_CCSTATISTICS_H
#define KORVEL_DATASOURCES_RECORDSET_CCSTATISTICS_H

#include <korvel/korvel.h>

#include "KorvelDispatch.h"
#include "datasources/recordset/CStatistics.h"
#include "platform/comrt/ComObject.h"

namespace korvel {

class CCStatistics final : public CDispatchObject<CCStatistics, IStatistics>, public CStatistics {
public:
    static constexpr const CLSID& kClassId = CLSID_Statistics;

    HRESULT get_Max(double* pVal) override;
    HRESULT get_Min(double* pVal) override;
    HRESULT get_Sum(double* pVal) override;
    HRESULT get_Mean(double* pVal) override;
    HRESULT get_Count(int32_t* pVal) override;
    HRESULT get_StDev(double* pVal) override;
};

// For the class table: a new Statistics of zeros with one reference, or null.
IDispatch* CreateStatisticsObject();

}  // namespace korvel

#endif
