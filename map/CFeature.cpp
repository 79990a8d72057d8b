/*
 * Decides whether a record is styled by a Feature and holds what a match gives it. A test runs
 * through the scale limits first, then through the expression or the value, whichever was put
 * last; with neither, the scale alone decides. Putting one of the two switches the other off, so
 * their flags are not both set. Symbol, shield and label font are created on first read, and until
 * then the raw accessors return null, which makes the layer fall back to its own defaults.
 */
#include "map/CFeature.h"

#include "datasources/IGeoDS.h"
#include "datasources/IRecset.h"
#include "drawing/symbols/CCSymbol.h"
#include "drawing/text/CCFont.h"
#include "map/SelfReference.h"
#include "resources/StringTable.h"
#include "typelib/ErrorReport.h"

#include <cmath>
#include <cstring>

namespace korvel {

namespace {

template <class T>
HRESULT Read(T* out, T value) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}

bool ScaleOutside(double scale, double minScale, double maxScale) {
    if (scale <= 0) return false;
    if (minScale > 0 && std::floor(minScale) > std::floor(scale)) return true;
    if (maxScale > 0 && std::floor(maxScale) < std::floor(scale)) return true;
    return false;
}

// Equality of two values of the same type.
bool SameTypeEqual(const VARIANT& a, const VARIANT& b) {
    switch (a.vt) {
        case VT_EMPTY:
        case VT_NULL: return true;
        case VT_I2: return a.iVal == b.iVal;
        case VT_I4: return a.lVal == b.lVal;
        case VT_I8: return a.llVal == b.llVal;
        case VT_R4: return a.fltVal == b.fltVal;
        case VT_R8: return a.dblVal == b.dblVal;
        case VT_DATE: return a.date == b.date;
        // Any nonzero value counts as true, so 1 equals VARIANT_TRUE, which is -1.
        case VT_BOOL: return (a.boolVal != 0) == (b.boolVal != 0);
        case VT_BSTR: {
            // A null BSTR has length 0 and therefore equals an empty one; the length test also
            // keeps memcmp from being reached with a null pointer.
            const UINT n = SysStringLen(a.bstrVal);
            return n == SysStringLen(b.bstrVal) &&
                   (n == 0 || std::memcmp(a.bstrVal, b.bstrVal, n * sizeof(OLECHAR)) == 0);
        }
        // Decimals are compared as doubles, so two that differ beyond a double's precision count
        // as equal. The converted values own no memory and need no clearing.
        case VT_DECIMAL: {
            VARIANT x, y;
            VariantInit(&x);
            VariantInit(&y);
            const bool equal = SUCCEEDED(VariantChangeType(&x, &a, 0, VT_R8)) &&
                               SUCCEEDED(VariantChangeType(&y, &b, 0, VT_R8)) && x.dblVal == y.dblVal;
            return equal;
        }
        // Types without a case, such as arrays and objects, do not match even when both sides are
        // the same.
        default: return false;
    }
}

}  // namespace

IDispatch* CreateFeatureObject() { return NewObject<CFeature>(); }

CFeature* CFeature::FromInterface(IFeature* feature) { return dynamic_cast<CFeature*>(feature); }

// May change recordValue: when the types differ, it is replaced by its converted form. A Feature
// value of the long 5 thus matches a record text "5". If the conversion fails, the record's value
// stays as it was and there is no match.
bool FeatureValuesEqual(const VARIANT& featureValue, VARIANT& recordValue) {
    if (recordValue.vt != featureValue.vt) {
        VARIANT converted;
        VariantInit(&converted);
        if (FAILED(VariantChangeType(&converted, &recordValue, 0, featureValue.vt))) return false;
        // The old content is freed once the conversion has succeeded. The plain struct copy then
        // hands the converted content to recordValue, so clearing `converted` as well would free
        // it twice.
        VariantClear(&recordValue);
        recordValue = converted;
    }
    return SameTypeEqual(featureValue, recordValue);
}

// Reads the BSTR without looking at the type, so call it only when IsTextValueFeature is true. The
// view points into m_value and is invalid once the value is replaced.
std::u16string_view CFeature::ValueText() const {
    const BSTR text = m_value.get().bstrVal;
    return std::u16string_view(text ? text : u"", SysStringLen(text));
}

bool CFeature::AdmitsScale(double scale) const { return !ScaleOutside(scale, m_minScale, m_maxScale); }

bool CFeature::Matches(IShapeAttr* record, int fieldIndex, double scale) {
    if (!AdmitsScale(scale)) return false;
    if (m_useExpression) return m_expression.Matches(record);
    // Neither value nor expression is in force: the scale test above was the whole test.
    if (!m_hasValue) return true;
    return MatchesValue(record, fieldIndex);
}

bool CFeature::MatchesValue(IShapeAttr* record, int fieldIndex) const {
    if (fieldIndex < 0 || !record) return false;
    Variant value;
    // The feature id is no column of the record, so its reserved index must not reach GetValue.
    const int read = fieldIndex == kFeatureIdField ? record->GetFeatureID(value.Out())
                                                   : record->GetValue(fieldIndex, value.Out());
    if (!read) return false;
    return FeatureValuesEqual(m_value.get(), *value.ptr());
}

HRESULT CFeature::get_Value(VARIANT* pVal) {
    if (!pVal) return E_POINTER;
    VariantInit(pVal);
    return m_value.CopyTo(pVal);
}

HRESULT CFeature::put_Value(VARIANT newVal) {
    // A Feature whose value is the Feature would hold itself and never be
    // freed.
    if (VariantRefersTo(newVal, static_cast<IFeature*>(this))) {
        ReportError(kClassId, kTextSelfReference);
        return E_INVALIDARG;
    }
    return Guarded([&] {
        // The copy comes before the flags: if it throws, the Feature goes on matching by the rule
        // it had.
        m_value = Variant::CopyIndirect(newVal);
        m_hasValue = true;
        m_useExpression = false;
        return S_OK;
    });
}

// Reading has a lasting effect: once the symbol exists, SymbolObject is not null and the layer
// uses it in place of its default symbol. The host gets the kept object itself, so its changes
// apply to the Feature.
HRESULT CFeature::get_Symbol(ISymbol** pVal) {
    if (!pVal) return E_POINTER;
    if (!m_symbol) {
        ComPtr<ISymbol> symbol = ComPtr<ISymbol>::Adopt(NewObject<CCSymbol>());
        if (!symbol) return E_OUTOFMEMORY;
        // The size set by a renderer reaches a symbol created here afterwards; an existing symbol
        // keeps its size.
        symbol->put_Size(m_defaultSymbolSize);
        m_symbol = symbol;
    }
    *pVal = ComPtr<ISymbol>(m_symbol).detach();
    return S_OK;
}

HRESULT CFeature::get_Expression(BSTR* pVal) {
    if (!pVal) return E_POINTER;
    const std::u16string& text = m_expression.Text();
    *pVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *pVal ? S_OK : E_OUTOFMEMORY;
}

// A null text is stored as an empty one and still turns expression matching on. m_value keeps its
// content, so get_Value goes on returning the old value although it no longer takes part in
// matching.
HRESULT CFeature::put_Expression(BSTR newVal) {
    return Guarded([&] {
        m_expression.SetText(std::u16string(newVal ? newVal : u"", SysStringLen(newVal)));
        m_useExpression = true;
        m_hasValue = false;
        return S_OK;
    });
}

HRESULT CFeature::get_LabelFont(ICFont** pVal) {
    if (!pVal) return E_POINTER;
    if (!m_labelFont) {
        m_labelFont = ComPtr<ICFont>::Adopt(NewObject<CCFont>());
        if (!m_labelFont) return E_OUTOFMEMORY;
    }
    *pVal = ComPtr<ICFont>(m_labelFont).detach();
    return S_OK;
}

HRESULT CFeature::get_ShieldSymbol(ISymbol** pVal) {
    if (!pVal) return E_POINTER;
    // No default size is applied here, unlike in get_Symbol.
    if (!m_shield) {
        m_shield = ComPtr<ISymbol>::Adopt(NewObject<CCSymbol>());
        if (!m_shield) return E_OUTOFMEMORY;
    }
    *pVal = ComPtr<ISymbol>(m_shield).detach();
    return S_OK;
}

HRESULT CFeature::get_LabelStyle(eLabelStyle* pVal) { return Read(pVal, static_cast<eLabelStyle>(m_labelStyle)); }

// A style of 0 leaves the choice to the layer, which then uses its own label style.
HRESULT CFeature::put_LabelStyle(eLabelStyle newVal) {
    m_labelStyle = newVal;
    return S_OK;
}

HRESULT CFeature::get_Tag(VARIANT* pVal) {
    if (!pVal) return E_POINTER;
    VariantInit(pVal);
    return m_tag.CopyTo(pVal);
}

HRESULT CFeature::put_Tag(VARIANT newVal) {
    if (VariantRefersTo(newVal, static_cast<IFeature*>(this))) {
        ReportError(kClassId, kTextSelfReference);
        return E_INVALIDARG;
    }
    return Guarded([&] {
        // A reference would point into the caller's storage.
        m_tag = Variant::CopyIndirect(newVal);
        return S_OK;
    });
}

HRESULT CFeature::get_Description(BSTR* pVal) {
    if (!pVal) return E_POINTER;
    // A description that was not put reads as a null BSTR; one put as null or empty reads as an
    // allocated empty BSTR.
    if (!m_description) {
        *pVal = nullptr;
        return S_OK;
    }
    *pVal = SysAllocStringLen(m_description->data(), static_cast<UINT>(m_description->size()));
    return *pVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT CFeature::put_Description(BSTR newVal) {
    return Guarded([&] {
        m_description = std::u16string(newVal ? newVal : u"", SysStringLen(newVal));
        return S_OK;
    });
}

HRESULT CFeature::get_MaxScale(double* pVal) { return Read(pVal, m_maxScale); }

HRESULT CFeature::put_MaxScale(double newVal) {
    m_maxScale = newVal;
    return S_OK;
}

HRESULT CFeature::get_MinScale(double* pVal) { return Read(pVal, m_minScale); }

HRESULT CFeature::put_MinScale(double newVal) {
    m_minScale = newVal;
    return S_OK;
}

// True for a new Feature. No setter clears both flags, so once a value or expression has been put
// it stays false.
HRESULT CFeature::get_IsScaleBased(VARIANT_BOOL* pVal) {
    return Read<VARIANT_BOOL>(pVal, !m_hasValue && !m_useExpression ? VARIANT_TRUE : VARIANT_FALSE);
}

HRESULT CFeature::Clone(IFeature** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    return Guarded([&] {
        CFeature* clone = NewObject<CFeature>();
        if (!clone) return E_OUTOFMEMORY;
        // Holds the half-built copy, so an early return or an exception frees it; the caller's
        // pointer is set when the copy is complete.
        ComPtr<IFeature> held = ComPtr<IFeature>::Adopt(clone);
        clone->m_hasValue = m_hasValue;
        clone->m_value = m_value;
        clone->m_labelStyle = m_labelStyle;
        clone->m_defaultSymbolSize = m_defaultSymbolSize;
        // An empty description is not carried over, so the clone's reads as null.
        if (m_description && !m_description->empty()) clone->m_description = m_description;
        clone->m_expression = m_expression;
        clone->m_useExpression = m_useExpression;
        clone->m_tag = m_tag;
        clone->m_maxScale = m_maxScale;
        clone->m_minScale = m_minScale;
        clone->m_showLabels = m_showLabels;
        // Font and symbols are cloned rather than shared, so changing the clone's leaves this
        // Feature's alone. One that does not exist yet stays absent and is created on first read.
        if (m_labelFont && (FAILED(m_labelFont->Clone(clone->m_labelFont.put())) || !clone->m_labelFont))
            return E_OUTOFMEMORY;
        if (m_shield && (FAILED(m_shield->Clone(clone->m_shield.put())) || !clone->m_shield)) return E_OUTOFMEMORY;
        if (m_symbol && (FAILED(m_symbol->Clone(clone->m_symbol.put())) || !clone->m_symbol)) return E_OUTOFMEMORY;
        *pVal = held.detach();
        return S_OK;
    });
}

HRESULT CFeature::get_ShowLabels(VARIANT_BOOL* pVal) {
    return Read<VARIANT_BOOL>(pVal, m_showLabels ? VARIANT_TRUE : VARIANT_FALSE);
}

HRESULT CFeature::put_ShowLabels(VARIANT_BOOL newVal) {
    m_showLabels = newVal ? 1 : 0;
    return S_OK;
}

}  // namespace korvel
