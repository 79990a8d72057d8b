/*
 * Carries a script's member access to an automation object through IDispatch. A name is first
 * resolved to a DISPID, which the caller then passes to the call or the assignment. Both of those
 * lay out their arguments as VARIANTs, run Invoke and release the VARIANTs and exception strings
 * on every exit. Failures leave as ScriptError, whether they arise in conversion, in lookup or in
 * the object itself.
 */
#include "platform/script/ScriptDispatch.h"

#include <string>
#include <vector>

#include "platform/script/ScriptError.h"

namespace korvel::script {

namespace {

// VARIANT arguments in the reverse order Invoke expects, cleared on exit.
// The usual few live inside the block: a field read runs once per record.
class ArgumentBlock {
public:
    ArgumentBlock(const Value* args, size_t count, const Value* extra) : size_(count + (extra ? 1 : 0)) {
        if (size_ > kInline) heap_.resize(size_);
        VARIANT* v = data();
        // Every slot is initialised before the first is filled, so Clear can run over the whole
        // block even when a conversion fails halfway.
        for (size_t i = 0; i < size_; ++i) VariantInit(&v[i]);
        try {
            size_t slot = size_;
            // With two arguments and an extra value, size_ is 3: args[0] goes to v[2], args[1] to
            // v[1] and the extra to v[0].
            for (size_t i = 0; i < count; ++i) Fill(args[i], v[--slot]);
            if (extra) Fill(*extra, v[0]);
        } catch (...) {
            // The destructor does not run when a constructor throws, so the slots already filled
            // are released here.
            Clear();
            throw;
        }
    }
    ~ArgumentBlock() { Clear(); }
    // A copy would clear the same VARIANT contents twice.
    ArgumentBlock(const ArgumentBlock&) = delete;
    ArgumentBlock& operator=(const ArgumentBlock&) = delete;

    // Four values still fit inline; a fifth moves them all to heap_.
    VARIANT* data() { return size_ == 0 ? nullptr : size_ > kInline ? heap_.data() : inline_; }
    UINT size() const { return static_cast<UINT>(size_); }

private:
    void Clear() {
        VARIANT* v = data();
        for (size_t i = 0; i < size_; ++i) VariantClear(&v[i]);
    }
    static void Fill(const Value& value, VARIANT& out) {
        const HRESULT hr = value.ToVariant(&out);
        if (FAILED(hr)) throw ScriptError(ErrorNumberOfHResult(hr));
    }
    static constexpr size_t kInline = 4;
    size_t size_;
    VARIANT inline_[kInline];
    std::vector<VARIANT> heap_;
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
        // An object may postpone filling in its error details; this must run before any field is
        // read.
        if (excep.info.pfnDeferredFillIn) excep.info.pfnDeferredFillIn(&excep.info);
        HRESULT scode = excep.info.scode;
        if (scode == 0 && excep.info.wCode != 0) scode = ScriptErrorHResult(excep.info.wCode);
        // An exception with neither code set still has to surface as a failure.
        if (scode == 0) scode = E_FAIL;
        // TextOf copies the strings before unwinding lets the holder free them.
        throw ScriptError(scode, TextOf(excep.info.bstrDescription), TextOf(excep.info.bstrSource));
    }
    const int32_t number = ErrorNumberOfHResult(hr);
    if (number == kObjectDoesNotSupport || number == kWrongArgumentCount || number == kTypeMismatch)
        throw ScriptError(number, name);
    if (number > 0) throw ScriptError(number);
    // No script error number matches, so the raw HRESULT is passed on without text.
    throw ScriptError(hr, std::u16string(), std::u16string());
}

}  // namespace

DISPID LookupMember(IDispatch* object, std::u16string_view name) {
    if (!object) throw ScriptError(kObjectVariableNotSet);
    // GetIDsOfNames wants a writable, null-terminated string, which a view does not guarantee.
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
        // FromVariant may throw, and a VARIANT has no destructor to release the result.
        VariantClear(&result);
        throw;
    }
}

void PutMember(IDispatch* object, DISPID id, const Value* args, size_t count, const Value& value,
               std::u16string_view name) {
    if (!object) throw ScriptError(kObjectVariableNotSet);
    ArgumentBlock block(args, count, &value);
    // A property put must name its new value with this DISPID; the single named argument is v[0],
    // where the block puts its extra value.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{block.data(), &named, block.size(), 1};
    ExcepInfoHolder excep;
    const HRESULT hr =
        object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, &excep.info, nullptr);
    if (FAILED(hr)) RaiseInvokeFailure(hr, excep, name);
}

}  // namespace korvel::script
