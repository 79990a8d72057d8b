/*
 * Implements an owning BSTR wrapper whose copies go through one allocation helper that throws when
 * memory runs out, while moves, Attach and Detach only pass the pointer on.
 */
#include "platform/comrt/BStr.h"

#include <new>

namespace korvel {

namespace {

BSTR AllocateOrThrow(const OLECHAR* text, size_t length) {
    // Checked before the cast below, which could otherwise cut a large length short.
    if (length > 0x7FFFFFF0u) throw std::bad_alloc();
    BSTR out = SysAllocStringLen(text, static_cast<UINT>(length));
    if (!out) throw std::bad_alloc();
    return out;
}

}  // namespace

BStr::BStr(std::u16string_view text) : text_(AllocateOrThrow(text.data(), text.size())) {}

BStr::BStr(const OLECHAR* text) {
    if (text) text_ = AllocateOrThrow(text, std::char_traits<char16_t>::length(text));
}

BStr::BStr(const BStr& other) : text_(other.Copy()) {}

BStr& BStr::operator=(const BStr& other) {
    if (this != &other) {
        // Copied before the old string is freed, so a failed allocation leaves this object
        // unchanged.
        BSTR copy = other.Copy();
        SysFreeString(text_);
        text_ = copy;
    }
    return *this;
}

BStr& BStr::operator=(BStr&& other) noexcept {
    if (this != &other) {
        SysFreeString(text_);
        text_ = other.text_;
        other.text_ = nullptr;
    }
    return *this;
}

BStr BStr::Attach(BSTR owned) noexcept {
    BStr out;
    out.text_ = owned;
    return out;
}

BStr BStr::CopyOf(BSTR text) {
    BStr out;
    // Uses the recorded length, not a search for a terminator.
    if (text) out.text_ = AllocateOrThrow(text, SysStringLen(text));
    return out;
}

BSTR BStr::Copy() const { return text_ ? AllocateOrThrow(text_, Length()) : nullptr; }

BSTR BStr::Detach() noexcept {
    BSTR out = text_;
    text_ = nullptr;
    return out;
}

BSTR* BStr::Out() noexcept {
    Reset();
    return &text_;
}

void BStr::Reset() noexcept {
    SysFreeString(text_);
    text_ = nullptr;
}

}  // namespace korvel
