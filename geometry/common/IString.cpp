/*
 * Converts narrow text to UTF-16 for CIStr, through a code page first and byte by byte if that
 * yields nothing.
 */
#include "geometry/common/IString.h"

#include "platform/kernel/CodePage.h"

#include <cstring>

namespace korvel {

std::u16string WidenWithCodePage(std::string_view bytes, int codePage) {
    // Without a NUL, find answers npos and the minimum picks the full size.
    bytes = bytes.substr(0, std::min(bytes.size(), bytes.find('\0')));
    std::u16string wide;
    if (codePage >= 0) wide = kernel::MultiByteToWide(codePage, bytes);
    if (wide.empty()) {
        // The inverse of narrowing by the low byte: each byte sign-extends
        // into one unit.
        wide.resize(bytes.size());
        // 0x41 becomes 0x0041 and 0xE9 becomes 0xFFE9, so taking the low byte restores either.
        for (size_t i = 0; i < bytes.size(); ++i)
            wide[i] = static_cast<char16_t>(static_cast<uint16_t>(static_cast<int16_t>(static_cast<signed char>(bytes[i]))));
    }
    const size_t nul = wide.find(u'\0');
    if (nul != std::u16string::npos) wide.resize(nul);
    return wide;
}

int CIStr::SetTextA(const char* text, int codePage) {
    if (!text || !*text) return 0;
    try {
        // The assignment happens only after the conversion has succeeded, so a throw keeps the old
        // text.
        text_ = WidenWithCodePage(std::string_view(text, std::strlen(text)), codePage);
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

int CIStr::SetText(const char16_t* text) {
    try {
        text_ = text ? std::u16string(text) : std::u16string();
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace korvel
