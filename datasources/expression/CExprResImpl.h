// The object scripts see as `f`: f(k) reads field k of the current record
// (f(999999) its feature id), f.Result = value stores the expression's
// result, f.Like(text, pattern) is WildcardMatch.
//
// Its own AddRef and Release do nothing: the processor that owns it
// destroys it with Delete, after the script engine that references it.
// IDispatch is answered by a dispatch object it owns, which describes the
// three members (FLD DISPID 0, the default; RESULT 1, put only; LIKE 2).
#ifndef KORVEL_DATASOURCES_EXPRESSION_CEXPRRESIMPL_H
#define KORVEL_DATASOURCES_EXPRESSION_CEXPRRESIMPL_H

#include <korvel/automation.h>

#include <memory>

namespace korvel {

struct IShapeAttr;

// The private identifier that QueryInterface answers with the object itself.
inline constexpr IID IID_IExprResult = {0x3F6A1C52, 0x8D0B, 0x4B7E, {0xA1, 0x5C, 0x2E, 0x44, 0x91, 0x0D, 0x7B, 0x31}};

struct IExprResult : IUnknown {
    // The record f(k) reads; not counted, may be null.
    virtual void SetRecord(IShapeAttr* record) = 0;
    // A copy of the stored result; E_POINTER for a null out.
    virtual HRESULT GetResult(VARIANT* result) = 0;
    // Stores `value` as RESULT does.
    virtual HRESULT SetResult(VARIANT value) = 0;
};

struct IExprResultExt : IExprResult {
    virtual HRESULT GetDispatch(IDispatch** dispatch) = 0;
    virtual void Delete() = 0;
};

class CExprResImpl final : public IExprResultExt {
public:
    CExprResImpl();

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void SetRecord(IShapeAttr* record) override { record_ = record; }
    HRESULT GetResult(VARIANT* result) override;
    HRESULT SetResult(VARIANT value) override;
    HRESULT GetDispatch(IDispatch** dispatch) override;
    void Delete() override { delete this; }

    // The scripted members, called by the dispatch object.
    VARIANT FLD(int32_t index);
    // Copies the value; a failed copy stores VT_ERROR with its HRESULT and
    // returns that HRESULT.
    HRESULT RESULT(const VARIANT& value);
    VARIANT_BOOL LIKE(BSTR text, BSTR pattern);

    // The stored result without a copy (valid until the next RESULT).
    const VARIANT& StoredResult() const { return result_; }

private:
    class Dispatch;
    ~CExprResImpl();

    std::unique_ptr<Dispatch> dispatch_;
    IShapeAttr* record_ = nullptr;
    VARIANT result_;
};

}  // namespace korvel

#endif
