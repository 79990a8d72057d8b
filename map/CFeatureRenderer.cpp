/*
 * Keeps the list of Features and finds the one that styles a record, using a text index as a
 * shortcut where it can. The list holds counted references, while the index holds plain pointers
 * to the same objects, so Remove and Clear empty the index before they touch the list. BuildIndex
 * has to run again before Match after Features are added or their values change, since neither
 * updates the index. With an empty index, Match tests the Features one by one.
 */
#include "map/CFeatureRenderer.h"

#include "datasources/IGeoDS.h"
#include "datasources/IRecset.h"
#include "drawing/symbols/CCSymbol.h"
#include "map/CFeature.h"
#include "typelib/ErrorReport.h"

namespace korvel {

namespace {

// The index is built only above this many Features: small renderers are
// searched in order.
constexpr size_t kIndexThreshold = 4;
// What Add and AddFeature answer when the Feature cannot be appended.
constexpr HRESULT kOutOfMemoryError = static_cast<HRESULT>(0x800A0007);

}  // namespace

IDispatch* CreateFeatureRendererObject() { return NewObject<CFeatureRenderer>(); }

CFeatureRenderer* CFeatureRenderer::FromInterface(IFeatureRenderer* renderer) {
    return dynamic_cast<CFeatureRenderer*>(renderer);
}

void CFeatureRenderer::ClearIndex() {
    m_index.clear();
    m_indexComplete = false;
}

void CFeatureRenderer::BuildIndex() {
    ClearIndex();
    if (m_features.size() <= kIndexThreshold) return;
    try {
        size_t indexed = 0;
        for (const Entry& entry : m_features) {
            if (!entry.feature->IsTextValueFeature()) continue;
            // Features with the same text share one entry and stay in list order, the order in
            // which Match tries them.
            auto [it, inserted] = m_index.try_emplace(std::u16string(entry.feature->ValueText()));
            it->second.push_back(entry.feature);
            // Counts distinct texts, not Features. The index is complete when every Feature has a
            // text value and no two share one: "A", "B", "C", "D", "E" give 5 of 5, while "A",
            // "A", "B", "C", "D" give 4 of 5.
            if (inserted) ++indexed;
        }
        m_indexComplete = indexed == m_features.size();
    } catch (...) {
        // A partly filled index would hide Features from Match; an empty one merely sends it
        // through the list.
        ClearIndex();
    }
}

const std::vector<CFeature*>* CFeatureRenderer::LookUpRecordText(IShapeAttr* record, int fieldIndex) const {
    // The range test also turns away the reserved index of the feature id, which is no column.
    if (!record || fieldIndex < 0 || fieldIndex >= record->GetFieldCount()) return nullptr;
    if (record->GetFieldType(fieldIndex) != FieldType::Char) return nullptr;
    CIStr text;
    if (!record->GetString(fieldIndex, &text)) return nullptr;
    const auto it = m_index.find(text.Text());
    return it == m_index.end() ? nullptr : &it->second;
}

CFeature* CFeatureRenderer::Match(IShapeAttr* record, int fieldIndex, double scale) {
    bool lookedUp = false;
    for (const Entry& entry : m_features) {
        CFeature* feature = entry.feature;
        // The index answers for every text Feature at the first one met;
        // the record's text is the same at every later one.
        if (!lookedUp && feature->IsTextValueFeature() && !m_index.empty()) {
            lookedUp = true;
            if (const std::vector<CFeature*>* sharing = LookUpRecordText(record, fieldIndex)) {
                // The candidates already share the record's text, so the scale limits are all that
                // is left to test.
                for (CFeature* candidate : *sharing)
                    if (candidate->AdmitsScale(scale)) return candidate;
                // No Feature outside the index exists, and the ones with this text are out of
                // scale, so the rest of the list cannot match.
                if (m_indexComplete) return nullptr;
            } else if (m_indexComplete && record && fieldIndex >= 0 && fieldIndex < record->GetFieldCount() &&
                       record->GetFieldType(fieldIndex) == FieldType::Char) {
                // The text has no entry in a complete index, so nothing can match. This holds for
                // text fields alone: a number field goes on through the list, because its value 5
                // may equal the text "5" after conversion.
                return nullptr;
            }
        }
        if (feature->Matches(record, fieldIndex, scale)) return feature;
    }
    return nullptr;
}

// Drops the drawers but keeps the symbols and Features. A symbol that was not created yet, or is
// of another class, gives a null cast and is skipped.
void CFeatureRenderer::ReleaseDrawingObjects() {
    ClearIndex();
    for (const Entry& entry : m_features) {
        for (ISymbol* symbol : {entry.feature->SymbolObject(), entry.feature->ShieldObject()}) {
            if (auto* own = dynamic_cast<CCSymbol*>(symbol)) own->Base().DropDrawer();
        }
    }
}

HRESULT CFeatureRenderer::get_Feature(int32_t Index, IFeature** pVal) {
    if (!pVal) return E_POINTER;
    if (Index < 0 || Index >= FeatureCount()) return E_INVALIDARG;
    *pVal = ComPtr<IFeature>(m_features[Index].object).detach();
    return S_OK;
}

HRESULT CFeatureRenderer::get_Field(BSTR* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = SysAllocStringLen(m_field.data(), static_cast<UINT>(m_field.size()));
    return *pVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT CFeatureRenderer::put_Field(BSTR newVal) {
    return Guarded([&] {
        // The name is turned into a column index when the layer binds the field, so a new name
        // takes effect at the next bind.
        m_field.assign(newVal ? newVal : u"", SysStringLen(newVal));
        return S_OK;
    });
}

HRESULT CFeatureRenderer::get_Count(int32_t* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = FeatureCount();
    return S_OK;
}

HRESULT CFeatureRenderer::Add(IFeature** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    // An exception, for example from growing the list, becomes an error code, and `held` frees the
    // new Feature.
    try {
        CFeature* feature = NewObject<CFeature>();
        if (!feature) return kOutOfMemoryError;
        ComPtr<IFeature> held = ComPtr<IFeature>::Adopt(feature);
        feature->SetDefaultSymbolSize(DefaultSymbolSize());
        // The list takes a reference of its own; the one in `held` goes to the caller.
        m_features.push_back(Entry{held, feature});
        *pVal = held.detach();
        return S_OK;
    } catch (...) {
        return kOutOfMemoryError;
    }
}

HRESULT CFeatureRenderer::Remove(int32_t Index) {
    if (Index < 0 || Index >= FeatureCount()) return E_INVALIDARG;
    // The index may list the Feature: it is rebuilt at the next render.
    ClearIndex();
    m_features.erase(m_features.begin() + Index);
    return S_OK;
}

HRESULT CFeatureRenderer::Clear() {
    ClearIndex();
    m_features.clear();
    return S_OK;
}

// The property id is ignored and the value is taken as the layer kind. It sets the default symbol
// size of Features added later: 1 for kinds 1 and 2, and 8 for the others.
HRESULT CFeatureRenderer::SetProp(int32_t, int32_t nPropValue) {
    m_layerKind = nPropValue;
    return S_OK;
}

// Match needs the CFeature itself, so other implementations of IFeature are refused. Duplicates
// are allowed. For a Feature shared by several renderers, the last one to add it sets the default
// size, as long as its symbol does not exist yet.
HRESULT CFeatureRenderer::AddFeature(IFeature* Feature) {
    if (!Feature) return E_POINTER;
    CFeature* feature = CFeature::FromInterface(Feature);
    if (!feature) return E_INVALIDARG;
    try {
        feature->SetDefaultSymbolSize(DefaultSymbolSize());
        m_features.push_back(Entry{ComPtr<IFeature>(Feature), feature});
        return S_OK;
    } catch (...) {
        return kOutOfMemoryError;
    }
}

}  // namespace korvel
