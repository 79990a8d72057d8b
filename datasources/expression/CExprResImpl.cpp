#include "datasources/expression/CExprResImpl.h"

#include "datasources/IGeoDS.h"
#include "datasources/IRecset.h"
#include "datasources/expression/WildcardMatch.h"
#include "platform/comrt/WideString.h"

namespace korvel {

namespace {

constexpr DISPID kFld = 0;
constexpr DISPID kResult = 1;
constexpr DISPID kLike = 2;

// Argument `i` of `params` (given in reverse order) converted to `type`.
HRESULT ArgumentAs(DISPPARAMS* params, UINT i, VARTYPE type, VARIANT& out, UINT* argErr) {
    VariantInit(&out);
    const VARIANT& in = params->rgvarg[params->cArgs - 1 - i];
    const HRESULT hr = VariantChangeType(&out, &in, 0, type);
    if (FAILED(hr) && argErr) *argErr = params->cArgs - 1 - i;
    return hr;
}

// A text argument: a string is borrowed as it stands (LIKE runs once per
// record, and copying both texts would cost more than matching them), any
// other value is converted.
class TextArgument {
public:
    TextArgument() { VariantInit(&converted_); }
    ~TextArgument() { VariantClear(&converted_); }
    TextArgument(const TextArgument&) = delete;
    TextArgument& operator=(const TextArgument&) = delete;

    HRESULT Take(DISPPARAMS* params, UINT i, UINT* argErr) {
        const VARIANT& in = params->rgvarg[params->cArgs - 1 - i];
        if (in.vt == VT_BSTR) {
            text_ = in.bstrVal;
            return S_OK;
        }
        const HRESULT hr = ArgumentAs(params, i, VT_BSTR, converted_, argErr);
        if (SUCCEEDED(hr)) text_ = converted_.bstrVal;
        return hr;
    }
    BSTR Text() const { return text_; }

private:
    VARIANT converted_;
    BSTR text_ = nullptr;
};

}  // namespace

// The dispatch object scripts call; its IUnknown is the owner's.
class CExprResImpl::Dispatch final : public IDispatch {
public:
    explicit Dispatch(CExprResImpl& owner) : owner_(owner) {}

    HRESULT QueryInterface(REFIID riid, void** object) override { return owner_.QueryInterface(riid, object); }
    ULONG AddRef() override { return owner_.AddRef(); }
    ULONG Release() override { return owner_.Release(); }
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return DISP_E_BADINDEX;
    }
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        if (!names || !ids || count == 0 || !names[0]) return E_INVALIDARG;
        for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
        const std::u16string_view name = names[0];
        if (EqualsNoCase(name, u"FLD")) ids[0] = kFld;
        else if (EqualsNoCase(name, u"RESULT")) ids[0] = kResult;
        else if (EqualsNoCase(name, u"LIKE")) ids[0] = kLike;
        else return DISP_E_UNKNOWNNAME;
        return count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
    }
    HRESULT Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT* argErr) override {
        if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        if (!params) params = &none;
        switch (id) {
            case kFld: {
                if (!(flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))) return DISP_E_MEMBERNOTFOUND;
                if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
                if (params->cNamedArgs) return DISP_E_NONAMEDARGS;
                // f(k) is written with a literal k: take its number without a
                // conversion, which would cost as much as the read itself.
                const VARIANT& argument = params->rgvarg[0];
                int32_t field;
                if (argument.vt == VT_I2) {
                    field = argument.iVal;
                } else if (argument.vt == VT_I4) {
                    field = argument.lVal;
                } else {
                    VARIANT index;
                    const HRESULT hr = ArgumentAs(params, 0, VT_I4, index, argErr);
                    if (FAILED(hr)) return hr;
                    field = index.lVal;
                }
                VARIANT value = owner_.FLD(field);
                if (result) {
                    VariantClear(result);
                    *result = value;
                } else {
                    VariantClear(&value);
                }
                return S_OK;
            }
            case kResult: {
                if (!(flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))) return DISP_E_MEMBERNOTFOUND;
                if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
                return owner_.RESULT(params->rgvarg[0]);
            }
            case kLike: {
                if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
                if (params->cArgs != 2) return DISP_E_BADPARAMCOUNT;
                if (params->cNamedArgs) return DISP_E_NONAMEDARGS;
                TextArgument text, pattern;
                HRESULT hr = text.Take(params, 0, argErr);
                if (SUCCEEDED(hr)) hr = pattern.Take(params, 1, argErr);
                if (FAILED(hr)) return hr;
                const VARIANT_BOOL matched = owner_.LIKE(text.Text(), pattern.Text());
                if (result) {
                    VariantClear(result);
                    result->vt = VT_BOOL;
                    result->boolVal = matched;
                }
                return S_OK;
            }
            default:
                return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    CExprResImpl& owner_;
};

CExprResImpl::CExprResImpl() : dispatch_(std::make_unique<Dispatch>(*this)) { VariantInit(&result_); }

CExprResImpl::~CExprResImpl() { VariantClear(&result_); }

HRESULT CExprResImpl::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (riid == IID_IExprResult) {
        *object = static_cast<IExprResultExt*>(this);
        return S_OK;
    }
    if (riid == IID_IDispatch) {
        *object = static_cast<IDispatch*>(dispatch_.get());
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT CExprResImpl::GetResult(VARIANT* result) {
    if (!result) return E_POINTER;
    VariantInit(result);
    return VariantCopy(result, &result_);
}

HRESULT CExprResImpl::SetResult(VARIANT value) {
    RESULT(value);
    return S_OK;
}

HRESULT CExprResImpl::GetDispatch(IDispatch** dispatch) {
    if (!dispatch) return E_POINTER;
    *dispatch = dispatch_.get();
    return S_OK;
}

VARIANT CExprResImpl::FLD(int32_t index) {
    VARIANT value;
    VariantInit(&value);
    if (!record_) {
        value.vt = VT_ERROR;
        value.scode = E_POINTER;
        return value;
    }
    if (index == kFeatureIdField) {
        record_->GetFeatureID(&value);
        return value;
    }
    if (index < 0 || index >= record_->GetFieldCount()) {
        value.vt = VT_ERROR;
        value.scode = E_OUTOFMEMORY;
        return value;
    }
    record_->GetValue(index, &value);
    if (value.vt == VT_DECIMAL && FAILED(VariantChangeType(&value, &value, 0, VT_R8))) VariantClear(&value);
    return value;
}

HRESULT CExprResImpl::RESULT(const VARIANT& value) {
    const HRESULT hr = VariantCopy(&result_, &value);
    if (FAILED(hr)) {
        VariantClear(&result_);
        result_.vt = VT_ERROR;
        result_.scode = hr;
    }
    return hr;
}

VARIANT_BOOL CExprResImpl::LIKE(BSTR text, BSTR pattern) {
    return WildcardMatch(text, pattern) ? VARIANT_TRUE : VARIANT_FALSE;
}

}  // namespace korvel
