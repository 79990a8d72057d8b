// The Callouts automation object: the ordered collection of callouts that
// every Map owns. The render's callout pass reaches the callouts' records
// through its internal list (IID_ICalloutList).
#ifndef KORVEL_LABELS_CALLOUTS_CCALLOUTS_H
#define KORVEL_LABELS_CALLOUTS_CCALLOUTS_H

#include <korvel/korvel.h>

#include "labels/ICalloutList.h"
#include "labels/callouts/CCallout.h"
#include "platform/comrt/ComObject.h"
#include "platform/comrt/ComPtr.h"

#include <vector>

namespace korvel {

class CCallouts final : public CDispatchObject<CCallouts, ICallouts> {
public:
    static constexpr const CLSID& kClassId = CLSID_Callouts;
    static constexpr bool kSupportsErrorInfo = true;

    bool QueryPrivateInterface(REFIID riid, void** object);

    HRESULT Clear() override;
    HRESULT Remove(int32_t Index) override;
    HRESULT Add(ICallout** pVal) override;
    HRESULT get_Callout(int32_t Index, ICallout** pVal) override;
    HRESULT get_Count(int32_t* pVal) override;
    HRESULT GetCalloutAt(int32_t X, int32_t Y, ICallout** pVal) override;

private:
    // The internal list: its IUnknown is the collection's.
    class List final : public ICalloutList {
    public:
        explicit List(CCallouts* owner) : m_owner(owner) {}
        HRESULT QueryInterface(REFIID riid, void** object) override { return m_owner->QueryInterface(riid, object); }
        ULONG AddRef() override { return m_owner->AddRef(); }
        ULONG Release() override { return m_owner->Release(); }
        int32_t GetCount() override { return static_cast<int32_t>(m_owner->m_items.size()); }
        int32_t GetItem(int32_t index, SCalloutInfo** info, int32_t refreshFont) override;

    private:
        CCallouts* m_owner;
    };

    bool IsIndex(int32_t index) const { return index >= 0 && static_cast<size_t>(index) < m_items.size(); }

    std::vector<ComPtr<CCallout>> m_items;
    List m_list{this};
};

// A new, empty Callouts with one reference for the caller; null when memory
// ran out.
IDispatch* CreateCalloutsObject();

}  // namespace korvel

#endif
