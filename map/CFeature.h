// A Feature of a FeatureRenderer: which records it styles (by the value of
// the renderer's field, by an expression, or by scale alone) and the
// Symbol, label Font, shield Symbol, label style and label switch it gives
// them. The same Feature may sit in several renderers, and several times
// in one; it keeps no link to any of them.
#ifndef KORVEL_MAP_CFEATURE_H
#define KORVEL_MAP_CFEATURE_H

#include <korvel/korvel.h>

#include "datasources/expression/FeatureExpression.h"
#include "platform/comrt/ComObject.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/VariantValue.h"

#include <optional>
#include <string>

namespace korvel {

struct IShapeAttr;

class CFeature final : public CDispatchObject<CFeature, IFeature> {
public:
    static constexpr const CLSID& kClassId = CLSID_Feature;
    static constexpr bool kSupportsErrorInfo = true;

    CFeature() = default;

    // The CFeature behind an IFeature of this library; null for another.
    static CFeature* FromInterface(IFeature* feature);

    bool IsValueFeature() const { return m_hasValue; }
    bool IsTextValueFeature() const { return m_hasValue && m_value.vt() == VT_BSTR; }
    // The text of a text value feature.
    std::u16string_view ValueText() const;
    // Within MinScale and MaxScale at the scale (always for a scale <= 0).
    bool AdmitsScale(double scale) const;
    // Whether the record is one this Feature styles; `fieldIndex` is the
    // renderer field's index in the record (-1 unknown, 999999 feature id).
    bool Matches(IShapeAttr* record, int fieldIndex, double scale);

    // What a match gives a record; null where never read nor cloned.
    ISymbol* SymbolObject() const { return m_symbol.get(); }
    ICFont* LabelFontObject() const { return m_labelFont.get(); }
    ISymbol* ShieldObject() const { return m_shield.get(); }
    int32_t LabelStyleValue() const { return m_labelStyle; }
    int32_t ShowLabelsValue() const { return m_showLabels; }
    void SetDefaultSymbolSize(int32_t size) { m_defaultSymbolSize = size; }

    HRESULT get_Value(VARIANT* pVal) override;
    HRESULT put_Value(VARIANT newVal) override;
    HRESULT get_Symbol(ISymbol** pVal) override;
    HRESULT get_Expression(BSTR* pVal) override;
    HRESULT put_Expression(BSTR newVal) override;
    HRESULT get_LabelFont(ICFont** pVal) override;
    HRESULT get_ShieldSymbol(ISymbol** pVal) override;
    HRESULT get_LabelStyle(eLabelStyle* pVal) override;
    HRESULT put_LabelStyle(eLabelStyle newVal) override;
    HRESULT get_Tag(VARIANT* pVal) override;
    HRESULT put_Tag(VARIANT newVal) override;
    HRESULT get_Description(BSTR* pVal) override;
    HRESULT put_Description(BSTR newVal) override;
    HRESULT get_MaxScale(double* pVal) override;
    HRESULT put_MaxScale(double newVal) override;
    HRESULT get_MinScale(double* pVal) override;
    HRESULT put_MinScale(double newVal) override;
    HRESULT get_IsScaleBased(VARIANT_BOOL* pVal) override;
    HRESULT Clone(IFeature** pVal) override;
    HRESULT get_ShowLabels(VARIANT_BOOL* pVal) override;
    HRESULT put_ShowLabels(VARIANT_BOOL newVal) override;

private:
    bool MatchesValue(IShapeAttr* record, int fieldIndex) const;

    bool m_hasValue = false;
    Variant m_value;
    ComPtr<ICFont> m_labelFont;
    ComPtr<ISymbol> m_shield;
    int32_t m_labelStyle = 0;
    int32_t m_showLabels = 1;
    ComPtr<ISymbol> m_symbol;
    int32_t m_defaultSymbolSize = 1;
    std::optional<std::u16string> m_description;
    bool m_useExpression = false;
    // Compiled at the first test after the text is put; a text that does
    // not compile matches no record until the text changes.
    FeatureExpression m_expression;
    Variant m_tag;
    double m_maxScale = -1;
    double m_minScale = -1;
};

IDispatch* CreateFeatureObject();

// Whether two values are equal as the renderer compares a record's value
// with a Feature's: same type, or the record's converted to the Feature's
// type; text compares exactly (case counts), Null equals Null.
bool FeatureValuesEqual(const VARIANT& featureValue, VARIANT& recordValue);

}  // namespace korvel

#endif
