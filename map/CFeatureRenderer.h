// The FeatureRenderer: an ordered list of Features and the field their
// values are compared with. A Layer asks it, record by record, for the
// first Feature that styles the record.
//
// Above four Features a per-render index from value text to Features turns
// the common case (many text values on a text field) into one lookup. The
// index keeps its own lists of Features sharing a text, so a Feature that
// sits in the list twice (or in two renderers) never links to itself.
//
// Not locked: a renderer shared by two Maps must not be drawn by both at
// once (each render rebuilds and clears the index).
#ifndef KORVEL_MAP_CFEATURERENDERER_H
#define KORVEL_MAP_CFEATURERENDERER_H

#include <korvel/korvel.h>

#include "platform/comrt/ComObject.h"
#include "platform/comrt/ComPtr.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace korvel {

class CFeature;
struct IShapeAttr;

class CFeatureRenderer final : public CDispatchObject<CFeatureRenderer, IFeatureRenderer> {
public:
    static constexpr const CLSID& kClassId = CLSID_FeatureRenderer;
    static constexpr bool kSupportsErrorInfo = true;

    CFeatureRenderer() = default;

    // The CFeatureRenderer behind an IFeatureRenderer of this library; null
    // for another.
    static CFeatureRenderer* FromInterface(IFeatureRenderer* renderer);

    const std::u16string& FieldName() const { return m_field; }
    int FeatureCount() const { return static_cast<int>(m_features.size()); }
    // Rebuilds the value index (once per render).
    void BuildIndex();
    void ClearIndex();
    bool HasIndex() const { return !m_index.empty(); }
    bool IsIndexComplete() const { return m_indexComplete; }
    // Drops the drawers the Features' symbols keep, so files they loaded
    // are let go (the Map's Dispose).
    void ReleaseDrawingObjects();
    // The first Feature that styles the record, or null. `fieldIndex` is
    // the field's index in the record (-1 unknown, 999999 feature id).
    CFeature* Match(IShapeAttr* record, int fieldIndex, double scale);

    HRESULT get_Feature(int32_t Index, IFeature** pVal) override;
    HRESULT get_Field(BSTR* pVal) override;
    HRESULT put_Field(BSTR newVal) override;
    HRESULT get_Count(int32_t* pVal) override;
    HRESULT Add(IFeature** pVal) override;
    HRESULT Remove(int32_t Index) override;
    HRESULT Clear() override;
    HRESULT SetProp(int32_t nPropID, int32_t nPropValue) override;
    HRESULT AddFeature(IFeature* Feature) override;

private:
    struct Entry {
        ComPtr<IFeature> object;
        CFeature* feature;  // the same object
    };
    int32_t DefaultSymbolSize() const { return m_layerKind == 1 || m_layerKind == 2 ? 1 : 8; }
    // The Features of the index entry for the record's text, or null when
    // the record has no text in a text field or the text has no entry.
    const std::vector<CFeature*>* LookUpRecordText(IShapeAttr* record, int fieldIndex) const;

    std::vector<Entry> m_features;
    std::u16string m_field;
    int32_t m_layerKind = 0;
    std::unordered_map<std::u16string, std::vector<CFeature*>> m_index;
    bool m_indexComplete = false;
};

IDispatch* CreateFeatureRendererObject();

}  // namespace korvel

#endif
