#include "platform/kernel/SystemError.h"

#include "platform/comrt/WideString.h"

#include <cstring>

namespace korvel::kernel {

std::u16string SystemErrorText(int errorNumber) {
    // strerror_r makes up "Unknown error N" for numbers it lacks; the name
    // table tells which ones really exist.
    if (errorNumber != 0 && !strerrorname_np(errorNumber)) return {};
    char buffer[256];
    const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
    return text ? FromUtf8(text) : std::u16string();
}

}  // namespace korvel::kernel
