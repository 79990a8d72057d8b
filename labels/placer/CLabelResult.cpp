/*
 * Files placements by label id and answers lookups, enumeration and searches over them. AddResult
 * puts ids below kDenseIdLimit in the vector, where unused ids stay null and readers skip them,
 * and larger ids in the map. Both searches go through Find and ForEach, while BeginEnum and Next
 * keep their position in the object.
 */
#include "labels/placer/CLabelResult.h"

#include "geometry/common/Exceptions.h"

#include <new>

namespace korvel {

int CLabelInfo::GetWidth(int i) {
    const RECT& r = At(i).rect;
    return r.right >= r.left ? r.right - r.left : r.left - r.right;
}

const tagLabelInfoStruct& CLabelInfo::At(int i) const {
    if (i < 0 || static_cast<size_t>(i) >= m_placements.size()) throw CInvalidArgException();
    return m_placements[static_cast<size_t>(i)];
}

BOOL CLabelResult::Lookup(UINT id, CLabelInfo** info) {
    CLabelInfo* found = nullptr;
    if (id < m_dense.size()) {
        found = m_dense[id].get();
    } else if (id >= kDenseIdLimit) {
        const auto it = m_sparse.find(id);
        if (it != m_sparse.end()) found = it->second.get();
    }
    if (info) *info = found;
    return found != nullptr;
}

// Call this after adding and before Next: a map position taken while the map was empty is its end
// and stays there when entries arrive.
void CLabelResult::BeginEnum() {
    m_enumDense = 0;
    m_enumSparse = m_sparse.begin();
}

BOOL CLabelResult::Next(UINT* id, CLabelInfo** info) {
    CLabelInfo* found = nullptr;
    while (m_enumDense < m_dense.size() && !found) found = m_dense[m_enumDense++].get();
    if (!found && m_enumSparse != m_sparse.end()) found = (m_enumSparse++)->second.get();
    if (!found) return 0;
    if (id) *id = found->GetId();
    if (info) *info = found;
    return 1;
}

template <typename Visit>
void CLabelResult::ForEach(Visit visit) {
    for (auto& info : m_dense)
        if (info && !visit(*info)) return;
    for (auto& [id, info] : m_sparse)
        if (!visit(*info)) return;
}

template <typename Match>
int CLabelResult::Find(Match match, SLabelPair* pairs, int maximum) {
    int written = 0;
    if (!pairs || maximum <= 0) return 0;
    ForEach([&](CLabelInfo& info) {
        for (int i = 0; i < info.GetCount(); ++i) {
            if (!match(info.At(i).rect)) continue;
            pairs[written++] = {info.GetId(), i};
            // Returning false also ends the walk in ForEach, so nothing is written past maximum.
            if (written == maximum) return false;
        }
        return true;
    });
    return written;
}

int CLabelResult::FindInRect(const RECT& rect, SLabelPair* pairs, int maximum) {
    return Find(
        [&](const RECT& r) {
            RECT unused;
            return IntersectRect(&unused, &r, &rect) != 0;
        },
        pairs, maximum);
}

// PtInRect counts the left and top edges but not the right and bottom ones: from 0 to 10, x = 0
// hits and x = 10 misses.
int CLabelResult::FindAtPoint(POINT point, SLabelPair* pairs, int maximum) {
    return Find([&](const RECT& r) { return PtInRect(&r, point) != 0; }, pairs, maximum);
}

void CLabelResult::RemoveAll() {
    m_dense.clear();
    m_sparse.clear();
    m_count = 0;
    // Clearing the map invalidates the stored iterator, so it must be taken anew.
    BeginEnum();
}

BOOL CLabelResult::AddResult(UINT id, const RECT& rect, POINT corner, POINT anchor, int32_t value) {
    try {
        std::unique_ptr<CLabelInfo>* slot = nullptr;
        if (id < kDenseIdLimit) {
            // Id 5 grows an empty vector to 6 entries. Growth moves the owning pointers only, so
            // infos handed out by Lookup keep their address.
            if (id >= m_dense.size()) m_dense.resize(static_cast<size_t>(id) + 1);
            slot = &m_dense[id];
        } else {
            slot = &m_sparse[id];
        }
        // A repeated id adds to its existing info, so m_count counts ids, not placements.
        if (!*slot) {
            *slot = std::make_unique<CLabelInfo>(id);
            ++m_count;
        }
        (*slot)->Add({rect, corner, anchor, value});
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

}  // namespace korvel
