/*
 * Records a failure as the calling thread's current error info and gives back the HRESULT for it.
 * Both forms of ReportError choose a description and pass it to SetThreadError, which finds the
 * source through FindClass. An unknown class leaves the source unset, but the failure is still
 * reported.
 */
#include "typelib/ErrorReport.h"

#include <string>

#include "resources/StringTable.h"

namespace korvel {

namespace {

// The description buffer holds 1024 characters with its terminating zero.
constexpr size_t kDescriptionLimit = 1023;

void SetThreadError(const CLSID& clsid, const char16_t* description) {
    ICreateErrorInfo* create = nullptr;
    // Without an info object the slot stays as it was, and the caller still gets its HRESULT.
    if (FAILED(CreateErrorInfo(&create)) || !create) return;
    create->SetGUID(GUID_NULL);
    if (const ClassDesc* cls = FindClass(clsid); cls && cls->progId) {
        std::u16string source(cls->progId);
        create->SetSource(source.data());
    }
    std::u16string text(description);
    if (text.size() > kDescriptionLimit) text.resize(kDescriptionLimit);
    create->SetDescription(text.data());
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))) && info) {
        SetErrorInfo(0, info);
        // The slot holds its own reference by now.
        info->Release();
    }
    create->Release();
}

}  // namespace

const ClassDesc* FindClass(const CLSID& clsid) {
    for (size_t i = 0; i < kKorvelClassCount; ++i)
        if (*kKorvelClasses[i].clsid == clsid) return &kKorvelClasses[i];
    return nullptr;
}

HRESULT ReportError(const CLSID& clsid, uint32_t messageNumber) {
    const char16_t* text = LoadModuleString(messageNumber);
    SetThreadError(clsid, text ? text : u"Unknown Error");
    return static_cast<HRESULT>(0x80040000u + messageNumber);
}

HRESULT ReportError(const CLSID& clsid, const char16_t* text) {
    SetThreadError(clsid, text ? text : u"Unknown Error");
    return DISP_E_EXCEPTION;
}

}  // namespace korvel
