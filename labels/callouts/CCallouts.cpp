/*
 * Keeps the callouts in the order they were added and hands them out by zero-based index or by
 * pixel, with a reference for the caller. The render pass takes another way in: it queries
 * IID_ICalloutList, receives the embedded m_list and reaches the records through GetItem. m_list
 * forwards its reference counting to the collection, so holding the list keeps the collection
 * alive.
 */
#include "labels/callouts/CCallouts.h"

#include "typelib/ErrorReport.h"

#include <new>

namespace korvel {

IDispatch* CreateCalloutsObject() { return NewObject<CCallouts>(); }

bool CCallouts::QueryPrivateInterface(REFIID riid, void** object) {
    if (riid != IID_ICalloutList) return false;
    m_list.AddRef();
    *object = static_cast<ICalloutList*>(&m_list);
    return true;
}

int32_t CCallouts::List::GetItem(int32_t index, SCalloutInfo** info, int32_t refreshFont) {
    // The answered pointer leads into the callout and carries no reference, so it must not be used
    // after the callout is released.
    if (!info || !m_owner->IsIndex(index)) return 0;
    *info = &m_owner->m_items[static_cast<size_t>(index)]->Info(refreshFont != 0);
    return 1;
}

HRESULT CCallouts::Clear() {
    m_items.clear();
    return S_OK;
}

HRESULT CCallouts::Remove(int32_t Index) {
    if (!IsIndex(Index)) return E_INVALIDARG;
    // Later callouts move down by one index.
    m_items.erase(m_items.begin() + Index);
    return S_OK;
}

HRESULT CCallouts::Add(ICallout** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    return Guarded([&] {
        try {
            ComPtr<CCallout> callout(new CCallout);
            // The vector takes its reference before the caller's is detached; if growing it fails,
            // the local pointer releases the new callout and pVal stays null.
            m_items.push_back(callout);
            *pVal = callout.detach();
        } catch (const std::bad_alloc&) {
            // Nothing added; the host sees Nothing.
        }
        return S_OK;
    });
}

HRESULT CCallouts::get_Callout(int32_t Index, ICallout** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    if (!IsIndex(Index)) return E_INVALIDARG;
    *pVal = ComPtr<CCallout>(m_items[static_cast<size_t>(Index)]).detach();
    return S_OK;
}

HRESULT CCallouts::get_Count(int32_t* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = static_cast<int32_t>(m_items.size());
    return S_OK;
}

HRESULT CCallouts::GetCalloutAt(int32_t X, int32_t Y, ICallout** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    const POINT pixel{X, Y};
    // The latest drawn lies on top.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        // Tests the text rectangle of the last draw, not the wedge. Right and bottom edges are
        // outside: with left 10 and right 110, x 109 hits and 110 misses. An empty rectangle is
        // never hit.
        if (PtInRect(&(*it)->Info(false).drawn, pixel)) {
            *pVal = ComPtr<CCallout>(*it).detach();
            break;
        }
    }
    return S_OK;
}

}  // namespace korvel
