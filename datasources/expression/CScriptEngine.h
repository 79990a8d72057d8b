// The host side of one script engine: starts the VBScript engine, keeps the
// named objects it may ask for, adds code, runs a Sub by name, and collects
// the errors the engine reports to this site.
//
// An engine belongs to the thread that last ran it: Execute on another
// thread first clones the engine onto that thread (the clone carries the
// persistent code and items) and closes the old one. Not for two threads
// at once.
#ifndef KORVEL_DATASOURCES_EXPRESSION_CSCRIPTENGINE_H
#define KORVEL_DATASOURCES_EXPRESSION_CSCRIPTENGINE_H

#include <korvel/automation.h>

#include <map>
#include <string>
#include <thread>

#include "platform/comrt/ComPtr.h"
#include "platform/script/ActiveScript.h"

namespace korvel {

class CScriptEngine final : public IActiveScriptSite {
public:
    CScriptEngine() = default;
    ~CScriptEngine();
    CScriptEngine(const CScriptEngine&) = delete;
    CScriptEngine& operator=(const CScriptEngine&) = delete;

    // Creates the engine, gives it this site and initialises it; the calling
    // thread becomes the owner. On failure everything is released and the
    // HRESULT returned.
    HRESULT Start();
    // Registers `object` under `name` (one reference kept) and tells the
    // engine, adding SCRIPTITEM_ISPERSISTENT; a name already registered
    // succeeds without change. E_OUTOFMEMORY when the engine refuses it.
    HRESULT AddNamedItem(const char16_t* name, IDispatch* object, DWORD flags);
    // Adds persistent code. On failure `error` receives
    // "\nObject: <description>\nSrc: <source>\n".
    HRESULT AddCode(const std::u16string& program, std::u16string& error);
    // Runs the Sub `name` without arguments. E_FAIL with the site's error
    // text in `error` when it fails or reports an error.
    HRESULT Execute(const char16_t* name, std::u16string& error);
    // Rebinds the engine to the calling thread; 1 on success.
    int CloneForThread();
    // Connects the engine unless it is connected already.
    HRESULT EnsureConnected(std::u16string& error);

    // The thread that owns the engine now.
    std::thread::id Owner() const { return owner_; }

    // IActiveScriptSite. The site is owned by its holder: reference counting
    // only counts, and QueryInterface answers nothing.
    HRESULT QueryInterface(REFIID, void** object) override;
    ULONG AddRef() override { return ++siteRefs_; }
    ULONG Release() override { return --siteRefs_; }
    HRESULT GetLCID(LCID*) override { return E_NOTIMPL; }
    HRESULT GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** typeInfo) override;
    HRESULT GetDocVersionString(BSTR*) override { return S_OK; }
    HRESULT OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
    HRESULT OnStateChange(SCRIPTSTATE) override { return S_OK; }
    HRESULT OnScriptError(IActiveScriptError* error) override;
    HRESULT OnEnterScript() override { return S_OK; }
    HRESULT OnLeaveScript() override { return S_OK; }

private:
    void CloseEngine();

    std::map<std::u16string, ComPtr<IDispatch>> items_;  // lower-case names
    ComPtr<IActiveScriptParse> parse_;
    ComPtr<IActiveScript> script_;
    ULONG siteRefs_ = 1;
    std::u16string errorText_;
    bool errorFlag_ = false;
    std::thread::id owner_;
    // The engine's dispatch object and the last Sub looked up in it, kept
    // between runs; dropped whenever code is added or the engine changes.
    ComPtr<IDispatch> dispatch_;
    std::u16string cachedName_;
    DISPID cachedId_ = DISPID_UNKNOWN;
};

}  // namespace korvel

#endif
