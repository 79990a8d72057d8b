// The CTurnRestrictions automation object: builds turn-restriction index
// files from XML.
#ifndef KORVEL_ROUTING_OBJECTS_CCTURNRESTRICTIONS_H
#define KORVEL_ROUTING_OBJECTS_CCTURNRESTRICTIONS_H

#include <korvel/korvel.h>

#include "KorvelDispatch.h"
#include "platform/comrt/ComObject.h"
#include "platform/comrt/ComPtr.h"
#include "routing/turns/CTurnRestrictionsImpl.h"

namespace korvel {

class CCTurnRestrictions final : public CDispatchObject<CCTurnRestrictions, ICTurnRestrictions> {
public:
    static constexpr const CLSID& kClassId = CLSID_CTurnRestrictions;

    CCTurnRestrictions();

    // Count receives the number of restrictions written or -1; error the
    // reason of a failure (a new BSTR, null when there is none).
    HRESULT BuildIndex(BSTR MapFile, BSTR SegmentIdField, BSTR turnRestrFile, BSTR turnRestrIndexFile, BSTR* error,
                       int32_t* Count) override;

private:
    ComPtr<CTurnRestrictionsImpl> index_;
};

IDispatch* CreateTurnRestrictionsObject();

}  // namespace korvel

#endif
