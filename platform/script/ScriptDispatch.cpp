#include "platform/script/ScriptDispatch.h"

#include <string>
#include <vector>

#include "platform/script/ScriptError.h"

namespace korvel::script {

namespace {

// VARIANT arguments in the reverse order Invoke expects, cleared on exit.
class ArgumentBlock {
public:
    ArgumentBlock(const Value* args, size_t count, const Value* extra) {
        const size_t total = count + (extra ? 1 : 0);
        variants_.resize(total);
        for (auto& v : variants_) VariantInit(&v);
        size_t slot = total;
        for (size_t i = 0; i < count; ++i) Fill(args[i], variants_[--slot]);
        if (extra) Fill(*extra, variants_[0]);
    }
    ~ArgumentBlock() {
        for (auto& v : variants_) VariantClear(&v);
    }
    ArgumentBlock(const ArgumentBlock&) = delete;
    ArgumentBlock& operator=(const ArgumentBlock&) = delete;

    VARIANT* data() { return variants_.empty() ? nullptr : variants_.data(); }
    UINT size() const { return static_cast<UINT>(variants_.size()); }

private:
    static void Fill(const Value& value, VARIANT& out) {
        const HRESULT hr = value.ToVariant(&out);
        if (FAILED(hr)) throw ScriptError(ErrorNumberOfHResult(hr));
    }
    std::vector<VARIANT> variants_;
};

class ExcepInfoHolder {
public:
    ExcepInfoHolder() { info = EXCEPINFO{}; }
    ~ExcepInfoHolder() {
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrHelpFile);
    }
    EXCEPINFO info;
};

std::u16string TextOf(BSTR text) { return text ? std::u16string(text, SysStringLen(text)) : std::u16string(); }

[[noreturn]] void RaiseInvokeFailure(HRESULT hr, ExcepInfoHolder& excep, std::u16string_view name) {
    if (hr == DISP_E_EXCEPTION) {
        if (excep.info.pfnDeferredFillIn) excep.info.pfnDeferredFillIn(&excep.info);
        HRESULT scode = excep.info.scode;
        if (scode == 0 && excep.info.wCode != 0) scode = ScriptErrorHResult(excep.info.wCode);
        if (scode == 0) scode = E_FAIL;
        throw ScriptError(scode, TextOf(excep.info.bstrDescription), TextOf(excep.info.bstrSource));
    }
    const int32_t number = ErrorNumberOfHResult(hr);
    if (number == kObjectDoesNotSupport || number == kWrongArgumentCount || number == kTypeMismatch)
        throw ScriptError(number, name);
    if (number > 0) throw ScriptError(number);
    throw ScriptError(hr, std::u16string(), std::u16string());
}

}  // namespace

DISPID LookupMember(IDispatch* object, std::u16string_view name) {
    if (!object) throw ScriptError(kObjectVariableNotSet);
    std::u16string copy(name);
    LPOLESTR names[] = {copy.data()};
    DISPID id = DISPID_UNKNOWN;
    if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)))
        throw ScriptError(kObjectDoesNotSupport, name);
    return id;
}

Value InvokeMember(IDispatch* object, DISPID id, WORD flags, const Value* args, size_t count,
                   std::u16string_view name) {
    if (!object) throw ScriptError(kObjectVariableNotSet);
    ArgumentBlock block(args, count, nullptr);
    DISPPARAMS params{block.data(), nullptr, block.size(), 0};
    VARIANT result;
    VariantInit(&result);
    ExcepInfoHolder excep;
    const HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result, &excep.info, nullptr);
    if (FAILED(hr)) {
        VariantClear(&result);
        RaiseInvokeFailure(hr, excep, name);
    }
    try {
        Value value = Value::FromVariant(result);
        VariantClear(&result);
        return value;
    } catch (...) {
        VariantClear(&result);
        throw;
    }
}

void PutMember(IDispatch* object, DISPID id, const Value* args, size_t count, const Value& value,
               std::u16string_view name) {
    if (!object) throw ScriptError(kObjectVariableNotSet);
    ArgumentBlock block(args, count, &value);
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{block.data(), &named, block.size(), 1};
    ExcepInfoHolder excep;
    const HRESULT hr =
        object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, &excep.info, nullptr);
    if (FAILED(hr)) RaiseInvokeFailure(hr, excep, name);
}

}  // namespace korvel::script
