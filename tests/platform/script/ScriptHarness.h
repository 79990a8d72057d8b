// A script engine with a site for the case tables: `f(k)` reads entry k of a
// list of values (values fetched at run time, as record fields are), and
// Outcome() evaluates one expression into "Type text" or "error N".
#ifndef KORVEL_TESTS_PLATFORM_SCRIPT_SCRIPTHARNESS_H
#define KORVEL_TESTS_PLATFORM_SCRIPT_SCRIPTHARNESS_H

#include <gtest/gtest.h>
#include <korvel/automation.h>

#include <string>
#include <vector>

#include "platform/comrt/ComPtr.h"
#include "platform/comrt/OleDate.h"
#include "platform/comrt/WideString.h"
#include "platform/script/ActiveScript.h"
#include "platform/script/ScriptError.h"

namespace korvel::testing {

// An automation object whose default member returns the value at an index.
class ValueList final : public IDispatch {
public:
    // Entry k is what f(k) returns. Pushing a VARIANT copies the struct but not its string or
    // array, so the list becomes the owner and the pushed variable must not be cleared as well.
    std::vector<VARIANT> values;
    // Counts calls to Invoke, refused ones included; a test can expect 0 to show that a compile
    // error stopped the script before it ran.
    int calls = 0;

    ~ValueList() {
        for (auto& v : values) VariantClear(&v);
    }
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }  // lives on the test's stack
    // The comma expression stores 0 first and then yields S_OK as the return value; the same form
    // is used in other one-line methods here.
    HRESULT GetTypeInfoCount(UINT* n) override { return *n = 0, S_OK; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
        // Id 1 is the value Invoke tests for. A name other than Count is unknown, which a script
        // sees as error 438, as with `f.Nope`.
        if (EqualsNoCase(names[0], u"Count")) return ids[0] = 1, S_OK;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT*) override {
        ++calls;
        if (id == 1) {
            VariantInit(result);
            result->vt = VT_I4;
            result->lVal = static_cast<int32_t>(values.size());
            return S_OK;
        }
        // Id 0 is the default member, the one reached by writing f(k) with no member name.
        if (id != 0) return DISP_E_MEMBERNOTFOUND;
        if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
        VARIANT index;
        VariantInit(&index);
        // The index is converted into a local copy, so a number of another type or numeric text
        // works too and the caller's argument stays unchanged.
        if (FAILED(VariantChangeType(&index, &params->rgvarg[0], 0, VT_I4))) return DISP_E_TYPEMISMATCH;
        if (index.lVal < 0 || index.lVal >= static_cast<int32_t>(values.size())) return DISP_E_BADINDEX;
        // VariantCopy clears its target before writing, so the target must first hold a valid
        // empty value. The caller gets its own copy and the list keeps the original.
        VariantInit(result);
        return VariantCopy(result, &values[static_cast<size_t>(index.lVal)]);
    }
    // Starts at 1 for the owner that declares the object. Release counts down but deletes nothing,
    // as the object is a plain member or local.
    ULONG refs = 1;
};

// Holds copies of what the engine reported, so it can be read after the error object is gone. The
// harness resets it before a run; `reported` still false afterwards means that the site was told
// of no error.
struct ReportedError {
    bool reported = false;
    std::u16string description, source, lineText;
    HRESULT scode = 0;
    ULONG line = 0;
    LONG column = 0;
};

// Plays the host: it supplies the object behind `f` and records errors and state changes for the
// tests to read. It lives inside the harness, so AddRef and Release return fixed numbers and
// manage no lifetime.
class TestSite final : public IActiveScriptSite {
public:
    IDispatch* item = nullptr;  // answered for the name "f"
    ReportedError last;
    std::vector<SCRIPTSTATE> states;
    int itemRequests = 0;

    HRESULT QueryInterface(REFIID, void** object) override { return *object = nullptr, E_NOINTERFACE; }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetLCID(LCID*) override { return E_NOTIMPL; }
    HRESULT GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** unknown, ITypeInfo** info) override {
        ++itemRequests;
        if (info) *info = nullptr;
        // The request is refused unless it asks for the object itself, names `f` in either case,
        // and an item has been set.
        if (!(mask & SCRIPTINFO_IUNKNOWN) || !EqualsNoCase(name, u"f") || !item) return E_INVALIDARG;
        // The caller receives a reference of its own and releases it later.
        item->AddRef();
        *unknown = item;
        return S_OK;
    }
    HRESULT GetDocVersionString(BSTR*) override { return E_NOTIMPL; }
    HRESULT OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
    HRESULT OnStateChange(SCRIPTSTATE s) override { return states.push_back(s), S_OK; }
    HRESULT OnScriptError(IActiveScriptError* error) override {
        EXCEPINFO info{};
        error->GetExceptionInfo(&info);
        last.reported = true;
        last.description = info.bstrDescription ? info.bstrDescription : u"";
        last.source = info.bstrSource ? info.bstrSource : u"";
        last.scode = info.scode;
        // GetExceptionInfo hands its strings to the caller, so they are freed once the text is
        // copied into `last`.
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrSource);
        DWORD context = 0;
        // Line and column count from 0: for the division in `D = 1 + a / 0` on a procedure's
        // second line they are 1 and 10.
        error->GetSourcePosition(&context, &last.line, &last.column);
        BSTR line = nullptr;
        error->GetSourceLineText(&line);
        last.lineText = line ? line : u"";
        SysFreeString(line);
        // A failure code says the site did not deal with the error, so it also goes back to
        // whoever started the script.
        return E_FAIL;
    }
    HRESULT OnEnterScript() override { return S_OK; }
    HRESULT OnLeaveScript() override { return S_OK; }
};

inline VARIANT Text(std::u16string_view s) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    // The length is passed explicitly, so zero characters inside the text survive. The new string
    // belongs to whoever holds the VARIANT.
    v.bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
    return v;
}
inline VARIANT Long(int32_t n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}
inline VARIANT Real(double d) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = d;
    return v;
}
// Sets the type tag alone. For types that carry a value, the caller must fill in the matching
// field before use.
inline VARIANT Of(VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}

// "Type text" of a result, the way TypeName and CStr would show it.
inline std::string Describe(const VARIANT& v) {
    const auto narrow = [](std::u16string_view s) { return ToUtf8(s); };
    // Converts into a scratch value, leaving the input as it was. VARIANT_ALPHABOOL makes a
    // Boolean inside an array read True or False instead of a number; a value that cannot become
    // text shows as "?".
    const auto text = [&](const VARIANT& x) {
        VARIANT s;
        VariantInit(&s);
        if (FAILED(VariantChangeType(&s, &x, VARIANT_ALPHABOOL, VT_BSTR))) return std::string("?");
        std::string out = narrow(std::u16string_view(s.bstrVal, SysStringLen(s.bstrVal)));
        VariantClear(&s);
        return out;
    };
    switch (v.vt) {
        case VT_EMPTY: return "Empty";
        case VT_NULL: return "Null";
        case VT_I2: return "Integer " + text(v);
        case VT_I4: return "Long " + text(v);
        case VT_R4: return "Single " + text(v);
        case VT_R8: return "Double " + text(v);
        case VT_CY: return "Currency " + text(v);
        case VT_DATE: return "Date " + narrow(FormatOleDate(v.date));
        case VT_BSTR: return "String " + narrow(std::u16string_view(v.bstrVal, SysStringLen(v.bstrVal)));
        case VT_BOOL: return v.boolVal ? "Boolean True" : "Boolean False";
        case VT_UI1: return "Byte " + text(v);
        case VT_DISPATCH: return v.pdispVal ? "Object" : "Nothing";
        case VT_ERROR: return "Error";
        default:
            if (v.vt & VT_ARRAY) {
                // With these starting bounds the loop does not run if they cannot be read, giving
                // "Array()". An array of 1 and 2 gives "Array(1|2)".
                LONG lower = 0, upper = -1;
                SafeArrayGetLBound(v.parray, 1, &lower);
                SafeArrayGetUBound(v.parray, 1, &upper);
                std::string out = "Array(";
                for (LONG i = lower; i <= upper; ++i) {
                    VARIANT item;
                    VariantInit(&item);
                    SafeArrayGetElement(v.parray, &i, &item);
                    if (i > lower) out += '|';
                    out += text(item);
                    VariantClear(&item);
                }
                return out + ")";
            }
            return "vt " + std::to_string(v.vt);
    }
}

// Joins an engine, its site and the value list, and turns results into strings that tables can
// compare. Procedures added with AddCode stay available to later Outcome and Call runs on the same
// harness.
class ScriptHarness {
public:
    ScriptHarness() {
        CreateScriptEngine(CLSID_VBScript, IID_IActiveScript, reinterpret_cast<void**>(engine.put()));
        parse = engine.query<IActiveScriptParse>(IID_IActiveScriptParse);
        // The item is set before the engine learns of the site, so a request for `f` cannot find
        // it missing.
        site.item = &fields;
        engine->SetScriptSite(&site);
        parse->InitNew();
        // Passes just the name; the engine gets the object through the site's GetItemInfo.
        engine->AddNamedItem(u"f", SCRIPTITEM_ISVISIBLE);
        engine->SetScriptState(SCRIPTSTATE_CONNECTED);
    }
    ~ScriptHarness() {
        // Closing here, while the members still exist, lets the engine drop its references to the
        // site and the list before they are destroyed.
        if (engine) engine->Close();
    }

    // Evaluates one expression.
    std::string Outcome(std::u16string_view expression) {
        VARIANT result;
        VariantInit(&result);
        EXCEPINFO info{};
        site.last = ReportedError{};
        // The engine reads up to a terminating zero, which a string_view need not have, so the
        // text is copied.
        const std::u16string code(expression);
        const HRESULT hr = parse->ParseScriptText(code.c_str(), nullptr, nullptr, nullptr, 0, 0,
                                                  SCRIPTTEXT_ISEXPRESSION, &result, &info);
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrSource);
        if (FAILED(hr)) return "error " + std::to_string(script::ErrorNumberOfHResult(hr));
        std::string out = Describe(result);
        VariantClear(&result);
        return out;
    }

    // Adds procedures; the HRESULT of ParseScriptText.
    HRESULT AddCode(std::u16string_view code, ULONG startingLine = 0) {
        const std::u16string text(code);
        site.last = ReportedError{};
        EXCEPINFO info{};
        const HRESULT hr = parse->ParseScriptText(text.c_str(), nullptr, nullptr, nullptr, 0, startingLine,
                                                  SCRIPTTEXT_ISPERSISTENT, nullptr, &info);
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrSource);
        return hr;
    }

    // Calls a procedure through the engine's dispatch object.
    std::string Call(std::u16string_view name, std::vector<VARIANT> args = {}) {
        ComPtr<IDispatch> dispatch;
        if (FAILED(engine->GetScriptDispatch(nullptr, dispatch.put()))) return "no dispatch";
        std::u16string copy(name);
        LPOLESTR names[] = {copy.data()};
        DISPID id = 0;
        if (FAILED(dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return "unknown name";
        // DISPPARAMS holds arguments last first, so the list is turned round. The copies are
        // shallow and share their strings with `args`.
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        VARIANT result;
        VariantInit(&result);
        site.last = ReportedError{};
        const HRESULT hr = dispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
        // Clears one of the two lists only, since both point to the same strings. The caller has
        // handed its arguments over and must not clear them again.
        for (auto& a : args) VariantClear(&a);
        // The number comes from the error the site recorded, as the result of Invoke may be just a
        // general code for a script exception. `last` was reset before the call, so an older error
        // cannot show up here.
        if (FAILED(hr)) return "error " + std::to_string(script::ErrorNumberOfHResult(site.last.scode));
        std::string out = Describe(result);
        VariantClear(&result);
        return out;
    }

    // Members are destroyed in reverse order, so the list and the site must stay declared before
    // the engine pointers that refer to them.
    ValueList fields;
    TestSite site;
    ComPtr<IActiveScript> engine;
    ComPtr<IActiveScriptParse> parse;
};

// Both pointers are borrowed, which suits string literals. Rows assembled at run time need a
// struct that owns its strings.
struct Case {
    const char16_t* expression;
    const char* expected;
};

}  // namespace korvel::testing

#endif
