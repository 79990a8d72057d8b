// The placements of one label layer: for every label id, the list of places
// it got (one per batch that placed it). The labeler reads it when the layer
// ends; it also answers which labels lie in a rectangle or under a point.
//
// Ids are the dense record numbers of a layer, so the map from id to
// placements is a vector indexed by id; ids too large for that (private
// layers may use any id) go to an ordered map. Enumeration and the searches
// walk the ids in ascending order.
#ifndef KORVEL_LABELS_PLACER_CLABELRESULT_H
#define KORVEL_LABELS_PLACER_CLABELRESULT_H

#include <korvel/automation.h>

#include "platform/comrt/InternalObject.h"
#include "platform/gdil/Gdi.h"

#include <map>
#include <memory>
#include <vector>

namespace korvel {

// One placement: the chosen rectangle (text box grown by the gap), its
// left-top corner, the anchor the text is drawn from and the value (text
// angle in tenths of a degree for rotated line labels, else 0).
struct tagLabelInfoStruct {
    RECT rect;
    POINT corner;
    POINT anchor;
    int32_t value;
};

// Index arguments outside 0 .. count - 1 throw CInvalidArgException.
struct CLabelInfoI {
    virtual int GetCount() = 0;
    // The rectangle's left-top corner.
    virtual POINT GetPairA(int i) = 0;
    // The anchor.
    virtual POINT GetPairB(int i) = 0;
    virtual int GetWidth(int i) = 0;
    virtual int GetValue(int i) = 0;
    virtual ~CLabelInfoI() = default;
    virtual void RemoveAll() = 0;
};

class CLabelInfo final : public CLabelInfoI {
public:
    explicit CLabelInfo(UINT id) : m_id(id) {}
    int GetCount() override { return static_cast<int>(m_placements.size()); }
    POINT GetPairA(int i) override { return At(i).corner; }
    POINT GetPairB(int i) override { return At(i).anchor; }
    int GetWidth(int i) override;
    int GetValue(int i) override { return At(i).value; }
    void RemoveAll() override { m_placements.clear(); }

    UINT GetId() const { return m_id; }
    const tagLabelInfoStruct& At(int i) const;
    void Add(const tagLabelInfoStruct& placement) { m_placements.push_back(placement); }

private:
    UINT m_id;
    std::vector<tagLabelInfoStruct> m_placements;
};

// An (id, placement index) answer of the searches.
struct SLabelPair {
    UINT id;
    int index;
};

// Counted: created with one reference; the last Release deletes.
struct CLabelResultI {
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual BOOL Lookup(UINT id, CLabelInfo** info) = 0;
    virtual void BeginEnum() = 0;
    virtual BOOL Next(UINT* id, CLabelInfo** info) = 0;
    virtual int GetCount() = 0;
    virtual int FindInRect(const RECT& rect, SLabelPair* pairs, int maximum) = 0;
    virtual int FindAtPoint(POINT point, SLabelPair* pairs, int maximum) = 0;
    virtual ~CLabelResultI() = default;
    virtual void RemoveAll() = 0;
};

class CLabelResult final : public CInternalObject<CLabelResultI, 1> {
public:
    static constexpr UINT kDenseIdLimit = 1u << 22;

    CLabelResult() : m_enumSparse(m_sparse.begin()) {}
    // The info stays owned by the result.
    BOOL Lookup(UINT id, CLabelInfo** info) override;
    void BeginEnum() override;
    BOOL Next(UINT* id, CLabelInfo** info) override;
    int GetCount() override { return m_count; }
    int FindInRect(const RECT& rect, SLabelPair* pairs, int maximum) override;
    int FindAtPoint(POINT point, SLabelPair* pairs, int maximum) override;
    void RemoveAll() override;

    // 0 on memory failure.
    BOOL AddResult(UINT id, const RECT& rect, POINT corner, POINT anchor, int32_t value);

private:
    ~CLabelResult() override = default;
    template <typename Match>
    int Find(Match match, SLabelPair* pairs, int maximum);
    template <typename Visit>
    void ForEach(Visit visit);

    std::vector<std::unique_ptr<CLabelInfo>> m_dense;
    std::map<UINT, std::unique_ptr<CLabelInfo>> m_sparse;
    int m_count = 0;
    // Enumeration position: a dense index, then the sparse map.
    size_t m_enumDense = 0;
    std::map<UINT, std::unique_ptr<CLabelInfo>>::iterator m_enumSparse;
};

}  // namespace korvel

#endif
