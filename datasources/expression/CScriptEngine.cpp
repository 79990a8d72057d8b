/*
 * Hosts one VBScript engine and is also the site it calls back. Start creates the engine,
 * AddNamedItem and AddCode fill it, and Execute runs a Sub by name, moving the engine to the
 * calling thread and connecting it first when needed. Failures reach the caller by two paths: the
 * HRESULT of the engine call, and OnScriptError, which leaves its text and a flag in members that
 * Execute reads afterwards. The named objects are held here rather than in the engine, so a clone
 * finds them through the same site.
 */
#include "datasources/expression/CScriptEngine.h"

#include <cstdio>
#include <string>

#include "platform/comrt/WideString.h"

namespace korvel {

namespace {

// Takes the length from the BSTR itself, so embedded nulls survive; a null BSTR is an empty
// string.
std::u16string TextOf(BSTR text) { return text ? std::u16string(text, SysStringLen(text)) : std::u16string(); }

// The receiver of an EXCEPINFO owns its three strings. Resetting the structure afterwards leaves
// no pointer that could be freed twice.
void ClearExcepInfo(EXCEPINFO& info) {
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    info = EXCEPINFO{};
}

std::u16string Ascii(const char* text) { return WidenAscii(text); }

}  // namespace

CScriptEngine::~CScriptEngine() {
    dispatch_ = nullptr;
    items_.clear();
    parse_ = nullptr;
    CloseEngine();
}

// The dispatch object and the cached DISPID mean something only within the engine being closed, so
// both go first. The named items stay, because a clone taking over still asks for them.
void CScriptEngine::CloseEngine() {
    dispatch_ = nullptr;
    cachedId_ = DISPID_UNKNOWN;
    cachedName_.clear();
    if (script_) {
        script_->SetScriptState(SCRIPTSTATE_DISCONNECTED);
        script_->Close();
        script_ = nullptr;
    }
}

HRESULT CScriptEngine::Start() {
    ComPtr<IActiveScript> script;
    HRESULT hr = CreateScriptEngine(CLSID_VBScript, IID_IActiveScript, reinterpret_cast<void**>(script.put()));
    if (FAILED(hr)) return hr;
    ComPtr<IActiveScriptParse> parse = script.query<IActiveScriptParse>(IID_IActiveScriptParse);
    if (!parse) return E_NOINTERFACE;
    hr = script->SetScriptSite(this);
    if (SUCCEEDED(hr)) hr = parse->InitNew();
    if (FAILED(hr)) {
        // The engine already holds this site, and Close makes it let go. The members are assigned
        // only after every step has succeeded.
        script->Close();
        return hr;
    }
    script_ = std::move(script);
    parse_ = std::move(parse);
    owner_ = std::this_thread::get_id();
    return S_OK;
}

HRESULT CScriptEngine::AddNamedItem(const char16_t* name, IDispatch* object, DWORD flags) {
    if (!name || !script_) return E_UNEXPECTED;
    const std::u16string key = ToLower(name);
    if (items_.count(key)) return S_OK;
    // Stored before the engine is told, since it may call GetItemInfo for the name while still
    // inside AddNamedItem.
    items_.emplace(key, ComPtr<IDispatch>(object));
    if (FAILED(script_->AddNamedItem(name, flags | SCRIPTITEM_ISPERSISTENT))) return E_OUTOFMEMORY;
    return S_OK;
}

HRESULT CScriptEngine::AddCode(const std::u16string& program, std::u16string& error) {
    if (!parse_) return E_UNEXPECTED;
    dispatch_ = nullptr;
    cachedId_ = DISPID_UNKNOWN;
    EXCEPINFO info{};
    const HRESULT hr =
        parse_->ParseScriptText(program.c_str(), nullptr, nullptr, nullptr, 0, 0, SCRIPTTEXT_ISPERSISTENT, nullptr, &info);
    if (FAILED(hr)) error = u"\nObject: " + TextOf(info.bstrDescription) + u"\nSrc: " + TextOf(info.bstrSource) + u"\n";
    ClearExcepInfo(info);
    return hr;
}

int CScriptEngine::CloneForThread() {
    if (!script_) return 0;
    ComPtr<IActiveScript> clone;
    if (FAILED(script_->Clone(clone.put())) || !clone) return 0;
    if (FAILED(clone->SetScriptSite(this))) return 0;
    ComPtr<IActiveScriptParse> parse = clone.query<IActiveScriptParse>(IID_IActiveScriptParse);
    if (!parse) return 0;
    // The old engine is closed only once the clone has its site and parser, so a failure above
    // leaves the old one in use. The clone is not connected here; Execute does that next through
    // EnsureConnected.
    CloseEngine();
    script_ = std::move(clone);
    parse_ = std::move(parse);
    owner_ = std::this_thread::get_id();
    return 1;
}

HRESULT CScriptEngine::EnsureConnected(std::u16string& error) {
    if (!script_) return E_UNEXPECTED;
    // Connecting runs the script's global code, which may report through OnScriptError. Clearing
    // first keeps the text of an earlier run out of this result.
    errorText_.clear();
    SCRIPTSTATE state = SCRIPTSTATE_UNINITIALIZED;
    HRESULT hr = script_->GetScriptState(&state);
    if (SUCCEEDED(hr) && state != SCRIPTSTATE_CONNECTED) hr = script_->SetScriptState(SCRIPTSTATE_CONNECTED);
    if (FAILED(hr)) error = errorText_;
    return hr;
}

HRESULT CScriptEngine::Execute(const char16_t* name, std::u16string& error) {
    if (!script_ || !name) return E_UNEXPECTED;
    if (std::this_thread::get_id() != owner_ && !CloneForThread()) return E_FAIL;
    HRESULT hr = EnsureConnected(error);
    if (FAILED(hr)) return hr;
    if (!dispatch_) {
        hr = script_->GetScriptDispatch(nullptr, dispatch_.put());
        if (FAILED(hr)) return hr;
        cachedId_ = DISPID_UNKNOWN;
    }
    errorFlag_ = false;
    // The lookup is skipped when the same Sub runs again, as when one expression is evaluated
    // record after record.
    if (cachedId_ == DISPID_UNKNOWN || cachedName_ != name) {
        std::u16string copy(name);
        LPOLESTR names[] = {copy.data()};
        hr = dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &cachedId_);
        if (FAILED(hr)) {
            cachedId_ = DISPID_UNKNOWN;
            error = errorText_;
            return E_FAIL;
        }
        cachedName_ = name;
    }
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    hr = dispatch_->Invoke(cachedId_, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
    // A script error can reach the site even when Invoke succeeds, so the flag counts as much as
    // the HRESULT.
    if (FAILED(hr) || errorFlag_) {
        error = errorText_;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CScriptEngine::QueryInterface(REFIID, void** object) {
    if (object) *object = nullptr;
    return E_NOTIMPL;
}

HRESULT CScriptEngine::GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** typeInfo) {
    if ((mask & SCRIPTINFO_IUNKNOWN) && !item) return E_INVALIDARG;
    if ((mask & SCRIPTINFO_ITYPEINFO) && !typeInfo) return E_INVALIDARG;
    if (item) *item = nullptr;
    if (typeInfo) *typeInfo = nullptr;
    if (!name) return E_INVALIDARG;
    const auto found = items_.find(ToLower(name));
    if (found == items_.end() || !found->second) return E_INVALIDARG;
    if (mask & SCRIPTINFO_ITYPEINFO) return found->second->GetTypeInfo(0, 0, typeInfo);
    // The caller receives its own reference and releases it; the one in the map stays.
    found->second->AddRef();
    *item = found->second.get();
    return S_OK;
}

HRESULT CScriptEngine::OnScriptError(IActiveScriptError* error) {
    EXCEPINFO info{};
    ULONG line = 0;
    LONG column = 0;
    DWORD context = 0;
    if (error) {
        error->GetExceptionInfo(&info);
        error->GetSourcePosition(&context, &line, &column);
    }
    // Even with eleven characters for each decimal and eight hex digits the text takes 51
    // characters and a terminator, so nothing is cut.
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "\nLine:%d Error:%d Scode:%x\n", static_cast<int>(line),
                  static_cast<int>(info.wCode), static_cast<unsigned>(info.scode));
    errorText_ = TextOf(info.bstrDescription) + u"\nSrc: " + TextOf(info.bstrSource) + Ascii(numbers);
    ClearExcepInfo(info);
    errorFlag_ = true;
    return E_FAIL;
}

}  // namespace korvel
