/*
 * Publishes a failure as the calling thread's COM error info and hands the same HRESULT back, so a
 * caller can report and return in one statement.
 */
#include "platform/ado/AdoErrors.h"

namespace korvel {

HRESULT ReportAdoError(const char16_t* source, HRESULT hr, const std::u16string& text) {
    ICreateErrorInfo* create = nullptr;
    // Without an error object the bare HRESULT still reaches the caller.
    if (FAILED(CreateErrorInfo(&create)) || !create) return hr;
    create->SetGUID(GUID_NULL);
    // SetSource takes a writable string, hence the local copy.
    std::u16string sourceText(source ? source : u"");
    create->SetSource(sourceText.data());
    std::u16string description(text);
    create->SetDescription(description.data());
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))) && info) {
        SetErrorInfo(0, info);
        info->Release();
    }
    create->Release();
    return hr;
}

}  // namespace korvel
