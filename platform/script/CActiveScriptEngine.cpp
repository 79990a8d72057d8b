/*
 * Compiles script text into procedures that hosts call through IDispatch, and evaluates single
 * expressions at once. Parsed procedures land in a slot table that the global dispatch object
 * exposes as DISPIDs, and a call runs the chosen one in a fresh interpreter. Named items are
 * looked up by index and their objects are requested from the site when first needed. A host must
 * leave the uninitialized state, through a site or InitNew, before it can parse text or get the
 * dispatch object. Script errors from both paths meet in ReportError, which fills the caller's
 * EXCEPINFO and tells the site. Close is final: the state never leaves closed again.
 */
#include "platform/script/CActiveScriptEngine.h"

#include <new>

#include "platform/comrt/WideString.h"
#include "platform/script/ScriptError.h"

namespace korvel {

namespace {

using script::ScriptError;
using script::Value;

// A null pointer becomes an empty view, because building a string view from null is undefined.
std::u16string_view View(LPCOLESTR text) { return text ? std::u16string_view(text) : std::u16string_view(); }

// The length is passed explicitly, so embedded null characters survive. The caller owns the
// returned BSTR.
BSTR CopyBstr(std::u16string_view text) {
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// One reported error, handed to the site.
class CScriptErrorReport final : public IActiveScriptError {
public:
    CScriptErrorReport(const ScriptError& error, std::u16string source)
        : description_(error.Description()),
          source_(std::move(source)),
          scode_(error.Scode()),
          line_(error.HasPosition() ? error.Line() : 0),
          column_(error.HasPosition() ? error.Column() : 0) {
        if (error.SourceText() && error.HasPosition()) lineText_ = error.SourceText()->LineText(error.Line());
    }

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IActiveScriptError) {
            *object = static_cast<IActiveScriptError*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        // The count is kept in a local because no member may be read after the delete.
        const ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }
    HRESULT GetExceptionInfo(EXCEPINFO* info) override {
        if (!info) return E_POINTER;
        *info = EXCEPINFO{};
        // Both strings are fresh allocations that pass to the caller, who must free them.
        info->bstrSource = CopyBstr(source_);
        info->bstrDescription = CopyBstr(description_);
        info->scode = scode_;
        return S_OK;
    }
    // Each output is optional, so a caller can ask for the line alone by passing null for the
    // rest.
    HRESULT GetSourcePosition(DWORD* context, ULONG* line, LONG* column) override {
        if (context) *context = 0;
        if (line) *line = static_cast<ULONG>(line_);
        if (column) *column = column_;
        return S_OK;
    }
    HRESULT GetSourceLineText(BSTR* text) override {
        if (!text) return E_POINTER;
        *text = CopyBstr(lineText_);
        // Empty line text still yields a non-null, zero-length BSTR, so null here means the
        // allocation failed.
        return *text ? S_OK : E_OUTOFMEMORY;
    }

private:
    // Starts at zero, so the creator must call AddRef before handing the report out; otherwise the
    // first balanced AddRef and Release by a receiver would delete it.
    std::atomic<ULONG> refs_{0};
    std::u16string description_;
    std::u16string source_;
    std::u16string lineText_;
    HRESULT scode_;
    int32_t line_;
    int32_t column_;
};

}  // namespace

HRESULT CreateScriptEngine(REFCLSID clsid, REFIID iid, void** engine) {
    if (!engine) return E_POINTER;
    *engine = nullptr;
    if (clsid != CLSID_VBScript) return CLASS_E_CLASSNOTAVAILABLE;
    CActiveScriptEngine* created = new (std::nothrow) CActiveScriptEngine;
    if (!created) return E_OUTOFMEMORY;
    // Holds a temporary reference around the query. On success the count goes 0, 1, 2, 1 and the
    // caller owns the last one; if the interface is unsupported, Release takes it from 1 to 0 and
    // deletes the engine.
    created->AddRef();
    const HRESULT hr = created->QueryInterface(iid, engine);
    created->Release();
    return hr;
}

CActiveScriptEngine::CActiveScriptEngine() = default;

HRESULT CActiveScriptEngine::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IActiveScript) {
        *object = static_cast<IActiveScript*>(this);
    } else if (riid == IID_IActiveScriptParse) {
        *object = static_cast<IActiveScriptParse*>(&parse_);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // One count covers the engine and its embedded parts, since the parse part and the global
    // dispatch forward AddRef and Release here. Holding any of these interfaces keeps the whole
    // engine alive.
    AddRef();
    return S_OK;
}

ULONG CActiveScriptEngine::Release() {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
}

// Stores the new state before notifying, so a site that calls GetScriptState from OnStateChange
// sees it. Setting the current state again sends no notification.
void CActiveScriptEngine::ChangeState(SCRIPTSTATE state) {
    if (state_ == state) return;
    state_ = state;
    if (site_) site_->OnStateChange(state);
}

HRESULT CActiveScriptEngine::SetScriptSite(IActiveScriptSite* site) {
    if (!site) return E_POINTER;
    // A second site is refused while one is attached; moving to the uninitialized state detaches
    // it and makes room for another.
    if (state_ == SCRIPTSTATE_CLOSED || site_) return E_UNEXPECTED;
    site_ = ComPtr<IActiveScriptSite>(site);
    // The site is stored first so that it hears this change itself. If InitNew ran earlier, the
    // state is already initialized and no notification is sent.
    if (state_ == SCRIPTSTATE_UNINITIALIZED) ChangeState(SCRIPTSTATE_INITIALIZED);
    return S_OK;
}

HRESULT CActiveScriptEngine::GetScriptSite(REFIID riid, void** site) {
    if (!site) return E_POINTER;
    *site = nullptr;
    // Having no site is not an error code: S_FALSE passes a SUCCEEDED test, so callers must check
    // the pointer too.
    if (!site_) return S_FALSE;
    if (riid == IID_IUnknown || riid == IID_IActiveScriptSite) {
        site_->AddRef();
        *site = site_.get();
        return S_OK;
    }
    return site_->QueryInterface(riid, site);
}

HRESULT CActiveScriptEngine::InitNew() {
    if (state_ == SCRIPTSTATE_CLOSED) return E_UNEXPECTED;
    if (state_ == SCRIPTSTATE_UNINITIALIZED) ChangeState(SCRIPTSTATE_INITIALIZED);
    return S_OK;
}

// Handles every state except closed, which falls to the default case and is refused; only Close
// leads there. Started, connected and disconnected are recorded and announced, without running any
// script here.
HRESULT CActiveScriptEngine::SetScriptState(SCRIPTSTATE state) {
    if (state_ == SCRIPTSTATE_CLOSED) return E_UNEXPECTED;
    switch (state) {
        case SCRIPTSTATE_STARTED:
        case SCRIPTSTATE_CONNECTED:
        case SCRIPTSTATE_DISCONNECTED:
            if (state_ == SCRIPTSTATE_UNINITIALIZED) return E_UNEXPECTED;
            ChangeState(state);
            return S_OK;
        case SCRIPTSTATE_INITIALIZED:
            // Drops the cached objects but keeps the items with their order, so indexes from
            // FindItem remain valid and ItemObject asks the site again on next use.
            for (auto& item : items_) item.object = nullptr;
            ChangeState(state);
            return S_OK;
        case SCRIPTSTATE_UNINITIALIZED:
            for (auto& item : items_) item.object = nullptr;
            ChangeState(state);
            // Cleared after ChangeState, so the departing site still receives the notification.
            site_ = nullptr;
            return S_OK;
        default:
            return E_INVALIDARG;
    }
}

HRESULT CActiveScriptEngine::GetScriptState(SCRIPTSTATE* state) {
    if (!state) return E_POINTER;
    *state = state_;
    return S_OK;
}

HRESULT CActiveScriptEngine::Close() {
    if (state_ == SCRIPTSTATE_CLOSED) return S_OK;
    // Changing state first lets the site hear of the close before it is released, and makes a
    // nested Close from that callback return at once.
    ChangeState(SCRIPTSTATE_CLOSED);
    items_.clear();
    procedures_.clear();
    procedureSlots_.clear();
    site_ = nullptr;
    return S_OK;
}

HRESULT CActiveScriptEngine::AddNamedItem(LPCOLESTR name, DWORD flags) {
    if (!name || !*name) return E_INVALIDARG;
    if (state_ == SCRIPTSTATE_CLOSED) return E_UNEXPECTED;
    try {
        // Names are compared without regard to case, so adding "Page" after "page" fails with
        // E_INVALIDARG.
        if (FindItem(name) >= 0) return E_INVALIDARG;
        items_.push_back(NamedItem{name, flags, nullptr});
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CActiveScriptEngine::GetScriptDispatch(LPCOLESTR itemName, IDispatch** dispatch) {
    if (!dispatch) return E_POINTER;
    *dispatch = nullptr;
    if (state_ == SCRIPTSTATE_CLOSED || state_ == SCRIPTSTATE_UNINITIALIZED) return E_UNEXPECTED;
    // Only the global object is offered: a null or empty item name selects it, and any other name
    // is rejected.
    if (itemName && *itemName) return E_INVALIDARG;
    global_.AddRef();
    *dispatch = &global_;
    return S_OK;
}

HRESULT CActiveScriptEngine::Clone(IActiveScript** clone) {
    if (!clone) return E_POINTER;
    *clone = nullptr;
    if (state_ == SCRIPTSTATE_CLOSED) return E_UNEXPECTED;
    try {
        CActiveScriptEngine* copy = new CActiveScriptEngine;
        copy->AddRef();
        // Copies the items in order so their indexes match the original's, but leaves the objects
        // empty. The copy has no site and starts uninitialized, so it must be given its own site
        // before it can fetch them.
        for (const auto& item : items_) copy->items_.push_back(NamedItem{item.name, item.flags, nullptr});
        // Copies the table of shared pointers, not the procedures. Replacing an entry later in one
        // engine leaves the other's table as it was.
        copy->procedures_ = procedures_;
        copy->procedureSlots_ = procedureSlots_;
        *clone = copy;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CActiveScriptEngine::ParseScriptText(LPCOLESTR code, LPCOLESTR itemName, ULONG startingLine, DWORD flags,
                                             VARIANT* result, EXCEPINFO* excepinfo) {
    if (excepinfo) *excepinfo = EXCEPINFO{};
    if (result) VariantInit(result);
    if (state_ == SCRIPTSTATE_CLOSED || state_ == SCRIPTSTATE_UNINITIALIZED) return E_UNEXPECTED;
    if (itemName && *itemName) return E_INVALIDARG;
    // Tracks which phase an exception came from, so ReportError can pick the compilation or the
    // runtime label.
    bool compiling = true;
    try {
        // An expression is compiled, evaluated and discarded. Other text is only compiled, and its
        // procedures wait in the table until they are invoked.
        if (flags & SCRIPTTEXT_ISEXPRESSION) {
            const auto expression = script::CompileExpression(View(code), *this);
            compiling = false;
            script::Interpreter interpreter(*this);
            const Value value = interpreter.Evaluate(*expression);
            if (result) {
                const HRESULT hr = value.ToVariant(result);
                if (FAILED(hr)) return hr;
            }
            return S_OK;
        }
        script::CompiledBlock block =
            script::CompileProgram(View(code), static_cast<int32_t>(startingLine), *this);
        for (auto& compiled : block.procedures) {
            const auto slot = static_cast<size_t>(compiled.slot);
            // Slots may arrive in any order. With one procedure stored, slot 2 grows the table to
            // 3 entries and leaves slot 1 null until it is filled, which is why ProcedureAt can
            // return null for a slot in range.
            if (slot >= procedures_.size()) procedures_.resize(slot + 1);
            // The key is lower-cased here and again in FindProcedure; both must agree or lookups
            // would miss.
            procedureSlots_[ToLower(compiled.procedure->name)] = compiled.slot;
            procedures_[slot] = std::move(compiled.procedure);
        }
        return S_OK;
    } catch (const ScriptError& e) {
        // An error that already carries its source text keeps it, since that text may differ from
        // the code passed to this call.
        if (e.SourceText()) return ReportError(e, excepinfo, compiling);
        // Errors in the text itself quote it.
        ScriptError located = e;
        auto source = std::make_shared<script::ScriptSource>();
        source->text = std::u16string(View(code));
        source->firstLine = static_cast<int32_t>(startingLine);
        located.SetSourceText(std::move(source));
        return ReportError(located, excepinfo, compiling);
    } catch (const std::bad_alloc&) {
        return ReportError(ScriptError(script::kOutOfMemory), excepinfo, compiling);
    }
}

HRESULT CActiveScriptEngine::ReportError(const ScriptError& error, EXCEPINFO* excepinfo, bool compiling) {
    std::u16string source = error.Source();
    // A source name set by the error itself wins over the two default labels.
    if (source.empty()) source = compiling ? u"VBScript compilation error" : u"VBScript runtime error";
    if (excepinfo) {
        *excepinfo = EXCEPINFO{};
        excepinfo->bstrSource = CopyBstr(source);
        excepinfo->bstrDescription = CopyBstr(error.Description());
        excepinfo->scode = error.Scode();
    }
    if (site_) {
        // If this allocation fails the site is not told, but the caller still gets the scode and
        // any EXCEPINFO filled above.
        auto* report = new (std::nothrow) CScriptErrorReport(error, source);
        if (report) {
            report->AddRef();
            site_->OnScriptError(report);
            // Drops only the engine's reference; the report lives on if the site took its own.
            report->Release();
        }
    }
    return error.Scode();
}

HRESULT CActiveScriptEngine::InvokeProcedure(DISPID id, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepinfo) {
    if (result) VariantInit(result);
    // DISPIDs are slots plus one, so id 1 means slot 0, and id 0 becomes slot -1, which
    // ProcedureAt answers with null.
    const script::Procedure* procedure = ProcedureAt(id - 1);
    if (!procedure) return DISP_E_MEMBERNOTFOUND;
    const UINT count = params ? params->cArgs : 0;
    if (params && params->cNamedArgs) return DISP_E_NONAMEDARGS;
    if (static_cast<int32_t>(count) != procedure->parameterCount) return DISP_E_BADPARAMCOUNT;
    // Keep the procedure alive even if the code it runs replaced it.
    const std::shared_ptr<const script::Procedure> keep = procedures_[static_cast<size_t>(id - 1)];
    try {
        std::vector<Value> args;
        args.reserve(count);
        // DISPPARAMS stores arguments last to first, so they are read backwards: with three
        // arguments, i = 0 takes rgvarg[2], the first one written in the call.
        for (UINT i = 0; i < count; ++i) args.push_back(Value::FromVariant(params->rgvarg[count - 1 - i]));
        script::Interpreter interpreter(*this);
        const Value value = interpreter.Call(*keep, args.data(), args.size());
        if (result) {
            const HRESULT hr = value.ToVariant(result);
            if (FAILED(hr)) return hr;
        }
        return S_OK;
    } catch (const ScriptError& e) {
        ReportError(e, excepinfo, false);
        // The script's own scode travels in the EXCEPINFO, while the return value follows the
        // IDispatch convention for a raised exception.
        return DISP_E_EXCEPTION;
    } catch (const std::bad_alloc&) {
        ReportError(ScriptError(script::kOutOfMemory), excepinfo, false);
        return DISP_E_EXCEPTION;
    }
}

// Returns the item's position, or -1 when absent. Items are only appended until Close clears them,
// so a position found earlier stays correct while the engine is open.
int32_t CActiveScriptEngine::FindItem(std::u16string_view name) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (EqualsNoCase(items_[i].name, name)) return static_cast<int32_t>(i);
    return -1;
}

int32_t CActiveScriptEngine::FindProcedure(std::u16string_view name) const {
    const auto it = procedureSlots_.find(ToLower(name));
    return it == procedureSlots_.end() ? -1 : it->second;
}

const script::Procedure* CActiveScriptEngine::ProcedureAt(int32_t slot) const {
    if (slot < 0 || static_cast<size_t>(slot) >= procedures_.size()) return nullptr;
    return procedures_[static_cast<size_t>(slot)].get();
}

// Returns a borrowed pointer owned by the item's cache; callers must not release it. The index is
// not range-checked, so it must come from FindItem. A missing site, a failed lookup or an object
// without IDispatch raises a script error naming the item, and nothing is cached, so a later use
// tries again.
IDispatch* CActiveScriptEngine::ItemObject(int32_t index) {
    NamedItem& item = items_[static_cast<size_t>(index)];
    if (!item.object) {
        IUnknown* unknown = nullptr;
        if (!site_ || FAILED(site_->GetItemInfo(item.name.c_str(), SCRIPTINFO_IUNKNOWN, &unknown, nullptr)) ||
            !unknown)
            throw ScriptError(script::kObjectRequired, item.name);
        IDispatch* dispatch = nullptr;
        const HRESULT hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
        // Released before the result is checked, so the failure path does not leak it.
        unknown->Release();
        if (FAILED(hr) || !dispatch) throw ScriptError(script::kObjectRequired, item.name);
        // The pointer already carries the reference from QueryInterface, which the cache takes
        // over.
        item.object = ComPtr<IDispatch>::Adopt(dispatch);
    }
    return item.object.get();
}

// --- The global dispatch object ---------------------------------------------

HRESULT CActiveScriptEngine::GlobalDispatch::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT CActiveScriptEngine::GlobalDispatch::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    // Reports no type information, consistent with GetTypeInfo rejecting every index.
    return S_OK;
}

HRESULT CActiveScriptEngine::GlobalDispatch::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info) *info = nullptr;
    return DISP_E_BADINDEX;
}

HRESULT CActiveScriptEngine::GlobalDispatch::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                                          DISPID* ids) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (!names || !ids || count == 0) return E_INVALIDARG;
    HRESULT hr = S_OK;
    // Marks every id unknown up front, so the early returns below leave no stale values.
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    if (!names[0]) return E_INVALIDARG;
    const int32_t slot = owner_.FindProcedure(names[0]);
    if (slot < 0 || !owner_.ProcedureAt(slot)) return DISP_E_UNKNOWNNAME;
    // Shifted by one because DISPID 0 is reserved for an object's default member; InvokeProcedure
    // subtracts it again.
    ids[0] = slot + 1;
    if (count > 1) hr = DISP_E_UNKNOWNNAME;  // procedures take no named arguments
    return hr;
}

HRESULT CActiveScriptEngine::GlobalDispatch::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                                   VARIANT* result, EXCEPINFO* excepinfo, UINT* argErr) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    // Property-get is accepted beside method because automation callers may combine both flags
    // when a call returns a value. Requests with neither flag, such as a plain property put, are
    // refused.
    if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
    return owner_.InvokeProcedure(id, params, result, excepinfo);
}

}  // namespace korvel
