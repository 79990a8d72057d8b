// The script-host interfaces through which a host drives the script engine:
// the host registers named objects, adds code, connects the engine and
// calls its procedures through the engine's dispatch object; the engine
// asks the host's site for the named objects and reports errors to it with
// their position. The shapes follow the platform's Active Scripting
// contract (the subset a host evaluating expressions uses); the interface
// identifiers are this library's own.
#ifndef KORVEL_PLATFORM_SCRIPT_ACTIVESCRIPT_H
#define KORVEL_PLATFORM_SCRIPT_ACTIVESCRIPT_H

#include <korvel/automation.h>

namespace korvel {

enum SCRIPTSTATE : int32_t {
    SCRIPTSTATE_UNINITIALIZED = 0,
    SCRIPTSTATE_STARTED = 1,
    SCRIPTSTATE_CONNECTED = 2,
    SCRIPTSTATE_DISCONNECTED = 3,
    SCRIPTSTATE_CLOSED = 4,
    SCRIPTSTATE_INITIALIZED = 5,
};

// AddNamedItem flags.
constexpr DWORD SCRIPTITEM_ISVISIBLE = 0x00000002;
constexpr DWORD SCRIPTITEM_ISSOURCE = 0x00000004;
constexpr DWORD SCRIPTITEM_GLOBALMEMBERS = 0x00000008;
constexpr DWORD SCRIPTITEM_ISPERSISTENT = 0x00000040;
// GetItemInfo requests.
constexpr DWORD SCRIPTINFO_IUNKNOWN = 0x00000001;
constexpr DWORD SCRIPTINFO_ITYPEINFO = 0x00000002;
// ParseScriptText flags.
constexpr DWORD SCRIPTTEXT_ISVISIBLE = 0x00000002;
constexpr DWORD SCRIPTTEXT_ISEXPRESSION = 0x00000020;
constexpr DWORD SCRIPTTEXT_ISPERSISTENT = 0x00000040;

// The VBScript engine's class identifier.
inline constexpr CLSID CLSID_VBScript = {0xB54F3741, 0x5B07, 0x11CF, {0xA4, 0xB0, 0x00, 0xAA, 0x00, 0x4A, 0x55, 0xE8}};

inline constexpr IID IID_IActiveScript = {0x6B1F0D2A, 0x3C55, 0x4E27, {0x9B, 0x41, 0x52, 0x4B, 0x6F, 0x72, 0x76, 0x01}};
inline constexpr IID IID_IActiveScriptParse = {0x6B1F0D2A, 0x3C55, 0x4E27, {0x9B, 0x41, 0x52, 0x4B, 0x6F, 0x72, 0x76, 0x02}};
inline constexpr IID IID_IActiveScriptSite = {0x6B1F0D2A, 0x3C55, 0x4E27, {0x9B, 0x41, 0x52, 0x4B, 0x6F, 0x72, 0x76, 0x03}};
inline constexpr IID IID_IActiveScriptError = {0x6B1F0D2A, 0x3C55, 0x4E27, {0x9B, 0x41, 0x52, 0x4B, 0x6F, 0x72, 0x76, 0x04}};

// An error the engine reports: the EXCEPINFO (description, source, scode
// 0x800A0000 + error number) and where in the added text it happened
// (line from the starting line given to ParseScriptText, column from 0).
struct IActiveScriptError : IUnknown {
    virtual HRESULT GetExceptionInfo(EXCEPINFO* info) = 0;
    virtual HRESULT GetSourcePosition(DWORD* context, ULONG* line, LONG* column) = 0;
    virtual HRESULT GetSourceLineText(BSTR* line) = 0;
};

// The host's side.
struct IActiveScriptSite : IUnknown {
    virtual HRESULT GetLCID(LCID* lcid) = 0;
    // The object (or type information) of a named item.
    virtual HRESULT GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** typeInfo) = 0;
    virtual HRESULT GetDocVersionString(BSTR* version) = 0;
    virtual HRESULT OnScriptTerminate(const VARIANT* result, const EXCEPINFO* info) = 0;
    virtual HRESULT OnStateChange(SCRIPTSTATE state) = 0;
    virtual HRESULT OnScriptError(IActiveScriptError* error) = 0;
    virtual HRESULT OnEnterScript() = 0;
    virtual HRESULT OnLeaveScript() = 0;
};

struct IActiveScript : IUnknown {
    virtual HRESULT SetScriptSite(IActiveScriptSite* site) = 0;
    virtual HRESULT GetScriptSite(REFIID riid, void** site) = 0;
    virtual HRESULT SetScriptState(SCRIPTSTATE state) = 0;
    virtual HRESULT GetScriptState(SCRIPTSTATE* state) = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT AddNamedItem(LPCOLESTR name, DWORD flags) = 0;
    // The dispatch object of the engine's global procedures (no item name).
    virtual HRESULT GetScriptDispatch(LPCOLESTR itemName, IDispatch** dispatch) = 0;
    // A new engine with the same persistent code and named items, not yet
    // given a site.
    virtual HRESULT Clone(IActiveScript** clone) = 0;
};

struct IActiveScriptParse : IUnknown {
    virtual HRESULT InitNew() = 0;
    // Adds code (procedures), or with SCRIPTTEXT_ISEXPRESSION evaluates one
    // expression into `result`. On a compile or run-time error the site
    // hears of it, `excepinfo` is filled and the error's scode comes back.
    virtual HRESULT ParseScriptText(LPCOLESTR code, LPCOLESTR itemName, IUnknown* context, LPCOLESTR delimiter,
                                    DWORD sourceContextCookie, ULONG startingLine, DWORD flags, VARIANT* result,
                                    EXCEPINFO* excepinfo) = 0;
};

// Creates the engine of class `clsid` (only CLSID_VBScript exists) and
// returns the interface `iid` of it with one reference.
HRESULT CreateScriptEngine(REFCLSID clsid, REFIID iid, void** engine);

}  // namespace korvel

#endif
