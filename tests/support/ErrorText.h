// The description in the calling thread's error info, as a host reads it
// after a failed automation call.
#ifndef KORVEL_TESTS_SUPPORT_ERRORTEXT_H
#define KORVEL_TESTS_SUPPORT_ERRORTEXT_H

#include <korvel/automation.h>

#include <string>

#include "platform/comrt/BStr.h"
#include "platform/comrt/ComPtr.h"

namespace korvel::testsupport {

// Empty when the thread holds no error info. Reading takes the error info
// away, as GetErrorInfo does.
inline std::u16string ErrorText() {
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.put()) != S_OK || !info) return u"";
    BSTR text = nullptr;
    info->GetDescription(&text);
    return BStr::Attach(text).ToString();
}

}  // namespace korvel::testsupport

#endif
