#include "datasources/expression/CExprProcessor.h"

#include <stdexcept>

#include "datasources/IGeoDS.h"
#include "datasources/IRecset.h"
#include "datasources/expression/CExprResImpl.h"
#include "datasources/expression/CScriptEngine.h"
#include "datasources/expression/TranslateExpression.h"
#include "platform/script/ScriptCompiler.h"
#include "platform/script/ScriptError.h"

namespace korvel {

namespace {

constexpr char16_t kProgram[] =
    u"Sub Expr\nf.Result=%s\nEnd Sub\n"
    u"function IIF(cond, val1, val2) if cond then IIF = val1 else IIF = val2 end if end function\n"
    u"function PCase(str)\nif Len(str) <= 0 then\nPCase = str\nexit function\nend if\ndim s, i, l, c\n"
    u"s = ucase(left(str,1))\nl = len(str)\nfor i=2 to l\nc = mid(str,i-1,1)\n"
    u"if c = \" \" or c = chr(13) or c = chr(10) then\ns = s & ucase(mid(str,i,1))\nelse\n"
    u"s = s & lcase(mid(str,i,1))\nend if\nnext\nPCase = s\nend function\n";

}  // namespace

CExprProcessor::CExprProcessor() {
    auto engine = std::make_unique<CScriptEngine>();
    if (FAILED(engine->Start())) throw std::runtime_error("the script engine did not start");
    std::unique_ptr<CExprResImpl, void (*)(CExprResImpl*)> result(new CExprResImpl, [](CExprResImpl* r) { r->Delete(); });
    IDispatch* dispatch = nullptr;
    result->GetDispatch(&dispatch);
    if (FAILED(engine->AddNamedItem(u"f", dispatch, SCRIPTITEM_ISVISIBLE)))
        throw std::runtime_error("the script engine refused the record object");
    engine_ = std::move(engine);
    result_ = result.release();
}

CExprProcessor::~CExprProcessor() {
    engine_.reset();
    if (result_) result_->Delete();
}

std::u16string CExprProcessor::ProgramText(const std::u16string& expression) {
    std::u16string program(kProgram);
    program.replace(program.find(u"%s"), 2, expression);
    return program;
}

HRESULT CExprProcessor::Compile(IFieldDesc* fields, const char16_t* text) {
    if (!text || !*text) return E_INVALIDARG;
    std::u16string translated;
    try {
        translated = TranslateExpression(fields, text);
        // One expression and nothing else goes into the program, so no host
        // text can close the Sub and add code of its own.
        script::CheckSingleExpression(translated);
    } catch (const script::ScriptError& e) {
        errorText_ = u"\nObject: " + e.Description() + u"\nSrc: VBScript compilation error\n";
        return e.Scode();
    } catch (...) {
        return E_FAIL;
    }
    try {
        return engine_->AddCode(ProgramText(translated), errorText_);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

bool CExprProcessor::Run(IShapeAttr* record, const VARIANT& preset) {
    result_->SetResult(preset);
    result_->SetRecord(record);
    HRESULT hr;
    try {
        hr = engine_->Execute(u"Expr", errorText_);
    } catch (...) {
        hr = E_OUTOFMEMORY;
    }
    result_->SetRecord(nullptr);
    return SUCCEEDED(hr);
}

int CExprProcessor::EvaluateBool(IShapeAttr* record, int* result) {
    VARIANT preset;
    VariantInit(&preset);
    preset.vt = VT_BOOL;
    preset.boolVal = VARIANT_FALSE;
    if (!Run(record, preset)) return 0;
    const VARIANT& value = result_->StoredResult();
    VARIANT_BOOL flag;
    if (value.vt == VT_BOOL) flag = value.boolVal;
    else if (value.vt == (VT_BOOL | VT_BYREF) && value.pboolVal) flag = *value.pboolVal;
    else return 0;
    if (result) *result = flag != VARIANT_FALSE ? 1 : 0;
    return 1;
}

int CExprProcessor::EvaluateString(IShapeAttr* record, IString* text) {
    VARIANT preset;
    VariantInit(&preset);
    if (!Run(record, preset)) return 0;
    const VARIANT& value = result_->StoredResult();
    if (value.vt == VT_EMPTY || value.vt == VT_NULL) return 0;
    if (value.vt == VT_BSTR) return value.bstrVal && text ? text->SetText(value.bstrVal) : 0;
    if (value.vt == (VT_BSTR | VT_BYREF)) return value.pbstrVal && *value.pbstrVal && text ? text->SetText(*value.pbstrVal) : 0;
    VARIANT converted;
    VariantInit(&converted);
    if (FAILED(VariantChangeType(&converted, &value, 0, VT_BSTR))) return 0;
    int ok = 0;
    if (converted.bstrVal && text) ok = text->SetText(converted.bstrVal);
    VariantClear(&converted);
    return ok;
}

int CExprProcessor::GetErrorText(IString* text) { return text ? text->SetText(errorText_.c_str()) : 0; }

std::u16string CExprProcessor::ErrorDescription() const {
    // A compilation error reads "\nObject: <description>\nSrc: ...", a
    // run-time one "<description>\nSrc: ...".
    std::u16string_view text = errorText_;
    constexpr std::u16string_view kObject = u"\nObject: ";
    if (text.starts_with(kObject)) text.remove_prefix(kObject.size());
    return std::u16string(text.substr(0, text.find(u"\nSrc: ")));
}

}  // namespace korvel
