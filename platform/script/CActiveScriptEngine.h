// The script engine: compiles VBScript-subset text once into trees and runs
// them as often as the host calls, reached through the Active Scripting
// interfaces of ActiveScript.h. Created by CreateScriptEngine.
//
// Compiled procedures are shared, immutable and bound by slot, so Clone is
// cheap and a procedure added later under an existing name replaces the old
// one for every caller. The engine starts no threads and takes no locks:
// one engine is used by one thread at a time.
#ifndef KORVEL_PLATFORM_SCRIPT_CACTIVESCRIPTENGINE_H
#define KORVEL_PLATFORM_SCRIPT_CACTIVESCRIPTENGINE_H

#include <korvel/automation.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/comrt/ComPtr.h"
#include "platform/script/ActiveScript.h"
#include "platform/script/ScriptCompiler.h"
#include "platform/script/ScriptInterpreter.h"

namespace korvel {

class CActiveScriptEngine final : public IActiveScript,
                                  private script::CompileEnvironment,
                                  private script::ScriptRuntime {
public:
    CActiveScriptEngine();

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;

    HRESULT SetScriptSite(IActiveScriptSite* site) override;
    HRESULT GetScriptSite(REFIID riid, void** site) override;
    HRESULT SetScriptState(SCRIPTSTATE state) override;
    HRESULT GetScriptState(SCRIPTSTATE* state) override;
    HRESULT Close() override;
    HRESULT AddNamedItem(LPCOLESTR name, DWORD flags) override;
    HRESULT GetScriptDispatch(LPCOLESTR itemName, IDispatch** dispatch) override;
    HRESULT Clone(IActiveScript** clone) override;

private:
    class ParsePart final : public IActiveScriptParse {
    public:
        explicit ParsePart(CActiveScriptEngine& owner) : owner_(owner) {}
        HRESULT QueryInterface(REFIID riid, void** object) override { return owner_.QueryInterface(riid, object); }
        ULONG AddRef() override { return owner_.AddRef(); }
        ULONG Release() override { return owner_.Release(); }
        HRESULT InitNew() override { return owner_.InitNew(); }
        HRESULT ParseScriptText(LPCOLESTR code, LPCOLESTR itemName, IUnknown* context, LPCOLESTR delimiter,
                                DWORD cookie, ULONG startingLine, DWORD flags, VARIANT* result,
                                EXCEPINFO* excepinfo) override {
            return owner_.ParseScriptText(code, itemName, startingLine, flags, result, excepinfo);
        }

    private:
        CActiveScriptEngine& owner_;
    };

    // The engine's procedures as members of one dispatch object; it shares
    // the engine's reference count.
    class GlobalDispatch final : public IDispatch {
    public:
        explicit GlobalDispatch(CActiveScriptEngine& owner) : owner_(owner) {}
        HRESULT QueryInterface(REFIID riid, void** object) override;
        ULONG AddRef() override { return owner_.AddRef(); }
        ULONG Release() override { return owner_.Release(); }
        HRESULT GetTypeInfoCount(UINT* count) override;
        HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
        HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
        HRESULT Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                       EXCEPINFO* excepinfo, UINT* argErr) override;

    private:
        CActiveScriptEngine& owner_;
    };

    struct NamedItem {
        std::u16string name;
        DWORD flags = 0;
        ComPtr<IDispatch> object;  // fetched from the site on first use
    };

    ~CActiveScriptEngine() = default;

    HRESULT InitNew();
    HRESULT ParseScriptText(LPCOLESTR code, LPCOLESTR itemName, ULONG startingLine, DWORD flags, VARIANT* result,
                            EXCEPINFO* excepinfo);
    HRESULT InvokeProcedure(DISPID id, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepinfo);
    // Tells the site of an error and fills `excepinfo`; returns its scode.
    HRESULT ReportError(const script::ScriptError& error, EXCEPINFO* excepinfo, bool compiling);
    void ChangeState(SCRIPTSTATE state);

    // CompileEnvironment
    int32_t FindItem(std::u16string_view name) const override;
    int32_t FindProcedure(std::u16string_view name) const override;
    int32_t ProcedureCount() const override { return static_cast<int32_t>(procedures_.size()); }
    const script::Procedure* ProcedureAt(int32_t slot) const override;
    // ScriptRuntime
    IDispatch* ItemObject(int32_t index) override;
    script::BuiltinState& Builtins() override { return builtins_; }

    std::atomic<ULONG> refs_{0};
    ParsePart parse_{*this};
    GlobalDispatch global_{*this};
    ComPtr<IActiveScriptSite> site_;
    SCRIPTSTATE state_ = SCRIPTSTATE_UNINITIALIZED;
    std::vector<NamedItem> items_;
    std::vector<std::shared_ptr<const script::Procedure>> procedures_;
    std::map<std::u16string, int32_t> procedureSlots_;  // lower-case names
    script::BuiltinState builtins_;
};

}  // namespace korvel

#endif
